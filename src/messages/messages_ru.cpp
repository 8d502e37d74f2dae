// The Russian catalogue: code page 866, the Russian texts of every message,
// the Russian upper-casing and Yes/No keys, and the Russian assembly of the
// found-item messages (gender agreement, narrower path fields).
//
// The texts are written here in UTF-8 and turned into code-page-866 bytes
// by the compiler (the _cp866 literal below), so the program holds only
// code-page bytes and converts nothing at run time.
#include <array>
#include <cstddef>
#include <initializer_list>

#include "base/default_parms.h"
#include "base/text_format.h"
#include "messages/messages.h"

namespace msg {

namespace {

// A string literal as a template argument: the UTF-8 source of one text.
template <size_t N>
struct Utf8Source {
  // The members are public because a class type can be a template argument only if it is
  // structural, which rules out private data.
  char text[N] = {};
  // Counts UTF-8 bytes, not characters. "Да" has four bytes and a zero, so N is 5 and size is 4.
  size_t size = N - 1;  // without the terminating zero
  // Not marked explicit, so a plain literal converts by itself when the compiler forms the
  // template argument of _cp866. The loop copies the terminating zero too, which fills all N
  // bytes.
  consteval Utf8Source(const char (&source)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = source[i];
  }
};

// One decoded character and the number of source bytes it took, from 1 to 3. The loops below
// advance by length, so it must never be zero.
struct Decoded {
  char32_t ch;
  size_t length;
};

// True for bytes 0x80 to 0xBF, whose top two bits are 10. The position is tested first, so a
// character cut off at the end of the text is reported as malformed and nothing behind the text is
// read.
constexpr bool IsContinuation(const char* text, size_t size, size_t pos) {
  return pos < size && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80;
}

// One UTF-8 character of a source. A malformed source stops the build.
constexpr Decoded DecodeAt(const char* text, size_t size, size_t pos) {
  const unsigned lead = static_cast<unsigned char>(text[pos]);
  // Takes the low six bits of a following byte. It checks nothing itself and is called only after
  // IsContinuation has accepted that position.
  const auto next = [&](size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(text[pos + i]) & 0x3F);
  };
  if (lead < 0x80) return {lead, 1};
  // Two-byte form. For "д", bytes D0 B4: 0x10 << 6 is 0x400, and with 0x34 from the second byte
  // that makes U+0434.
  if ((lead & 0xE0) == 0xC0 && IsContinuation(text, size, pos + 1))
    return {static_cast<char32_t>((lead & 0x1F) << 6 | next(1)), 2};
  // Three-byte form, needed for the line-drawing characters. For "─", bytes E2 94 80: 0x2000 |
  // 0x14 << 6 | 0 gives U+2500.
  if ((lead & 0xF0) == 0xE0 && IsContinuation(text, size, pos + 1) &&
      IsContinuation(text, size, pos + 2))
    return {static_cast<char32_t>((lead & 0x0F) << 12 | next(1) << 6 | next(2)), 3};
  // A throw cannot be part of a constant expression, so reaching it while a text is being encoded
  // is a compile error. Four-byte characters end here as well, as no branch above takes them.
  throw "malformed UTF-8 in a catalogue text";
}

// The code-page-866 byte of a character: ASCII, the Cyrillic alphabet and
// the two line-drawing characters. Any other character stops the build.
constexpr char ToCp866(char32_t ch) {
  if (ch < 0x80) return static_cast<char>(ch);
  // Code page 866 keeps the 32 capitals together at 0x80 to 0x9F. The small letters are split: "а"
  // to "п" at 0xA0 to 0xAF and "р" to "я" at 0xE0 to 0xEF, with other characters between them. So
  // "д" becomes 0xA0 + 4 = 0xA4 and "ф" becomes 0xE0 + 4 = 0xE4.
  if (ch >= U'А' && ch <= U'Я') return static_cast<char>(0x80 + (ch - U'А'));
  if (ch >= U'а' && ch <= U'п') return static_cast<char>(0xA0 + (ch - U'а'));
  if (ch >= U'р' && ch <= U'я') return static_cast<char>(0xE0 + (ch - U'р'));
  // Ё and ё lie outside the А to я run in Unicode, so the range tests above do not catch them and
  // they need their own lines.
  if (ch == U'Ё') return static_cast<char>(0xF0);
  if (ch == U'ё') return static_cast<char>(0xF1);
  if (ch == U'─') return static_cast<char>(0xC4);
  if (ch == U'═') return static_cast<char>(0xCD);
  throw "character outside code page 866 in a catalogue text";
}

// The array size in EncodeCp866 is a template argument and must be known before encoding starts,
// so the text is walked once just to count. Each character becomes one byte: the four source bytes
// of "Да" count as 2.
template <size_t N>
constexpr size_t CountCharacters(const Utf8Source<N>& source) {
  size_t count = 0;
  for (size_t pos = 0; pos < source.size;
       pos += DecodeAt(source.text, source.size, pos).length)
    ++count;
  return count;
}

// kLength has to be the result of CountCharacters for the same source. The array starts out zeroed
// and has one element more than there are characters, so the terminator is in place without being
// written.
template <size_t kLength, size_t N>
constexpr std::array<char, kLength + 1> EncodeCp866(const Utf8Source<N>& source) {
  std::array<char, kLength + 1> bytes = {};
  size_t out = 0;
  // The loop head has no step of its own; pos moves by the length of the character just decoded,
  // while out moves by one byte.
  for (size_t pos = 0; pos < source.size;) {
    const Decoded d = DecodeAt(source.text, source.size, pos);
    bytes[out++] = ToCp866(d.ch);
    pos += d.length;
  }
  return bytes;
}

// The code-page-866 bytes of one source, zero-terminated, held for the
// whole program.
template <Utf8Source source>
constexpr auto kCp866 = EncodeCp866<CountCharacters(source)>(source);

// The returned Text points into kCp866<source>, a variable that lasts for the whole program, so it
// can be stored or returned freely. One suffix on the last of several adjacent literals covers the
// whole joined string, which is why the long texts below carry it only once.
template <Utf8Source source>
consteval Text operator""_cp866() {
  // Subtracts the terminating zero so that size() is the number of characters. The width
  // calculations below rely on that.
  return Text(kCp866<source>.data(), kCp866<source>.size() - 1);
}

// Takes views, so a piece may be a temporary string built inside the call: it lives until the full
// expression ends, and the result is a copy of its own. A single char does not convert to a view
// and must be wrapped in a string first.
std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string result;
  for (std::string_view piece : pieces) result += piece;
  return result;
}

