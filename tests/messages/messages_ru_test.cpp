// The Russian catalogue: its found-item messages with their gender
// agreement and narrower path fields, its upper-casing and Yes/No keys, its
// help screens and its fixed texts, each against the exact code-page-866
// bytes. Expected texts are written in UTF-8 and converted here.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "messages/messages.h"
#include "platform/code_page.h"

namespace {

using dos::CodePage;

// Gives one byte for each code point, so "Да" shrinks from four UTF-8 bytes to two. A character
// that can't be decoded or has no place in the code page records a test failure and yields an
// empty string, so a typing slip in an expected text is reported as such and not only as a
// mismatch.
std::string Cp866(std::string_view utf8) {
  std::string bytes;
  // The loop header has no increment: DecodeUtf8 moves pos past the character it reads, and the
  // loop ends only because of that.
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t ch = 0;
    uint8_t byte = 0;
    if (!dos::DecodeUtf8(utf8, pos, ch) ||
        !dos::UnicodeToCodePage(CodePage::k866, ch, byte)) {
      // ADD_FAILURE is used because the fatal macros return without a value and can't stand in a
      // function that returns a string. The test goes on with the empty result.
      ADD_FAILURE() << "not code page 866: " << utf8;
      return {};
    }
    // Cyrillic bytes lie above 7Fh and may turn negative where char is signed; the bit pattern
    // stays the same, and that is what the string comparison sees.
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

// The way back from Cp866, used only to make failure messages readable. The comparisons themselves
// are made on the code page's bytes.
std::string Shown(std::string_view bytes) {
  return dos::CodePageToUtf8(CodePage::k866, bytes);
}

// Each case: what the catalogue gives, and the text it must be in UTF-8.
using Case = std::pair<std::string, std::string>;

// EXPECT_EQ lets the remaining cases run after a mismatch. Failures are reported at this one place
// whichever test called it, so the decoded text in the message is what tells the cases apart.
void ExpectAll(const std::vector<Case>& cases) {
  for (const auto& [actual, expected] : cases)
    EXPECT_EQ(actual, Cp866(expected)) << "is: " << Shown(actual);
}

// "файл" is masculine and "директория" feminine, so the directory flag changes both the verb and
// the adjective: "Найден пустой" against "Найдена пустая". AttributeWarning is the exception, with
// "помечен" for both kinds. Its attribute list starts with a space, which is why nothing separates
// it from the colon in the call. CapitaliseFirst depends on the same few letters that the
// EditionUpCase test pins: ф and д are raised, п is left as it is.
TEST(RussianCatalogue, FoundItemTextsAgreeInGender) {
  const std::string kSize = msg::SizeText(1234);
  ExpectAll({
      {msg::ItemText(false, false), "Найден файл \""},
      {msg::ItemText(false, true), "Найден пустой файл \""},
      {msg::ItemText(true, false), "Найдена директория \""},
      {msg::ItemText(true, true), "Найдена пустая директория \""},
      {kSize, " (1,234 байт)"},
      {msg::UnqueriedText(false, true), "пустой файл"},
      {msg::UnqueriedText(true, true), "пустая директория"},
      {msg::UnqueriedText(false, false), "файл"},
      {msg::CapitalisedKind(false), "Файл"},
      {msg::CapitalisedKind(true), "Директория"},
      // After a removal the first letter is raised, but п has no capital here.
      {msg::CapitaliseFirst(msg::UnqueriedText(false, false)), "Файл"},
      {msg::CapitaliseFirst(msg::UnqueriedText(true, false)), "Директория"},
      {msg::CapitaliseFirst(msg::UnqueriedText(false, true)), "пустой файл"},
      {msg::AttributeWarning(false, " ReadOnly Hidden"),
       "ПРЕДУПРЕЖДЕНИЕ: Файл помечен как: ReadOnly Hidden."},
      {msg::AttributeWarning(true, " Hidden"),
       "ПРЕДУПРЕЖДЕНИЕ: Директория помечен как: Hidden."},
  });
}

// The ending follows the boolean argument, not the words passed in, so a caller must keep the two
// in step: false gives "удален", true gives "удалена". With an empty path the quotes vanish as
// well, which leaves only the kind word and the participle.
TEST(RussianCatalogue, RemovalLinesEndInTheGenderedParticiple) {
  const std::string kSize = msg::SizeText(1234);
  // The path has 40 characters, its closing quote 1 and the size text 13, together 54. Cutting to
  // 50 leaves 36 for the path: "C:\", three dots and the last 30 characters.
  const std::string longPath = "C:\\PROJECTS\\ARCHIVE\\2024\\BACKUP\\FILE.BAK";
  ExpectAll({
      {msg::RemovedReportLine(Cp866("пустой файл"), false, "C:\\TMP\\A.BAK", msg::SizeText(0)),
       "пустой файл \"C:\\TMP\\A.BAK\" (0 байт) удален."},
      {msg::RemovedReportLine(Cp866("Директория"), true, "C:\\TMP\\OLD\\", ""),
       "Директория \"C:\\TMP\\OLD\\\" удалена."},
      {msg::RemovedConsoleLine(Cp866("пустая директория"), true, "C:\\TMP\\OLD\\", ""),
       "пустая директория \"C:\\TMP\\OLD\\\" удалена."},
      // After a query the line is the capitalised kind word alone.
      {msg::RemovedConsoleLine(msg::CapitalisedKind(false), false, "", ""),
       "Файл удален."},
      {msg::RemovedConsoleLine(msg::CapitalisedKind(true), true, "", ""),
       "Директория удалена."},
      // 54 characters of path and size: cut to 50 (the English 55 would not).
      {msg::RemovedConsoleLine(Cp866("Файл"), false, longPath, kSize),
       "Файл \"C:\\...S\\ARCHIVE\\2024\\BACKUP\\FILE.BAK\" (1,234 байт) удален."},
  });
  // The long-path case shows the effect of the limit, 36 + 1 + 13 = 50; this pins the constant
  // itself, so a change to either one is noticed.
  EXPECT_EQ(msg::kItemPathWidth, 50u);
}

// Here the size follows the participle, while in the lines for successful removals it comes
// before. The bell \a belongs to the console forms, CantRemoveLine and CantRemoveAfterQuery;
// CantRemoveReportLine has none, as its text is meant for the report.
TEST(RussianCatalogue, FailedRemovalsPutTheParticipleAfterThePath) {
  // This size takes 13 of the 40 columns in the CantRemoveLine case. The closing quote takes 1, "
  // не удален" 10 and the full stop 1, which leaves 15 for the path. "C:\ARCHIVE\OLD\FOO.BAK" has
  // 22, so it becomes "C:\...D\FOO.BAK".
  const std::string kSize = msg::SizeText(1234);
  // Two cases end exactly at column 79. The path warning has 54 characters up to and including the
  // opening quote and 1 for the closing one, so 24 remain and the 36-character path is cut behind
  // its drive. The host path line has 19 and 1, so 59 remain: three dots and the last 56
  // characters of the 80. A host path has no drive to keep, so its whole beginning may go.
  ExpectAll({
      {msg::CantRemoveReportLine(Cp866("файл"), false, "C:\\A.BAK", kSize),
       "ОШИБКА: файл \"C:\\A.BAK\" не удален (1,234 байт)."},
      {msg::CantRemoveReportLine(Cp866("пустая директория"), true, "C:\\D\\", ""),
       "ОШИБКА: пустая директория \"C:\\D\\\" не удалена."},
      {msg::CantRemoveAfterQuery(false), "\aОШИБКА: Файл не удален."},
      {msg::CantRemoveAfterQuery(true), "\aОШИБКА: Директория не удалена."},
      {msg::CantRemoveLine(Cp866("пустой файл"), false, "C:\\A.BAK", ""),
       "\aОШИБКА: пустой файл \"C:\\A.BAK\" не удален."},
      // The 40-column field holds the participle, the size and the stop too.
      {msg::CantRemoveLine(Cp866("файл"), false, "C:\\ARCHIVE\\OLD\\FOO.BAK", kSize),
       "\aОШИБКА: файл \"C:\\...D\\FOO.BAK\" не удален (1,234 байт)."},
      {msg::WriteProtectedWarning('A'),
       "\aПРЕДУПРЕЖДЕНИЕ: Диск A: защищен от записи. Только просмотр.\n"},
      {msg::WriteProtectedReport('B'),
       "Диск B: защищен от записи. Только просмотр."},
      // The console line keeps within 79 columns; the report names it all.
      {msg::PathTooLongWarning("C:\\TEMP\\"),
       "ПРЕДУПРЕЖДЕНИЕ: Слишком длинный путь, не просмотрен: \"C:\\TEMP\\\""},
      {msg::PathTooLongWarning("C:\\NODE~L6R\\A\\NODE~L6R\\B\\NODE~L6R\\C\\"),
       "ПРЕДУПРЕЖДЕНИЕ: Слишком длинный путь, не просмотрен: "
       "\"C:\\...~L6R\\B\\NODE~L6R\\C\\\""},
      {msg::PathTooLongReport("C:\\NODE~L6R\\A\\NODE~L6R\\B\\NODE~L6R\\C\\"),
       "Слишком длинный путь, не просмотрен: "
       "\"C:\\NODE~L6R\\A\\NODE~L6R\\B\\NODE~L6R\\C\\\""},
      // The host path's line keeps within 79 columns, cut at its start.
      {msg::HostPathLine("docs/Old Logs/application.tmp"),
       "  Путь в системе: \"docs/Old Logs/application.tmp\""},
      {msg::HostPathLine("projects/" + std::string(60, 'x') + "/notes.bak~"),
       "  Путь в системе: \"..." + std::string(45, 'x') + "/notes.bak~\""},
      // The batch file is named by its fixed name, wherever it was found.
      {msg::BatchError(8, "C:\\UTIL\\BIN\\VELMOR.BAT"),
       "\aОШИБКА: 8 при выполнении \"VELMOR.BAT\"."},
  });
}

// SiblingHeader counts the closing quote and " находятся:" against its field, 12 characters in
// all. The longer path has 39, one too many, yet four letters go, since the three dots need room
// too: "PROJECTS" shrinks to "...ECTS" and the path to 38.
TEST(RussianCatalogue, ComplementaryCheckTexts) {
  ExpectAll({
      {msg::SiblingHeader("C:\\TEMP\\"), "В директории \"C:\\TEMP\\\" находятся:"},
      // 51 characters with the closing quote and "находятся:": cut to 50.
      {msg::SiblingHeader("C:\\PROJECTS\\ARCHIVE\\2024\\BACKUP\\WEEKLY\\"),
       "В директории \"C:\\...ECTS\\ARCHIVE\\2024\\BACKUP\\WEEKLY\\\" находятся:"},
      {std::string(msg::kSiblingBytes), " байт  "},
      {msg::WarnAlone("FOO"),
       "В директории существует только этот файл с именем \"FOO\"."},
      {msg::WarnAllDeleted("FOO"), "Все файлы с именем \"FOO\" подлежат удалению."},
      {msg::WarnNewer("FOO"),
       "Из файлов с именем \"FOO\" данный имеет самую позднюю дату."},
      {msg::WarnLarger("FOO"),
       "Из файлов с именем \"FOO\" данный имеет наибольший размер."},
      {msg::WarnSmaller("FOO"),
       "Среди файлов с именем \"FOO\" некоторые меньшего размера."},
      {msg::WarnOlder("FOO"), "Среди файлов с именем \"FOO\" некоторые созданы раньше."},
      {std::string(msg::kWarnChecking),
       "Дополнительный контроль для данного расширения при удалении."},
  });
}

// Goes through the whole byte range so that a letter raised by mistake is caught as surely as one
// left out. The Cyrillic capitals have no single offset in this code page: д, е and н lie 20h
// above theirs, but ф lies 50h above.
TEST(RussianCatalogue, UpCaseRaisesOnlyLatinLettersAndFourCyrillic) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach 256.
  for (int c = 0; c < 256; ++c) {
    int expected = c;
    if (c >= 'a' && c <= 'z') expected = c - 32;
    if (c == 0xA4) expected = 0x84;  // д
    if (c == 0xA5) expected = 0x85;  // е
    if (c == 0xAD) expected = 0x8D;  // н
    if (c == 0xE4) expected = 0x94;  // ф
    EXPECT_EQ(msg::EditionUpCase(static_cast<uint8_t>(c)), expected) << "byte " << c;
  }
}

// The Latin keys stay valid beside the Russian ones. Each byte takes the path of a typed key,
// first EditionUpCase and then the two checks, so the lower-case letters pass only because they
// are raised first: д is A4h, becomes 84h and counts as yes.
TEST(RussianCatalogue, YesAndNoKeys) {
  const std::string yesKeys = "yY" + Cp866("дД");
  const std::string noKeys = "nN" + Cp866("нН");
  for (int c = 0; c < 256; ++c) {
    const uint8_t upcased = msg::EditionUpCase(static_cast<uint8_t>(c));
    const char key = static_cast<char>(c);
    // The check receives the raised byte, but the expected answer is looked up by the byte as
    // typed, which is why both cases of each letter stand in yesKeys. The search stops at the
    // string's length, so byte 0 is correctly expected to be no key.
    EXPECT_EQ(msg::IsYesKey(upcased), yesKeys.find(key) != std::string::npos) << c;
    EXPECT_EQ(msg::IsNoKey(upcased), noKeys.find(key) != std::string::npos) << c;
  }
  ExpectAll({
      {std::string(msg::kYes), "Да"},
      {std::string(msg::kNo), "Нет"},
      {std::string(msg::kTypeYesOrNo), "\rНаберите \"Д\" или \"Н\" : "},
  });
}

TEST(RussianCatalogue, UsageScreenLineByLine) {
  // Neighbouring literals without a comma join into one element, as in the line of defaults; a
  // comma between them would make two lines and fail the size check. A \n at the end belongs to
  // the element and is compared too.
  const std::vector<std::string> expected = {
      "Программа предназначена для быстрой контролируемой \"уборки мусора\" с дисков.\n",
      "Использование:   VELMOR [<диск(и)>] [<что_удалять>] [<опции>[+|-]]\n",
      "<диск(и)>    A: B: C: ... X: Y: Z: - имя диска;",
      "                                 * - все диски;",
      "<что_удалять>",
      "    расширения  : C TP EXE . ? ?? ??? и т.д. (до 20 одновременно);",
      "    имена файлов: TYRPYR.1 CHKLIST.MS и т.д. (до 20 одновременно);",
      "по умолчанию: BAK/! TMP/! ~?? /! $$$ SWP \n",
      "<опции>",
      "   /Q /N /L /R /I /W /X /S /F /D /M /Z /E /A /O /U /Y /V /B /J /K /G /' /\"",
      "по умолчанию:",
      " /Q- /N- /L+ /R+ /I+ /W+ /X+ /S- /F+ /D+ /M- /Z+ /E- /A- /O- /U- /Y- "
      "/V- /T+ /B+ /J+ /K+ /G- /C- /'- /\"- ",
      "помощь:  /? /H /P\n",
      " Наберите VELMOR /P для более подробной информации...\n",
  };
  const std::vector<std::string>& lines = msg::UsageLines();
  // A fatal check, since the loop indexes expected by the length of lines and would run past its
  // end if the catalogue had more.
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], Cp866(expected[i])) << "line " << i + 1 << ": " << Shown(lines[i]);
}

