// The English catalogue: code page 437, every text of the program as the
// English edition stores it, and its ways of assembling the found-item
// messages.
#include "messages/messages.h"

#include "base/text_format.h"

namespace msg {

// The bytes above 0x7F in the texts below, such as \xCD and \xC4 in the headings, are written for
// this code page; the rest is ASCII and reads the same in either edition. The Russian catalogue
// defines the same functions in the same namespace, so a program can link one of the two but not
// both. Shared code that uses a text added here needs it there under the same name and type.
const dos::CodePage kCodePage = dos::CodePage::k437;
const Text kEditionName = "English";

// The host's GNU options.
const Text kGnuName = "velmor";
// The summary tells the user of each host what holds there: the build
// takes the one of its host.
#if defined(_WIN32)
const Text kGnuHelp =
    "Usage: velmor [WORD]...\n"
    "Cleans disks of backup, temporary and empty files and of empty directories:\n"
    "walks the drive trees, shows what it finds and removes it once the answer to\n"
    "its question is Yes, or without a question where the switches say so.\n"
    "\n"
    "The drives are the real ones (C:, D:, ...); the system's own folders (the\n"
    "Windows folder, Program Files, ProgramData, $Recycle.Bin, ...) are never\n"
    "looked into. Settings, in cmd.exe as set NAME=VALUE:\n"
    "  VELMOR_DRIVES  letters mapped to folders instead of the real drives, e.g.\n"
    "                 C=D:\\scratch\\c;D=\\\\server\\share\\d,ro (,ro a read-only drive)\n"
    "  VELMOR_HOME    the program's home, for VELMOR.CFG and VELMOR.REP, one run\n"
    "                 at a time (default: the program's own folder, a portable\n"
    "                 copy, when it lies on a drive outside the system's folders,\n"
    "                 as the zip unpacked anywhere else does; else\n"
    "                 %APPDATA%\\velmor)\n"
    "  VELMOR_HOSTNAMES  1 (default): a question shows the host path of an item\n"
    "                 whose DOS name hides it; 0: DOS names alone\n"
    "  VELMOR_TRASH   1: what is removed goes to the Recycle Bin instead; 0\n"
    "                 (default)\n"
    "  VELMOR_LOG     a full path of a file that each run appends its journal to\n"
    "                 (JSON Lines: what was found, asked, removed, trashed, kept)\n"
    "\n"
    "  velmor --undo LOG  names where each item that the last run in the journal\n"
    "                 LOG moved lies in the Recycle Bin, for its Restore\n"
    "\n"
    "Every word is read the DOS way: switches begin with \"/\", and a word such as\n"
    "-S or -h is an extension mask (files *.-S), not an option. Only --help and\n"
    "--version alone, and --undo LOG, are read here. velmor /? shows the\n"
    "program's full help.\n"
    "In cmd.exe write /\" as /\\\"; in PowerShell quote words with $ or ' as well,\n"
    "such as '$$$' (README.txt tells more). At the end of piped input every\n"
    "question is answered No.\n"
    "\n"
    "Manual: README.txt beside velmor.exe (the Russian edition: velmor-ru.exe)\n";
#else
const Text kGnuHelp =
    "Usage: velmor [WORD]...\n"
    "Cleans disks of backup, temporary and empty files and of empty directories:\n"
    "walks the drive trees, shows what it finds and removes it once the answer to\n"
    "its question is Yes, or without a question where the switches say so.\n"
    "\n"
    "The Linux machine is seen as a DOS machine:\n"
    "  VELMOR_DRIVES  the drive map, e.g. C=/;D=/srv/data,xdev;A=/media/floppy,ro\n"
    "                 (,ro a read-only drive, ,xdev one file system); unset, C: is\n"
    "                 the directory velmor is started in, and nothing above it\n"
    "  VELMOR_HOME    the program's home, for VELMOR.CFG and VELMOR.REP, one run\n"
    "                 at a time (default: the program's own directory on a mapped\n"
    "                 drive outside the system's directories, else\n"
    "                 $XDG_CONFIG_HOME/velmor or ~/.config/velmor; with no map, a\n"
    "                 home below it in trees/ for each start directory)\n"
    "  VELMOR_HOSTNAMES  1 (default): a question shows the host path of an item\n"
    "                 whose DOS name hides it; 0: DOS names alone\n"
    "  VELMOR_TRASH   1: what is removed goes to the trash instead; 0 (default)\n"
    "  VELMOR_LOG     an absolute file that each run appends its journal to\n"
    "                 (JSON Lines: what was found, asked, removed, trashed, kept)\n"
    "\n"
    "  velmor --undo LOG  puts back what the last run in the journal LOG moved to\n"
    "                 the trash, where nothing has taken its place\n"
    "\n"
    "Every word is read the DOS way: switches begin with \"/\", and a word such as\n"
    "-S or -h is an extension mask (files *.-S), not an option. Only --help and\n"
    "--version alone, and --undo LOG, are read here. velmor '/?' shows the\n"
    "program's full help.\n"
    "Quote for the shell what it would change: \"/'\"  '/\"'  '?\?\?'  '*'  '$$$'\n"
    "(e.g. velmor '?\?\?' TXT/-). At the end of piped input every question is\n"
    "answered No.\n"
    "\n"
    "Manual: man velmor (the Russian edition: man velmor-ru)\n";
#endif

// Maps a to z by subtracting 32, so 'a' (0x61) gives 'A' (0x41). Bytes from 0x80 up come back
// unchanged, accented letters of the code page included. Taking uint8_t keeps such bytes positive
// where plain char is signed.
uint8_t EditionUpCase(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
}

// Run sequence.
const Text kBanner = "VELMOR 1.00 (22.12.2026)  Disk clean-up utility\n";
// The version and date stand in kBanner, in this header and in the same two texts of the Russian
// catalogue, so a change has to touch four strings. The banner ends its own line; this header
// leaves that to the code that writes it.
const Text kReportHeader = "VELMOR 1.00 (22.12.2026) report";
const Text kIntegrityWarning =
    "WARNING: VELMOR.EXE does not match its build (self-check failed).\n";
// This text and the two after it are fragments of one line. The later ones bring their own leading
// space, so they can be appended without a separator.
const Text kWillBeScan = "Will be scan";
const Text kInCurrentDirectory = " in current directory";
const Text kOn = " on";
const Text kCurrentDirInDontScan =
    "WARNING: Current directory at the list \"Don't scan\".\n";
const Text kBatchNotFound = "\aERROR: File \"VELMOR.BAT\" not found.\n";
const Text kAllFilesWarning =
    "\aWARNING: ALL FILES AND DIRS WILL BE DELETED WITHOUT QUERY!\n";
// The eight kSentence pieces carry their own trailing spaces and punctuation. Joined in the order
// they stand here they read "All empty files, directories, will be deleted without query. ", and
// dropping "empty " or one of the nouns still leaves a readable sentence. The last piece ends in a
// space so that kContinue can follow on the same line.
const Text kSentenceAll = "All ";
const Text kSentenceEmpty = "empty ";
const Text kSentenceFiles = "files, ";
const Text kSentenceDirectories = "directories, ";
const Text kSentenceWillBe = "will be ";
const Text kSentenceDeleted = "deleted ";
const Text kSentenceWithout = "without ";
const Text kSentenceQuery = "query. ";
const Text kContinue = "Continue?";

// Exit, break and fatal errors.
const Text kErrorPrefix = "\aERROR: ";
// Holds its own prefix instead of relying on kErrorPrefix, so the message can be printed as it
// stands. No string has to be built, which matters when the heap is what ran out.
const Text kHeapOverflow = "\aERROR: Heap overflow error.";
// The bell character \a sits between the two words, so "INTERNAL " is already out when it sounds.
// It takes no column on the screen but does count in the length of the text.
const Text kInternalError = "INTERNAL \aERROR: ";
const Text kPleaseReport = ". Please report to QV Software";
const Text kSupportPhone = "+7-095-555-0142";
// The console form supplies its own line ends, the first of which leaves whatever line the break
// interrupted. The report form after it has none.
const Text kUserBreakConsole = "\n * User break *\n";
const Text kUserBreakReport = " * User break *";
// \xCD is the double horizontal line of the code page. The space after the escape is needed: a hex
// escape takes in as many hex digits as follow it, so a letter such as A placed right behind it
// would become part of the number.
const Text kAllFound = "\xCD\xCD All found";
const Text kAllFoundTail = " \xCD\xCD";
const Text kBreakEcho = "^C";

// Settings, targets, parser.
const Text kTooManyDrives = "Too many drives.";
const Text kTooManyExtensions = "Too many extentions.";
// Ends with an open quotation mark. The rejected word goes next and kQuoteTail closes the message,
// as in: Invalid extention "ABCD". The filename, parameter and drive-name messages below are built
// for the same tail.
const Text kInvalidExtension = "Invalid extention \"";
const Text kTooManyFilenames = "Too many filenames.";
const Text kInvalidFilename = "Invalid filename \"";
const Text kIllegalParameter = "Illegal parameter \"";
const Text kInvalidDriveName = "Invalid drive name \"";
const Text kQuoteTail = "\".";
const Text kNothingToSearch = "Nothing to search.";

// Help screens.
const std::vector<std::string>& UsageLines() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Commas decide where an entry ends: two literals without a comma between them form one
  // entry, as the long <parms> and default rows do on purpose. An entry that ends in \n adds a
  // line break of its own.
  static const std::vector<std::string> lines = {
      "Usage:  VELMOR [<drive(s)>] [<what_to_delete>] [<parms>[+|-]]\n",
      "<drive(s)>         A: B: C: ... X: Y: Z: - drive name;",
      "                                      *  - all drives;",
      "<what_to_delete>",
      "            extention(s): C TP EXE . ? ?? ??? e.c. (up to 20);",
      "            filename(s) : TYRPYR. COMMAND.COM e.c. (up to 20);",
      "default: BAK/! TMP/! ~?? /! $$$ SWP \n",
      "<parms> /Q /N /L /R /I /W /X /S /F /D /M /Z /E /A /O /U /Y /V /B /J /K "
      "/G /' /\"",
      "  help: /? /H /P",
      "default: /Q- /N- /L+ /R+ /I+ /W+ /X+ /S- /F+ /D+ /M- /Z+ /E- /A- /O- "
      "/U- /Y- /V- /T+ /B+ /J+ /K+ /G- /C- /'- /\"- \n",
      "See /P for more information...\n",
  };
  return lines;
}