// Accepts plain literals next to encoded ones. A pure ASCII entry has the same bytes with or
// without _cp866, but a Cyrillic literal that lacks the suffix would still compile and put UTF-8
// bytes on the screen.
std::vector<std::string> Lines(std::initializer_list<Text> lines) {
  return std::vector<std::string>(lines.begin(), lines.end());
}

}  // namespace

// Has to agree with ToCp866, which produces the bytes of the texts, and with the key codes in
// EditionUpCase and IsYesKey.
const dos::CodePage kCodePage = dos::CodePage::k866;
const Text kEditionName = "Russian";

// The host's GNU options.
const Text kGnuName = "velmor-ru";
// The summary tells the user of each host what holds there: the build
// takes the one of its host.
#if defined(_WIN32)
const Text kGnuHelp =
    "Использование: velmor-ru [СЛОВО]...\n"
    "Очищает диски от резервных, временных и пустых файлов и от пустых директорий:\n"
    "обходит деревья дисков, показывает найденное и удаляет его после вопроса\n"
    "Да/Нет или без вопроса, где так велят ключи.\n"
    "\n"
    "Диски - настоящие диски машины (C:, D:, ...); в системные папки (папка\n"
    "Windows, Program Files, ProgramData, $Recycle.Bin, ...) программа никогда\n"
    "не заглядывает. Настройки, в cmd.exe как set ИМЯ=ЗНАЧЕНИЕ:\n"
    "  VELMOR_DRIVES  буквы дисков, отданные папкам вместо настоящих дисков,\n"
    "                 например C=D:\\scratch\\c;D=\\\\server\\share\\d,ro\n"
    "                 (,ro - диск только для чтения)\n"
    "  VELMOR_HOME    папка программы, для VELMOR.CFG и VELMOR.REP, один запуск\n"
    "                 за раз (по умолчанию - собственная папка программы,\n"
    "                 переносная копия, когда она лежит на диске вне системных\n"
    "                 папок, как zip, распакованный в любом другом месте; иначе\n"
    "                 %APPDATA%\\velmor)\n"
    "  VELMOR_HOSTNAMES  1 (по умолчанию): вопрос показывает путь в системе,\n"
    "                 когда имя DOS его скрывает; 0: только имена DOS\n"
    "  VELMOR_TRASH   1: удаляемое переносится в Корзину; 0 (по умолчанию)\n"
    "  VELMOR_LOG     файл (полный путь), куда каждый запуск дописывает\n"
    "                 журнал (JSON Lines: найдено, спрошено, удалено, в корзине)\n"
    "\n"
    "  velmor-ru --undo ЖУРНАЛ  называет, где в Корзине лежит каждый элемент,\n"
    "                 перенесённый последним запуском журнала, для её\n"
    "                 восстановления\n"
    "\n"
    "Каждое слово читается так, как в DOS: ключи начинаются с \"/\", а слово\n"
    "вроде -S или -h - это маска расширения (файлы *.-S), а не опция. Здесь\n"
    "читаются только --help и --version, одни в командной строке, и\n"
    "--undo ЖУРНАЛ.\n"
    "velmor-ru /? показывает полную справку программы.\n"
    "В cmd.exe пишите /\" как /\\\"; в PowerShell берите в кавычки и слова с $ или ',\n"
    "например '$$$' (подробнее в README.txt). В конце входного потока на каждый\n"
    "вопрос дается ответ Нет.\n"
    "\n"
    "Руководство: README.txt рядом с velmor-ru.exe (английская версия: velmor.exe)\n"_cp866;