TEST(RussianCatalogue, ParmsScreenKeepsTheEnglishLayout) {
  const std::vector<std::string>& lines = msg::ParmsLines();
  ASSERT_EQ(lines.size(), 39u);
  // Line numbers count from 1. Only the section headings and the final line of defaults are
  // compared whole; they show that each section starts where it should, so an option line moved
  // between sections shifts a heading and fails.
  const std::vector<std::pair<size_t, std::string>> fixed = {
      {1, "Параметры:"},
      {2, " Для расширений (ставятся после требуемого расширения):"},
      {5, " Для запросов:"},
      {12, " Для действий программы:"},
      {22, " Просто опции:"},
      {29, " Для списков:"},
      {35, " Справочная информация:"},
      {39, "По умолчанию: /Q- /N- /L+ /R+ /I+ /W+ /X+ /S- /F+ /D+ /M- /Z+ /E- "
           "/A- /O- /U- /Y- /V- /T+ /B+ /J+ /K+ /G- /C- /'- /\"- "},
  };
  for (const auto& [number, text] : fixed)
    EXPECT_EQ(lines[number - 1], Cp866(text)) << "line " << number;
  // The pause comes after the action options, whose last line ends in \n.
  EXPECT_EQ(msg::kParmsPauseAfter, 21u);
  EXPECT_EQ(lines[20].substr(0, 4), "  /\"");
  EXPECT_EQ(lines[20].back(), '\n');
}