const std::vector<std::string>& ParmsLines() {
  // The default row at the end repeats the one in UsageLines flag by flag. Both are plain text, so
  // a changed default has to be entered in the two places by hand.
  static const std::vector<std::string> lines = {
      "Parms:",
      " For extentions (insert after need extention:",
      "  /! - complimentary check for this extention;",
      "  /- - don't remove files whith this extention;\n",
      " Confirm options:",
      "  /N - No all confirm on any delete;",
      "  /C - skip first Confirm;",
      "  /L - confirm on delete empty fiLe;",
      "  /R - confirm on delete empty diRectory;",
      "  /I - confirm on delete specIally defind file;",
      "  /Q - confirm on any delete;\n",
      " Action options:",
      "  /S - Scan only;",
      "  /M - scan Multiple floppies;",
      "  /O - scan current directory Only;",
      "  /U - don't scan sUbdirectories;",
      "  /D - delete empty Directories;",
      "  /F - delete empty Files;",
      "  /E - if found <what_to_delete> then execute \"VELMOR.BAT %1\";",
      "  /' - create report \"VELMOR.REP\" of deleted files;",
      "  /\" - create report \"VELMOR.REP\" of founded and deleted files;\n",
      " Merely options:",
      "  /Z - display file siZe;",
      "  /A - ignore \"ReadOnly\" and \"System\" Attributes;",
      "  /W - Warning on some situations;",
      "  /X - eXtended warning;",
      "  /Y - use <what_to_delete> from \"VELMOR.CFG\" & parms string;",
      "  /G - add to parms strinG default <what_to_delete>;\n",
      " Lists options:",
      "  /B - use \"Don't remove..\" lists;",
      "  /J - use \"Don't scan\" directories list;",
      "  /V - autosaVe \"Don't scan\" and \"Don't remove..\" lists;",
      "  /T - remove unexisTing elements from \"Don't remove..\" and \"Don't "
      "scan\" lists;",
      "  /K - add new elements to \"Don't remove..\" lists;\n",
      " Help options:",
      "  /? - full information;",
      "  /H - common information;",
      "  /P - parms information;\n",
      "Default: /Q- /N- /L+ /R+ /I+ /W+ /X+ /S- /F+ /D+ /M- /Z+ /E- /A- /O- "
      "/U- /Y- /V- /T+ /B+ /J+ /K+ /G- /C- /'- /\"- ",
  };
  return lines;
}
// Counting from 1, the 21st entry of ParmsLines is the /" row, which closes the action options.
// Three of those entries (the 4th, 11th and 21st) end in an extra \n, so at one line per entry
// this part fills 24 rows. Adding or removing a row above that point means changing this number as
// well.
const size_t kParmsPauseAfter = 21;