#else
const Text kGnuHelp =
    "Использование: velmor-ru [СЛОВО]...\n"
    "Очищает диски от резервных, временных и пустых файлов и от пустых директорий:\n"
    "обходит деревья дисков, показывает найденное и удаляет его после вопроса\n"
    "Да/Нет или без вопроса, где так велят ключи.\n"
    "\n"
    "Машина Linux видна программе как машина DOS:\n"
    "  VELMOR_DRIVES  карта дисков, например\n"
    "                 C=/;D=/srv/data,xdev;A=/media/floppy,ro\n"
    "                 (,ro - диск только для чтения, ,xdev - одна файловая\n"
    "                 система); без нее диск C: - директория, в которой\n"
    "                 запущена программа, и ничего выше нее\n"
    "  VELMOR_HOME    директория программы, для VELMOR.CFG и VELMOR.REP, один\n"
    "                 запуск за раз (по умолчанию - собственная директория\n"
    "                 программы на диске карты вне системных директорий, иначе\n"
    "                 $XDG_CONFIG_HOME/velmor или ~/.config/velmor; без карты -\n"
    "                 своя директория в trees/ для каждой начальной директории)\n"
    "  VELMOR_HOSTNAMES  1 (по умолчанию): вопрос показывает путь в системе,\n"
    "                 когда имя DOS его скрывает; 0: только имена DOS\n"
    "  VELMOR_TRASH   1: удаляемое переносится в корзину; 0 (по умолчанию)\n"
    "  VELMOR_LOG     файл (абсолютный путь), куда каждый запуск дописывает\n"
    "                 журнал (JSON Lines: найдено, спрошено, удалено, в корзине)\n"
    "\n"
    "  velmor-ru --undo ЖУРНАЛ  возвращает то, что последний запуск журнала\n"
    "                 перенёс в корзину, туда, где ничто не заняло его место\n"
    "\n"
    "Каждое слово читается так, как в DOS: ключи начинаются с \"/\", а слово\n"
    "вроде -S или -h - это маска расширения (файлы *.-S), а не опция. Здесь\n"
    "читаются только --help и --version, одни в командной строке, и\n"
    "--undo ЖУРНАЛ.\n"
    "velmor-ru '/?' показывает полную справку программы.\n"
    "Берите в кавычки то, что изменила бы оболочка: \"/'\"  '/\"'  '?\?\?'  '*'  '$$$'\n"
    "(например, velmor-ru '?\?\?' TXT/-). В конце входного потока на каждый\n"
    "вопрос дается ответ Нет.\n"
    "\n"
    "Руководство: man velmor-ru (английская версия: man velmor)\n"_cp866;
#endif

// a to z, and of the Cyrillic small letters only д, е, н and ф.
uint8_t EditionUpCase(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  // The distance differs by block: "д", "е" and "н" lose 0x20, while "ф" goes from 0xE4 to 0x94, a
  // step of 0x50, so one subtraction could not serve all four. "д" and "н" are the answer keys
  // tested by IsYesKey and IsNoKey; "д" and "ф" also begin the two kind words that CapitalisedKind
  // raises. Removing a case would break those uses.
  switch (c) {
    case 0xA4: return 0x84;  // д -> Д
    case 0xA5: return 0x85;  // е -> Е
    case 0xAD: return 0x8D;  // н -> Н
    case 0xE4: return 0x94;  // ф -> Ф
    default: return c;
  }
}