// The texts of the messages that both editions assemble in the same way.
TEST(RussianCatalogue, FixedTexts) {
  // Makes an owning std::string of a catalogue text, so that pieces can be joined with + and
  // stored in a Case.
  const auto s = [](msg::Text text) { return std::string(text); };
  // Pieces that form one message are joined before the comparison, with a sample such as ".REP" or
  // "/Hx" in the place of the variable part. That checks the spaces and quotes where they meet,
  // but not which piece holds them: a space moved from the end of one to the start of the next
  // still passes.
  ExpectAll({
      {s(msg::kWillBeScan), "Поиск"},
      {s(msg::kInCurrentDirectory), " в текущей директории"},
      {s(msg::kOn), " на"},
      {s(msg::kCurrentDirInDontScan),
       "ПРЕДУПРЕЖДЕНИЕ: Текущая директория в списке \"Don't scan\".\n"},
      {s(msg::kBatchNotFound), "\aОШИБКА: Файл \"VELMOR.BAT\" не найден.\n"},
      {s(msg::kAllFilesWarning),
       "\aПРЕДУПРЕЖДЕНИЕ: ВСЕ ФАЙЛЫ И ДИРЕКТОРИИ БУДУТ УДАЛЕНЫ БЕЗ ВОПРОСОВ!\n"},
      {s(msg::kSentenceAll) + s(msg::kSentenceEmpty) + s(msg::kSentenceFiles) +
           s(msg::kSentenceDirectories) + s(msg::kSentenceWillBe) +
           s(msg::kSentenceDeleted) + s(msg::kSentenceWithout) +
           s(msg::kSentenceQuery) + s(msg::kContinue),
       "Все пустые файлы, директории, будут удалены без вопросов. Продолжать?"},
      {s(msg::kErrorPrefix) + s(msg::kCantWrite) + ".REP" + s(msg::kQuoteTail),
       "\aОШИБКА: Не могу записать \"VELMOR.REP\"."},
      {s(msg::kHeapOverflow), "\aОШИБКА: Недостаточно памяти."},
      {s(msg::kInternalError), "ВНУТРЕННЯЯ \aОШИБКА: "},
      {s(msg::kPleaseReport), ". Сообщите QV Software"},
      {s(msg::kUserBreakConsole), "\n * Программа прервана *\n"},
      {s(msg::kUserBreakReport), " * Программа прервана *"},
      {s(msg::kAllFound) + s(msg::kAllFoundTail), "══ Всего найдено ══"},
      {s(msg::kIllegalParameter) + "/Hx" + s(msg::kQuoteTail),
       "Неверный параметр \"/Hx\"."},
      {s(msg::kNotEnoughMemory), "Нет свободной памяти."},
      {s(msg::kCantWriteConfig), "\aОШИБКА: Не могу записать \"VELMOR.CFG\"."},
      {s(msg::kTitleDontScan), "\"Не просматривать\""},
      {s(msg::kTitleDontRemoveFiles), "\"Не удалять файлы\""},
      {s(msg::kTitleDontRemoveDirs), "\"Не удалять директории\""},
      {s(msg::kOnDisk) + "A" + s(msg::kFoundColon) + s(msg::kOnDiskTail),
       "── На диске A: найдено: ──"},
      {s(msg::kScanAnotherDisk), "\n\rПросмотреть еще один диск?"},
      {s(msg::kCurrentDirectory), "Директория: "},
      {s(msg::kWarningPrefix), "ПРЕДУПРЕЖДЕНИЕ: "},
      {s(msg::kSkipped), " Пропущен."},
      {s(msg::kErase), "Удалять? "},
      {s(msg::kPressAnyKey), "Нажмите любую клавишу для продолжения..."},
      {s(msg::kWriting) + ".CFG" + s(msg::kWritingTail),
       "Записывается \"VELMOR.CFG\"...\r"},
      {s(msg::kFilesLabel), " - Файлов : "},
      {s(msg::kRemovedLabel), " - Удалено: "},
      {s(msg::kEmptyDirsLabel), " - Пустых директорий: "},
      {s(msg::kRemovedDirsLabel), " - Удалено          : "},
      {s(msg::kBytes), " байт"},
  });
  // Cp866 names its code page itself and doesn't ask the catalogue, so a wrong kCodePage would go
  // unnoticed in the text comparisons.
  EXPECT_EQ(msg::kCodePage, CodePage::k866);
}

}  // namespace