// Protected lists, configuration.
const Text kInvalidListName = "Invalid file or dir name in \"VELMOR.CFG\".";
const Text kNotEnoughMemory = "Not enough memory.";
// Ends in \r without \n: the cursor goes back to the first column and the next output overwrites
// this text. A shorter line printed over it would leave the rest of it visible.
const Text kReadConfiguration = "Read configuration...\r";
const Text kFirstLineParms =
    "WARNING: Find file \"VELMOR.CFG\". Is first string contain parms?";
const Text kCantReadConfig = "\aERROR: Can't read \"VELMOR.CFG\".";
// The list title goes between this text and kReviewHeaderTail. The titles below already contain
// their quotation marks, so the line reads: New and not founded elements of list "Don't scan":
const Text kReviewHeader = "New and not founded elements of list ";
const Text kReviewHeaderTail = ":";
const Text kReviewNew = "  (New)";
const Text kReviewNotFound = "  (Not found)";
const Text kReviewArrow = " -> ";
// The six pieces from here to kReviewElements, read without a gap, form "save new and remove not
// founded elements?". Leaving out one half together with kReviewAnd gives "save new elements?" or
// "remove not founded elements?". The spaces belong to the pieces, so no separator is added.
const Text kReviewSave = "save ";
const Text kReviewNewWord = "new";
const Text kReviewAnd = " and ";
const Text kReviewRemove = "remove ";
const Text kReviewNotFounded = "not founded";
const Text kReviewElements = " elements?";
const Text kConfigNeedsChange = "WARNING: \"VELMOR.CFG\" need modification.";
const Text kSaveSettings = "Save current settings to \"VELMOR.CFG\" ?";
const Text kCantWriteConfig = "\aERROR: Can't write \"VELMOR.CFG\".";
const Text kTitleDontScan = "\"Don't scan\"";
const Text kTitleDontRemoveFiles = "\"Don't remove files\"";
const Text kTitleDontRemoveDirs = "\"Don't remove dirs\"";