// Run sequence. The banner and the report header are those of the English
// edition.
const Text kBanner = "VELMOR 1.00 (22.12.2026)  Disk clean-up utility\n";
const Text kReportHeader = "VELMOR 1.00 (22.12.2026) report";
const Text kIntegrityWarning =
    "ПРЕДУПРЕЖДЕНИЕ: VELMOR.EXE изменен после сборки (самопроверка не пройдена).\n"_cp866;
// Fragments of one line, as in the English catalogue: the two that follow start with a space and
// are appended without a separator.
const Text kWillBeScan = "Поиск"_cp866;
const Text kInCurrentDirectory = " в текущей директории"_cp866;
const Text kOn = " на"_cp866;
const Text kCurrentDirInDontScan =
    "ПРЕДУПРЕЖДЕНИЕ: Текущая директория в списке \"Don't scan\".\n"_cp866;
const Text kBatchNotFound = "\aОШИБКА: Файл \"VELMOR.BAT\" не найден.\n"_cp866;
const Text kAllFilesWarning =
    "\aПРЕДУПРЕЖДЕНИЕ: ВСЕ ФАЙЛЫ И ДИРЕКТОРИИ БУДУТ УДАЛЕНЫ БЕЗ ВОПРОСОВ!\n"_cp866;
// The pieces are all in the plural, "пустые" and "удалены" included, so they fit files,
// directories or both without change. In order they read: Все пустые файлы, директории, будут
// удалены без вопросов.
const Text kSentenceAll = "Все "_cp866;
const Text kSentenceEmpty = "пустые "_cp866;
const Text kSentenceFiles = "файлы, "_cp866;
const Text kSentenceDirectories = "директории, "_cp866;
const Text kSentenceWillBe = "будут "_cp866;
const Text kSentenceDeleted = "удалены "_cp866;
const Text kSentenceWithout = "без "_cp866;
const Text kSentenceQuery = "вопросов. "_cp866;
const Text kContinue = "Продолжать?"_cp866;

// Exit, break and fatal errors.
const Text kErrorPrefix = "\aОШИБКА: "_cp866;
// Complete with its own prefix, so it can be printed without building a string when memory has run
// out.
const Text kHeapOverflow = "\aОШИБКА: Недостаточно памяти."_cp866;
const Text kInternalError = "ВНУТРЕННЯЯ \aОШИБКА: "_cp866;
const Text kPleaseReport = ". Сообщите QV Software"_cp866;
const Text kSupportPhone = "+7-095-555-0142";
const Text kUserBreakConsole = "\n * Программа прервана *\n"_cp866;
const Text kUserBreakReport = " * Программа прервана *"_cp866;
// The line characters are written as themselves and encoded to 0xCD. A \xCD escape as in the
// English text would not work here: the decoder would take it for the start of a two-byte
// character, find a space behind it and stop the build.
const Text kAllFound = "══ Всего найдено"_cp866;
const Text kAllFoundTail = " ══"_cp866;
const Text kBreakEcho = "^C";

// Settings, targets, parser.
const Text kTooManyDrives = "Слишком много дисков."_cp866;
const Text kTooManyExtensions = "Слишком много расширений."_cp866;
// Ends with an open quote, like the three other texts here that name a rejected word; the word and
// kQuoteTail complete it.
const Text kInvalidExtension = "Неверное расширение \""_cp866;
const Text kTooManyFilenames = "Слишком много имен файлов."_cp866;
const Text kInvalidFilename = "Неверное имя файла \""_cp866;
const Text kIllegalParameter = "Неверный параметр \""_cp866;
const Text kInvalidDriveName = "Неверное имя диска \""_cp866;
const Text kQuoteTail = "\".";
const Text kNothingToSearch = "Нечего искать."_cp866;

// Help screens.
const std::vector<std::string>& UsageLines() {
  // Built once, on the first call. The row of default switches is the shared DefaultParms
  // constant, whereas the one in ParmsLines is spelled out, so a changed default has to be checked
  // against both.
  static const std::vector<std::string> lines = Lines({
      "Программа предназначена для быстрой контролируемой "
      "\"уборки мусора\" с дисков.\n"_cp866,
      "Использование:   VELMOR [<диск(и)>] [<что_удалять>] [<опции>[+|-]]\n"_cp866,
      "<диск(и)>    A: B: C: ... X: Y: Z: - имя диска;"_cp866,
      "                                 * - все диски;"_cp866,
      "<что_удалять>"_cp866,
      "    расширения  : C TP EXE . ? ?? ??? и т.д. (до 20 одновременно);"_cp866,
      "    имена файлов: TYRPYR.1 CHKLIST.MS и т.д. (до 20 одновременно);"_cp866,
      "по умолчанию: BAK/! TMP/! ~?? /! $$$ SWP \n"_cp866,
      "<опции>"_cp866,
      "   /Q /N /L /R /I /W /X /S /F /D /M /Z /E /A /O /U /Y /V /B /J /K /G /' /\"",
      "по умолчанию:"_cp866,
      DefaultParms,
      "помощь:  /? /H /P\n"_cp866,
      " Наберите VELMOR /P для более подробной информации...\n"_cp866,
  });
  return lines;
}