// Drive loop, walker.
const Text kOnDisk = "\xC4\xC4 On disk ";
const Text kFoundColon = ": found:";
const Text kOnDiskTail = " \xC4\xC4";
const Text kScanAnotherDisk = "\n\rScan another disk?";
const Text kCurrentDirectory = "Current directory: ";

namespace {
// Shared by the screen warning and the report line below, so that both use the same wording. It
// ends with the opening quotation mark of the path.
constexpr Text kPathTooLong = "Path too long, not scanned: \"";
// The path is shortened so that the line keeps clear of the 80th column,
// where the screen would wrap it.
constexpr size_t kWarningLineWidth = 79;
}  // namespace

// The head has 38 characters, which leaves 79 - 38 = 41 for the path. The closing quote is
// appended before shortening so that it is counted in those 41. The subtraction is unsigned: a
// head longer than 79 characters would wrap around to a huge width instead of going negative.
std::string PathTooLongWarning(std::string_view dirPath) {
  const std::string head = "WARNING: " + std::string(kPathTooLong);
  return head + ShortenPath(std::string(dirPath) + "\"",
                            kWarningLineWidth - head.size());
}

// The report has no screen edge to respect, so the path goes in at full length and without the
// WARNING prefix.
std::string PathTooLongReport(std::string_view dirPath) {
  return std::string(kPathTooLong) + std::string(dirPath) + "\"";
}