const std::vector<std::string>& ParmsLines() {
  // The rows stand in the same order as in the English list, and kParmsPauseAfter counts on that.
  // Where a row is split over two source lines there is no comma between the halves; adding one
  // would make two entries and shift the count.
  static const std::vector<std::string> lines = Lines({
      "Параметры:"_cp866,
      " Для расширений (ставятся после требуемого расширения):"_cp866,
      "  /! - дополнительный контроль для этого расширения;"_cp866,
      "  /- - не удалять файлы с этим расширением;\n"_cp866,
      " Для запросов:"_cp866,
      "  /N - не спрашивать ни при каком удалении;"_cp866,
      "  /C - пропустить первое подтверждение;"_cp866,
      "  /L - спрашивать при удалении пустого файла;"_cp866,
      "  /R - спрашивать при удалении пустой директории;"_cp866,
      "  /I - спрашивать при удалении специально заданного файла;"_cp866,
      "  /Q - спрашивать при любом удалении;\n"_cp866,
      " Для действий программы:"_cp866,
      "  /S - только просмотр;"_cp866,
      "  /M - просмотр нескольких дискет;"_cp866,
      "  /O - просмотр только текущей директории;"_cp866,
      "  /U - не просматривать поддиректории;"_cp866,
      "  /D - удалять пустые директории;"_cp866,
      "  /F - удалять пустые файлы;"_cp866,
      "  /E - если найдено <что_удалять>, выполнить \"VELMOR.BAT %1\";"_cp866,
      "  /' - создать отчет \"VELMOR.REP\" об удаленных файлах;"_cp866,
      "  /\" - создать отчет \"VELMOR.REP\" о найденных и удаленных файлах;\n"_cp866,
      " Просто опции:"_cp866,
      "  /Z - показывать размер файла;"_cp866,
      "  /A - игнорировать атрибуты \"ReadOnly\" и \"System\";"_cp866,
      "  /W - предупреждать в некоторых ситуациях;"_cp866,
      "  /X - расширенные предупреждения;"_cp866,
      "  /Y - брать <что_удалять> из \"VELMOR.CFG\" и из строки опций;"_cp866,
      "  /G - добавить к строке опций <что_удалять> по умолчанию;\n"_cp866,
      " Для списков:"_cp866,
      "  /B - использовать списки \"Don't remove..\";"_cp866,
      "  /J - использовать список директорий \"Don't scan\";"_cp866,
      "  /V - автосохранение списков \"Don't scan\" и \"Don't remove..\";"_cp866,
      "  /T - удалять несуществующие элементы из \"Don't remove..\" и "
      "\"Don't scan\";"_cp866,
      "  /K - добавлять новые элементы в списки \"Don't remove..\";\n"_cp866,
      " Справочная информация:"_cp866,
      "  /? - полная информация;"_cp866,
      "  /H - общая информация;"_cp866,
      "  /P - информация о параметрах;\n"_cp866,
      "По умолчанию: /Q- /N- /L+ /R+ /I+ /W+ /X+ /S- /F+ /D+ /M- /Z+ /E- /A- "
      "/O- /U- /Y- /V- /T+ /B+ /J+ /K+ /G- /C- /'- /\"- "_cp866,
  });
  return lines;
}
// The 21st entry is the /" row here as well, the end of the block on program actions. The value
// belongs to this list and must follow any row added or removed above that point.
const size_t kParmsPauseAfter = 21;

// Protected lists, configuration. The list titles of the review are
// Russian; the section keys of VELMOR.CFG are not texts of this catalogue.
const Text kInvalidListName =
    "Неверное имя файла или директории в \"VELMOR.CFG\"."_cp866;
const Text kNotEnoughMemory = "Нет свободной памяти."_cp866;
// The \r without \n lets the next output overwrite this notice in place.
const Text kReadConfiguration = "Чтение конфигурации...\r"_cp866;
const Text kFirstLineParms =
    "ПРЕДУПРЕЖДЕНИЕ: Найден файл \"VELMOR.CFG\". Первая строка содержит опции?"_cp866;
const Text kCantReadConfig = "\aОШИБКА: Не могу прочитать \"VELMOR.CFG\"."_cp866;
const Text kReviewHeader = "Новые и ненайденные элементы списка "_cp866;
const Text kReviewHeaderTail = ":";
const Text kReviewNew = "  (Новый)"_cp866;
const Text kReviewNotFound = "  (Не найден)"_cp866;
const Text kReviewArrow = " -> ";
// Joined up to kReviewElements these give "сохранить новые и удалить ненайденные элементы?". Both
// adjectives are plural to agree with "элементы", so either half can also stand alone before it.
// CapitaliseFirst would not raise "с" or "у", since EditionUpCase leaves those letters as they
// are.
const Text kReviewSave = "сохранить "_cp866;
const Text kReviewNewWord = "новые"_cp866;
const Text kReviewAnd = " и "_cp866;
const Text kReviewRemove = "удалить "_cp866;
const Text kReviewNotFounded = "ненайденные"_cp866;
const Text kReviewElements = " элементы?"_cp866;
const Text kConfigNeedsChange =
    "ПРЕДУПРЕЖДЕНИЕ: \"VELMOR.CFG\" требует изменения."_cp866;
const Text kSaveSettings =
    "Сохранить текущие установки в \"VELMOR.CFG\" ?"_cp866;
const Text kCantWriteConfig = "\aОШИБКА: Не могу записать \"VELMOR.CFG\"."_cp866;
const Text kTitleDontScan = "\"Не просматривать\""_cp866;
const Text kTitleDontRemoveFiles = "\"Не удалять файлы\""_cp866;
const Text kTitleDontRemoveDirs = "\"Не удалять директории\""_cp866;

// Drive loop, walker.
const Text kOnDisk = "── На диске "_cp866;
const Text kFoundColon = ": найдено:"_cp866;
const Text kOnDiskTail = " ──"_cp866;
const Text kScanAnotherDisk = "\n\rПросмотреть еще один диск?"_cp866;
const Text kCurrentDirectory = "Директория: "_cp866;

namespace {
constexpr Text kPathTooLong = "Слишком длинный путь, не просмотрен: \""_cp866;
// The path is shortened so that the line keeps clear of the 80th column,
// where the screen would wrap it.
constexpr size_t kWarningLineWidth = 79;
}  // namespace

// The head takes 16 + 38 = 54 characters, so 79 - 54 = 25 remain for the path and its closing
// quote, against 41 in English. The sum holds because a code-page byte is one screen column; in
// UTF-8 most letters would count twice. A longer wording narrows the path further, and one above
// 79 would wrap the unsigned subtraction.
std::string PathTooLongWarning(std::string_view dirPath) {
  const std::string head = Join({"ПРЕДУПРЕЖДЕНИЕ: "_cp866, kPathTooLong});
  return Join({head, ShortenPath(Join({dirPath, "\""}),
                                 kWarningLineWidth - head.size())});
}

std::string PathTooLongReport(std::string_view dirPath) {
  return Join({kPathTooLong, dirPath, "\""});
}

std::string HostPathLine(std::string_view hostPath) {
  // The head is a constant of 19 characters, which leaves 60 for the path with its closing quote.
  constexpr Text kHead = "  Путь в системе: \""_cp866;
  return Join({kHead, ShortenStart(Join({hostPath, "\""}),
                                   kWarningLineWidth - kHead.size())});
}

// Found-item handler and complementary check. The words agree with the
// kind of the item: "файл" is masculine, "директория" feminine.
namespace {
// Returns a view of constant bytes, so no string is built. The first letters matter:
// CapitalisedKind works because "д" and "ф" are among the few that EditionUpCase raises.
Text KindWord(bool isDir) { return isDir ? "директория"_cp866 : "файл"_cp866; }
// The past-tense ending: "удален" / "удалена", "Найден" / "Найдена".
Text GenderEnding(bool isDir) { return isDir ? "а"_cp866 : ""; }
// The adjective ending: "пустой" / "пустая".
Text AdjectiveEnding(bool isDir) { return isDir ? "ая"_cp866 : "ой"_cp866; }
// Puts the stem, ending and noun together: "пустая директория" or "пустой файл".
std::string EmptyKind(bool isDir) {
  return Join({"пуст"_cp866, AdjectiveEnding(isDir), " ", KindWord(isDir)});
}
// Begins with a space so that it can follow a closing quote or a kind word directly.
std::string NotRemoved(bool isDir) {
  return Join({" не удален"_cp866, GenderEnding(isDir)});
}
}  // namespace