// Uses the same line width as PathTooLongWarning: the head takes 14 characters, leaving 65 for the
// path and its closing quote. Host paths go through ShortenStart rather than the ShortenPath used
// for DOS paths.
std::string HostPathLine(std::string_view hostPath) {
  const std::string head = "  Host path: \"";
  return head + ShortenStart(std::string(hostPath) + "\"",
                             kWarningLineWidth - head.size());
}

// Found-item handler and complementary check.
namespace {
std::string KindWord(bool isDir) { return isDir ? "directory" : "file"; }
// Starts from a one-character string and appends, because operator+ does not generally accept a
// std::string together with a string_view.
std::string Quoted(std::string_view name) {
  std::string quoted(1, '"');
  quoted.append(name);
  return quoted + '"';
}
}  // namespace

// Leaves the quotation mark open, so the path and a closing quote must follow. ItemText(true,
// true) gives: Found empty directory " and ItemText(false, false) gives: Found file "
std::string ItemText(bool isDir, bool empty) {
  return std::string("Found") + (empty ? " empty" : "") + " " + KindWord(isDir) +
         " \"";
}

// Begins with a space so that it can be put straight behind the closing quote of a path. Functions
// below that take sizeText insert it as it is, and an empty string there simply leaves the size
// out.
std::string SizeText(int64_t size) {
  return " (" + FormatCount(size, 0) + " bytes)";
}

// Characters granted to a path on an item line. RemovedConsoleLine uses it too, and there the
// closing quote and the size text are counted within it.
const size_t kItemPathWidth = 55;

// The tail, 8 characters from the closing quote to the colon, is shortened together with the path.
// Of the 55 characters, 47 are therefore left for the directory itself.
std::string SiblingHeader(std::string_view dirPath) {
  return "In directory \"" +
         ShortenPath(std::string(dirPath) + "\" exist:", 55);
}

const Text kSiblingBytes = " bytes  ";

// This function and the five after it return the sentence without a prefix; kWarningPrefix is kept
// apart for them. AttributeWarning and WriteProtectedWarning already contain theirs and must not
// get a second one.
std::string WarnAlone(std::string_view name) {
  return "In the directory exist this files with name " + Quoted(name) +
         " only.";
}
std::string WarnAllDeleted(std::string_view name) {
  return "All files with name " + Quoted(name) + " will be deleted.";
}
// WarnNewer and WarnLarger speak of the item at hand, as the newest or largest of its name.
// WarnSmaller and WarnOlder speak of the other files of that name. Swapping a pair would turn the
// meaning of the warning round.
std::string WarnNewer(std::string_view name) {
  return "Among files of name " + Quoted(name) + " this have newer date.";
}
std::string WarnLarger(std::string_view name) {
  return "Among files of name " + Quoted(name) + " this have lagest size.";
}
std::string WarnSmaller(std::string_view name) {
  return "Among files of name " + Quoted(name) + " some have less size.";
}
std::string WarnOlder(std::string_view name) {
  return "Among files of name " + Quoted(name) + " some have older date.";
}
const Text kWarnChecking = "This files complimentary checking.";
const Text kWarningPrefix = "WARNING: ";

// names is a run of the kAttr texts below, each with its leading space. " ReadOnly" followed by "
// System" gives: WARNING: This file have attribute: ReadOnly System.
std::string AttributeWarning(bool isDir, std::string_view names) {
  return "WARNING: This " + KindWord(isDir) + " have attribute:" +
         std::string(names) + ".";
}

const Text kAttrReadOnly = " ReadOnly";
const Text kAttrHidden = " Hidden";
const Text kAttrSystem = " System";
const Text kSkipped = " Skipped.";
const Text kErase = "Erase? ";

// Gives the item without "Found" and without a quote, for example "empty file". That form fits the
// text parameter of the removal and error lines below.
std::string UnqueriedText(bool isDir, bool empty) {
  return (empty ? "empty " : "") + KindWord(isDir);
}

std::string CapitalisedKind(bool isDir) { return isDir ? "Directory" : "File"; }

// Only the first byte changes, and empty text comes back empty. The cast to uint8_t keeps a byte
// above 0x7F from reaching EditionUpCase as a negative number converted on the way.
std::string CapitaliseFirst(std::string_view text) {
  std::string result(text);
  if (!result.empty())
    result[0] = static_cast<char>(EditionUpCase(static_cast<uint8_t>(result[0])));
  return result;
}