// Both the participle and the adjective follow isDir: (true, true) gives: Найдена пустая
// директория " and (false, false) gives: Найден файл " The quotation mark is left open for the
// path. The inner Join is a temporary that lives until the outer one has copied it.
std::string ItemText(bool isDir, bool empty) {
  return Join({"Найден"_cp866, GenderEnding(isDir),
               empty ? Join({" пуст"_cp866, AdjectiveEnding(isDir)}) : "", " ",
               KindWord(isDir), " \""});
}

std::string SizeText(int64_t size) {
  return Join({" (", FormatCount(size, 0), " байт)"_cp866});
}

// Five less than in English, to make room for the longer words. The longest line of
// RemovedConsoleLine for an empty directory is then "пустая директория" (17), a space and quote
// (2), 50 for path and size, and " удалена." (9), 78 in all.
const size_t kItemPathWidth = 50;

// The 12 characters from the closing quote to the colon are counted in the 50, so 38 are left for
// the directory.
std::string SiblingHeader(std::string_view dirPath) {
  return Join({"В директории \""_cp866,
               ShortenPath(Join({dirPath, "\" находятся:"_cp866}), 50)});
}

const Text kSiblingBytes = " байт  "_cp866;

std::string WarnAlone(std::string_view name) {
  return Join({"В директории существует только этот файл с именем \""_cp866,
               name, "\"."});
}
std::string WarnAllDeleted(std::string_view name) {
  return Join({"Все файлы с именем \""_cp866, name, "\" подлежат удалению."_cp866});
}
// "данный" here and in WarnLarger means the item being asked about, while "некоторые" in
// WarnSmaller and WarnOlder means other files of the same name. Like the rest of this group, the
// sentence comes without a prefix.
std::string WarnNewer(std::string_view name) {
  return Join({"Из"_cp866, " файлов с именем \""_cp866, name,
               "\" данный имеет самую позднюю дату."_cp866});
}
std::string WarnLarger(std::string_view name) {
  return Join({"Из"_cp866, " файлов с именем \""_cp866, name,
               "\" данный имеет наибольший размер."_cp866});
}
std::string WarnSmaller(std::string_view name) {
  return Join({"Среди"_cp866, " файлов с именем \""_cp866, name,
               "\" некоторые меньшего размера."_cp866});
}
std::string WarnOlder(std::string_view name) {
  return Join({"Среди"_cp866, " файлов с именем \""_cp866, name,
               "\" некоторые созданы раньше."_cp866});
}
const Text kWarnChecking =
    "Дополнительный контроль для данного расширения при удалении."_cp866;
const Text kWarningPrefix = "ПРЕДУПРЕЖДЕНИЕ: "_cp866;

// One participle for both kinds, after the capitalised kind word.
std::string AttributeWarning(bool isDir, std::string_view names) {
  // Gives for example: ПРЕДУПРЕЖДЕНИЕ: Файл помечен как: ReadOnly Hidden. The spaces between the
  // names come from the kAttr texts. CapitalisedKind is defined further down, so this call depends
  // on its declaration in messages.h.
  return Join({"ПРЕДУПРЕЖДЕНИЕ: "_cp866, CapitalisedKind(isDir),
               " помечен как:"_cp866, names, "."});
}

const Text kAttrReadOnly = " ReadOnly";
const Text kAttrHidden = " Hidden";
const Text kAttrSystem = " System";
const Text kSkipped = " Пропущен."_cp866;
const Text kErase = "Удалять? "_cp866;

// The plain kind word is wrapped in std::string so that both branches of the conditional have the
// same type.
std::string UnqueriedText(bool isDir, bool empty) {
  return empty ? EmptyKind(isDir) : std::string(KindWord(isDir));
}

std::string CapitalisedKind(bool isDir) { return CapitaliseFirst(KindWord(isDir)); }

// Only д, е, н and ф among the Cyrillic letters have a capital here, so
// "файл" becomes "Файл" while "пустой файл" keeps its small п.
std::string CapitaliseFirst(std::string_view text) {
  std::string result(text);
  // Empty text is returned as it is. The casts matter because Cyrillic bytes lie above 0x7F and
  // are negative where char is signed, which would not match the cases in EditionUpCase.
  if (!result.empty())
    result[0] = static_cast<char>(EditionUpCase(static_cast<uint8_t>(result[0])));
  return result;
}

// The participle follows the kind: файл "C:\A.TMP" удален. but: директория "C:\OLD" удалена. So
// isDir must match the noun already contained in text.
std::string RemovedReportLine(std::string_view text, bool isDir,
                              std::string_view fullPath,
                              std::string_view sizeText) {
  return Join({text, " \"", fullPath, "\"", sizeText, " удален"_cp866,
               GenderEnding(isDir), "."});
}

std::string RemovedConsoleLine(std::string_view text, bool isDir,
                               std::string_view fullPath,
                               std::string_view sizeText) {
  std::string line(text);
  // Without a path the quotes and the size are left out too, giving "файл удален." With one, path,
  // closing quote and size are shortened as a unit, and the participle is added afterwards so that
  // it is not cut.
  if (!fullPath.empty())
    line += Join({" \"", ShortenPath(Join({fullPath, "\"", sizeText}),
                                     kItemPathWidth)});
  return Join({line, " удален"_cp866, GenderEnding(isDir), "."});
}

std::string WriteProtectedWarning(char drive) {
  // The drive letter is made into a one-character string because Join takes only views.
  return Join({"\aПРЕДУПРЕЖДЕНИЕ: Диск "_cp866, std::string(1, drive),
               ": защищен от записи. Только просмотр.\n"_cp866});
}

std::string WriteProtectedReport(char drive) {
  return Join({"Диск "_cp866, std::string(1, drive),
               ": защищен от записи. Только просмотр."_cp866});
}

// The Russian error lines name the item first and put "не удален" after
// the path, before the size.
std::string CantRemoveReportLine(std::string_view text, bool isDir,
                                 std::string_view fullPath,
                                 std::string_view sizeText) {
  return Join({"ОШИБКА: "_cp866, text, " \"", fullPath, "\"", NotRemoved(isDir),
               sizeText, "."});
}

// The kind word opens the sentence and is therefore capitalised: ОШИБКА: Директория не удалена.
std::string CantRemoveAfterQuery(bool isDir) {
  return Join({"\aОШИБКА: "_cp866, CapitalisedKind(isDir), NotRemoved(isDir), "."});
}

std::string CantRemoveLine(std::string_view text, bool isDir,
                           std::string_view fullPath,
                           std::string_view sizeText) {
  // "не удален", the size and the full stop are all counted in the 40 characters. For a directory
  // with an empty size text, the quote, " не удалена" and the stop take 13, leaving 27 for the
  // path.
  return Join({"\aОШИБКА: "_cp866, text, " \"",
               ShortenPath(Join({fullPath, "\"", NotRemoved(isDir), sizeText, "."}),
                           40)});
}

// Names the batch file by its fixed name, wherever it was found.
std::string BatchError(int code, std::string_view /*batchPath*/) {
  return Join({"\aОШИБКА: "_cp866, std::to_string(code),
               " при выполнении \"VELMOR.BAT\"."_cp866});
}

// Console helpers: y, Y, д, Д mean Yes; n, N, н, Н mean No.
bool IsYesKey(uint8_t upcased) { return upcased == 'Y' || upcased == 0x84; }
// 0x8D is "Н", and 0x84 in IsYesKey is "Д", the values EditionUpCase returns for 0xAD and 0xA4. A
// key that has not been raised first is not recognised. The Latin letters are accepted too, so an
// answer does not depend on the keyboard layout.
bool IsNoKey(uint8_t upcased) { return upcased == 'N' || upcased == 0x8D; }
const Text kYes = "Да"_cp866;
const Text kNo = "Нет"_cp866;
const Text kTypeYesOrNo = "\rНаберите \"Д\" или \"Н\" : "_cp866;
const Text kPressAnyKey = "Нажмите любую клавишу для продолжения..."_cp866;

// Report and totals. The labels keep the English column widths.
const Text kWriting = "Записывается \"VELMOR"_cp866;
// Closes the quote that kWriting leaves open before the extension, then returns the cursor so that
// the next output covers the line.
const Text kWritingTail = "\"...\r";
const Text kCantWrite = "Не могу записать \"VELMOR"_cp866;
// One space of padding brings this label to the 12 characters of kRemovedLabel; the two directory
// labels below have 22 each. The widths count characters, not the UTF-8 bytes of the source.
const Text kFilesLabel = " - Файлов : "_cp866;
const Text kCountSeparator = " -- ";
const Text kBytes = " байт"_cp866;
const Text kRemovedLabel = " - Удалено: "_cp866;
const Text kEmptyDirsLabel = " - Пустых директорий: "_cp866;
const Text kRemovedDirsLabel = " - Удалено          : "_cp866;

}  // namespace msg