// isDir is unused because "removed" is the same for both kinds. The parameter stays because the
// Russian catalogue needs it, under the same signature, to choose the ending of its participle.
std::string RemovedReportLine(std::string_view text, bool /*isDir*/,
                              std::string_view fullPath,
                              std::string_view sizeText) {
  return std::string(text) + " \"" + std::string(fullPath) + "\"" +
         std::string(sizeText) + " removed.";
}

std::string RemovedConsoleLine(std::string_view text, bool /*isDir*/,
                               std::string_view fullPath,
                               std::string_view sizeText) {
  std::string line(text);
  // With an empty path the size text is dropped as well, leaving just "file removed." Otherwise
  // path, closing quote and size share kItemPathWidth: a size text of 13 characters leaves 55 - 13
  // - 1 = 41 for the path.
  if (!fullPath.empty())
    line += " \"" + ShortenPath(std::string(fullPath) + "\"" +
                                    std::string(sizeText),
                                kItemPathWidth);
  return line + " removed.";
}

// The leading std::string is needed: adding a char to a bare literal would move the pointer
// instead of appending the letter. This console form has the bell, the prefix and its own line
// end; WriteProtectedReport has none of them.
std::string WriteProtectedWarning(char drive) {
  return std::string("\aWARNING: Disk ") + drive +
         ": is write-protected. Scan only.\n";
}

std::string WriteProtectedReport(char drive) {
  return std::string("Disk ") + drive + ": is write-protected. Scan only.";
}

std::string CantRemoveReportLine(std::string_view text, bool /*isDir*/,
                                 std::string_view fullPath,
                                 std::string_view sizeText) {
  return "Error: Can't remove " + std::string(text) + " \"" +
         std::string(fullPath) + "\"" + std::string(sizeText);
}

std::string CantRemoveAfterQuery(bool isDir) {
  return "\aERROR: Can't remove this " + KindWord(isDir) + ".";
}

// The 40 characters cover the path, its closing quote and the size, while the full stop comes on
// top. CantRemoveReportLine gives the same facts with the path uncut.
std::string CantRemoveLine(std::string_view text, bool /*isDir*/,
                           std::string_view fullPath,
                           std::string_view sizeText) {
  return "\aERROR: Can't remove " + std::string(text) + " \"" +
         ShortenPath(std::string(fullPath) + "\"" + std::string(sizeText), 40) +
         ".";
}

// Here the closing quote stays outside the shortened part, so the 30 characters belong to the path
// alone.
std::string BatchError(int code, std::string_view batchPath) {
  return "\aERROR: " + std::to_string(code) + " while executing \"" +
         ShortenPath(batchPath, 30) + "\".";
}

// Console helpers.
bool IsYesKey(uint8_t upcased) { return upcased == 'Y'; }
// Expects a key that has been through EditionUpCase; a small 'n' is not recognised. A key that
// neither this nor IsYesKey accepts is no answer at all.
bool IsNoKey(uint8_t upcased) { return upcased == 'N'; }
const Text kYes = "Yes";
const Text kNo = "No";
// The leading \r returns to the first column, so the reminder is written over the current line
// instead of below it.
const Text kTypeYesOrNo = "\rPlease type \"Y\" or \"N\" : ";
const Text kPressAnyKey = "Press any key to continue...";

// Report and totals.
const Text kWriting = "Writing \"VELMOR";
// kWriting stops inside the quoted file name, so the extension goes between the two, as in:
// Writing "VELMOR.REP"... The \r then lets the next output overwrite the line.
const Text kWritingTail = "\"...\r";
const Text kCantWrite = "Can't write \"VELMOR";
// Padded to line up in pairs: this label and kRemovedLabel have 12 characters each,
// kEmptyDirsLabel and kRemovedDirsLabel 22 each. Changing one wording means padding its partner
// again.
const Text kFilesLabel = " - Files  : ";
const Text kCountSeparator = " -- ";
const Text kBytes = " bytes";
const Text kRemovedLabel = " - Removed: ";
const Text kEmptyDirsLabel = " - Empty directories: ";
const Text kRemovedDirsLabel = " - Removed          : ";

}  // namespace msg
