// The found-item handler through the in-memory DOS: what the user sees,
// what is asked, what is removed, reported, counted and added to the lists.
#include "scan/found_item.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/protected_list.h"
#include "output/line_list.h"
#include "scan/held_removals.h"
#include "scan/totals.h"
#include "scan_test_support.h"
#include "support/fault_dos.h"
#include "support/test_platform.h"

namespace {

using scantest::PackedTime;

// The listing shows these day first, as 01/08/1996 12:30:00 and 15/03/1997 08:05:42. Packed DOS
// times count seconds in steps of two, so a time used here needs even seconds to come back
// unchanged.
constexpr uint32_t kOld = PackedTime(1996, 8, 1, 12, 30, 0);
constexpr uint32_t kNew = PackedTime(1997, 3, 15, 8, 5, 42);
constexpr uint8_t kArc = dos::kArchive;
constexpr uint8_t kRO = dos::kReadOnly | dos::kArchive;

// Pads the columns of the sibling listing in the expected transcripts.
std::string Spaces(size_t n) { return std::string(n, ' '); }

// The run under test talks to the fault wrapper, which sits on the in-memory machine, so its DOS
// calls can be counted or made to fail. Tests prepare and inspect files through fs() directly,
// which keeps their own calls out of those counts. A test sets up files, switches and keys, calls
// Handle, then compares the screen, the file system, the totals and the lists.
class FoundItemTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Fresh();
  }

  // A new machine and screen with the default switches and targets.
  void Fresh() {
    // The order matters: the wrapper is built over the new machine, and NewRun needs both the
    // wrapper and the console. Table-driven tests call Fresh for each case, so they must set
    // switches, files and keys after it.
    dos_ = std::make_unique<dos::MemoryDos>();
    faults_ = std::make_unique<dos::FaultDos>(*dos_);
    console_ = std::make_unique<scantest::LoggingConsole>();
    NewRun(*faults_, *console_);
    // The switches come first because ApplyDefaultTargets is handed the settings.
    scantest::ApplyDefaultSwitches(run().settings);
    scantest::ApplyDefaultTargets(run().console, run().targetSet,
                                  run().settings);
    run().runState.startupDir = "C:\\";
    run().report.path = "C:\\VELMOR\\VELMOR.REP";
    // The report file exists before the handler runs. The batch test for lack of memory reads back
    // from it what a flush has written.
    fs().AddFile(run().report.path);
  }

  dos::MemoryDos& fs() { return *dos_; }
  dos::FaultDos& faults() { return *faults_; }
  scantest::LoggingConsole& screen() { return *console_; }

  // Hands a file (a path) or an empty directory (a path ending in "\") over
  // as the walker would, and makes what it held back, as the walker does
  // before it goes on to anything else.
  bool Handle(const std::string& path) {
    // The handler's answer is not the final one, since a removal may be held back. The held
    // removals are made first, and then EndDirectoryWalk must give 0 for the walk begun here. So
    // true means that the item was taken and that its removal also went through.
    const uint64_t walk = BeginDirectoryWalk(run().held);
    const bool taken = HandleUnsettled(path);
    SettleRemovals(run());
    return taken && EndDirectoryWalk(run().held, walk) == 0;
  }
  // Gives the handler's own answer without making held removals. The path must not be empty, since
  // its last character decides between file and directory.
  bool HandleUnsettled(const std::string& path) {
    const bool isDir = path.back() == '\\';
    const std::string entryPath =
        isDir ? path.substr(0, path.size() - 1) : path;
    // The entry is read from the machine itself, not through the wrapper, so fault rules and call
    // counts do not touch this step.
    const dos::DirEntry entry = scantest::EntryOf(fs(), entryPath);
    // For a directory the handler gets the directory's own path, for a file the path of its
    // parent, both with the closing backslash: "C:\OLD\" stays as it is, while "C:\DOC\X.SWP"
    // gives "C:\DOC\".
    const std::string dir =
        isDir ? path : path.substr(0, path.find_last_of('\\') + 1);
    return HandleFoundItem(run(), dir, entry, isDir);
  }

  std::vector<std::string> ReportLines() {
    std::vector<std::string> lines;
    // Covers just the lines still held in memory; after a flush the list is empty and the text is
    // in the report file.
    for (const LineNode* node = run().report.lines.first; node; node = node->next)
      lines.push_back(node->text);
    return lines;
  }

 private:
  std::unique_ptr<dos::MemoryDos> dos_;
  std::unique_ptr<dos::FaultDos> faults_;
  std::unique_ptr<scantest::LoggingConsole> console_;
};

// The defaults let a case name a path alone: {"C:\X.$$$"} is a file of 5 bytes with the Archive
// attribute and the old date.
struct File {
  std::string path;  // a directory when it ends in "\"
  std::string content = "hello";
  uint8_t attr = kArc;
  uint32_t time = kOld;
};

// One row of the table. The item must be among the files, as the test looks it up before handling
// it. "removed" is checked against the handler's answer, the file system and the totals, and the
// transcript must match in full, line ends included.
struct HandlerCase {
  std::string what;
  std::vector<File> files;
  std::function<void(Settings&, TargetSet&)> switches;
  std::string keys;
  std::string item;
  bool removed;
  std::string transcript;
};

// Stands for the default switches. An empty std::function in its place would throw when the loop
// calls it.
void NoChange(Settings&, TargetSet&) {}

// A declined query: "Erase? " and the blank that the Yes/No query writes
// after its question, then the answer.
const std::string kEraseNo = "Erase?  No";

// The sibling listing lines of FOO.BAK (5 bytes, old) and FOO.PAS.
const std::string kHeader = "In directory \"C:\\\" exist:\n";
// The arrow marks the item being handled. A sibling gets four blanks instead, the same width, so
// that the names and all columns after them line up.
const std::string kFooBak5 = " => FOO.BAK" + Spaces(18) +
                             "5 bytes  01/08/1996 12:30:00" + Spaces(13) +
                             "Arc\n";

TEST_F(FoundItemTest, TranscriptsAndRemovals) {
  const std::vector<HandlerCase> cases = {
      {"$$$ goes without a query",
       {{"C:\\X.$$$"}},
       NoChange,
       "",
       "C:\\X.$$$",
       true,
       "File \"C:\\X.$$$\" (5 bytes) removed.\n"},
      {"SWP goes without a query",
       {{"C:\\DOC\\X.SWP"}},
       NoChange,
       "",
       "C:\\DOC\\X.SWP",
       true,
       "File \"C:\\DOC\\X.SWP\" (5 bytes) removed.\n"},
      {"an empty $$$ goes without a query",
       {{"C:\\E.$$$", ""}},
       NoChange,
       "",
       "C:\\E.$$$",
       true,
       "Empty file \"C:\\E.$$$\" (0 bytes) removed.\n"},
      {"/L: an empty file found through /F is queried",
       {{"C:\\E.TXT", ""}},
       NoChange,
       "y",
       "C:\\E.TXT",
       true,
       "Found empty file \"C:\\E.TXT\" (0 bytes).\nFile removed.\n\n"},
      {"/L off: the empty file goes without a query",
       {{"C:\\E.TXT", ""}},
       [](Settings& settings, TargetSet&) { settings.confirmEmptyFile = 0; },
       "",
       "C:\\E.TXT",
       true,
       "Empty file \"C:\\E.TXT\" (0 bytes) removed.\n"},
      {"/Z off: no sizes",
       {{"C:\\X.$$$"}},
       [](Settings& settings, TargetSet&) { settings.showSize = 0; },
       "",
       "C:\\X.$$$",
       true,
       "File \"C:\\X.$$$\" removed.\n"},
      {"a lone BAK is queried after its warning",
       {{"C:\\FOO.BAK"}},
       NoChange,
       "y",
       "C:\\FOO.BAK",
       true,
       kHeader + kFooBak5 +
           "\nWARNING: In the directory exist this files with name \"FOO\" "
           "only.\nFile removed.\n\n"},
      {"a BAK newer than its source, declined",
       {{"C:\\FOO.BAK", "hello", kArc, kNew}, {"C:\\FOO.PAS", "hello!"}},
       NoChange,
       "n",
       "C:\\FOO.BAK",
       false,
       kHeader + " => FOO.BAK" + Spaces(18) + "5 bytes  15/03/1997 08:05:42" +
           Spaces(13) + "Arc\n" + "    FOO.PAS" + Spaces(18) +
           "6 bytes  01/08/1996 12:30:00" + Spaces(13) + "Arc\n" +
           "Found file \"FOO.BAK\" (5 bytes).\n"
           "WARNING: Among files of name \"FOO\" this have newer date.\n" +
           kEraseNo + "\n\n"},
      {"/X: an older, smaller BAK still warns",
       {{"C:\\FOO.BAK", "hi"}, {"C:\\FOO.PAS", "hello", kArc, kNew}},
       NoChange,
       "y",
       "C:\\FOO.BAK",
       true,
       kHeader + " => FOO.BAK" + Spaces(18) + "2 bytes  01/08/1996 12:30:00" +
           Spaces(13) + "Arc\n" + "    FOO.PAS" + Spaces(18) +
           "5 bytes  15/03/1997 08:05:42" + Spaces(13) + "Arc\n" +
           "Found file \"FOO.BAK\" (2 bytes).\n"
           "WARNING: This files complimentary checking.\n"
           "File removed.\n\n"},
      {"/X off: an older, smaller BAK goes without a query",
       {{"C:\\FOO.BAK", "hi"}, {"C:\\FOO.PAS", "hello", kArc, kNew}},
       [](Settings& settings, TargetSet&) { settings.extendedWarnings = 0; },
       "",
       "C:\\FOO.BAK",
       true,
       "File \"C:\\FOO.BAK\" (2 bytes) removed.\n"},
      {"/W off: a BAK is queried without a check",
       {{"C:\\FOO.BAK"}, {"C:\\FOO.PAS", "hello", kArc, kNew}},
       [](Settings& settings, TargetSet&) {
         // Both switches are cleared by hand because NormaliseSettings is not called here. The
         // expected text then has neither the sibling listing nor a warning, and the item line
         // carries the full path.
         settings.warnings = 0;
         settings.extendedWarnings = 0;
       },
       "y",
       "C:\\FOO.BAK",
       true,
       "Found file \"C:\\FOO.BAK\" (5 bytes).\nFile removed.\n\n"},
      {"/Q: every file is queried",
       {{"C:\\X.$$$"}},
       [](Settings& settings, TargetSet&) { settings.confirmAny = 1; },
       "y",
       "C:\\X.$$$",
       true,
       "Found file \"C:\\X.$$$\" (5 bytes).\nFile removed.\n\n"},
      {"/N: a BAK is still queried",
       {{"C:\\FOO.BAK"}},
       [](Settings& settings, TargetSet&) {
         // A backup keeps its query even under noConfirm, but the screen is that of the /W off
         // case: no sibling listing and no warning.
         settings.noConfirm = 1;
         NormaliseSettings(settings);
       },
       "y",
       "C:\\FOO.BAK",
       true,
       "Found file \"C:\\FOO.BAK\" (5 bytes).\nFile removed.\n\n"},
      {"/N: an empty file goes without a query",
       {{"C:\\E.TXT", ""}},
       [](Settings& settings, TargetSet&) {
         // The same file is queried under the default switches, so here the missing question is
         // the effect of noConfirm.
         settings.noConfirm = 1;
         NormaliseSettings(settings);
       },
       "",
       "C:\\E.TXT",
       true,
       "Empty file \"C:\\E.TXT\" (0 bytes) removed.\n"},
      {"/N: a read-only file is neither queried nor changed",
       {{"C:\\R.$$$", "hello", kRO}},
       [](Settings& settings, TargetSet&) {
         // With the default switches this file would be skipped with a warning. Here the removal
         // is refused with an error, and since no found line was written before it, the error
         // names the file in full.
         settings.noConfirm = 1;
         NormaliseSettings(settings);
       },
       "",
       "C:\\R.$$$",
       false,
       "ERROR: Can't remove file \"C:\\R.$$$\" (5 bytes).\n"},
      {"/R: an empty directory is queried",
       {{"C:\\OLD\\"}},
       NoChange,
       "y",
       "C:\\OLD\\",
       true,
       "Found empty directory \"C:\\OLD\\\".\nDirectory removed.\n\n"},
      {"/R off: an empty directory goes without a query",
       {{"C:\\OLD\\"}},
       [](Settings& settings, TargetSet&) { settings.confirmEmptyDir = 0; },
       "",
       "C:\\OLD\\",
       true,
       "Empty directory \"C:\\OLD\\\" removed.\n"},
      {"/I: a named file is queried",
       {{"C:\\README.TXT"}},
       [](Settings&, TargetSet& targets) {
         // README.TXT matches no default target and would be passed over in silence. Adding it to
         // the names makes it one; the count is used as the index first and raised afterwards.
         targets.names[targets.nameCount++] = "README.TXT";
       },
       "n",
       "C:\\README.TXT",
       false,
       "Found file \"C:\\README.TXT\" (5 bytes).\n" + kEraseNo},
      {"/I off: a named file goes without a query",
       {{"C:\\README.TXT"}},
       [](Settings& settings, TargetSet& targets) {
         targets.names[targets.nameCount++] = "README.TXT";
         // Naming the file makes it a target, and this switch alone decides whether such a target
         // is asked about.
         settings.confirmNamedFile = 0;
       },
       "",
       "C:\\README.TXT",
       true,
       "File \"C:\\README.TXT\" (5 bytes) removed.\n"},
      {"/A off: a read-only file is skipped",
       {{"C:\\R.$$$", "hello", kRO}},
       NoChange,
       "",
       "C:\\R.$$$",
       false,
       "Found file \"C:\\R.$$$\" (5 bytes).\n"
       "WARNING: This file have attribute: ReadOnly. Skipped.\n"},
      {"/A: a read-only file is warned about, queried and removed",
       {{"C:\\R.$$$", "hello", kRO}},
       [](Settings& settings, TargetSet&) { settings.ignoreAttributes = 1; },
       "y",
       "C:\\R.$$$",
       true,
       "Found file \"C:\\R.$$$\" (5 bytes).\n"
       "WARNING: This file have attribute: ReadOnly.\n"
       "File removed.\n\n"},
      {"a hidden file is warned about and removed",
       {{"C:\\H.$$$", "hello", dos::kHidden | kArc}},
       NoChange,
       "",
       "C:\\H.$$$",
       true,
       "Found file \"C:\\H.$$$\" (5 bytes).\n"
       "WARNING: This file have attribute: Hidden.\n"
       "File \"C:\\H.$$$\" (5 bytes) removed.\n"},
      {"all three attribute names, in order",
       {{"C:\\A.$$$", "hello", dos::kReadOnly | dos::kHidden | dos::kSystem}},
       NoChange,
       "",
       "C:\\A.$$$",
       false,
       "Found file \"C:\\A.$$$\" (5 bytes).\n"
       "WARNING: This file have attribute: ReadOnly Hidden System. Skipped.\n"},
      {"/W off: a system file is queried, then can't be removed",
       {{"C:\\S.$$$", "hello", dos::kSystem}},
       [](Settings& settings, TargetSet&) {
         // The Yes does not help, because ignoreAttributes is still off and the attribute blocks
         // the removal. The error says "this file" as the found line above has already named it.
         settings.warnings = 0;
         settings.extendedWarnings = 0;
       },
       "y",
       "C:\\S.$$$",
       false,
       "Found file \"C:\\S.$$$\" (5 bytes).\nERROR: Can't remove this file.\n"},
      {"/S: a file is only listed",
       {{"C:\\X.$$$"}},
       [](Settings& settings, TargetSet&) { settings.scanOnly = 1; },
       "",
       "C:\\X.$$$",
       false,
       "Found file \"C:\\X.$$$\" (5 bytes).\n"},
      {"/S: the sibling listing stays, the item line has the full path",
       {{"C:\\FOO.BAK"}, {"C:\\FOO.PAS", "hello", kArc, kNew}},
       [](Settings& settings, TargetSet&) { settings.scanOnly = 1; },
       "",
       "C:\\FOO.BAK",
       false,
       kHeader + kFooBak5 + "    FOO.PAS" + Spaces(18) +
           "5 bytes  15/03/1997 08:05:42" + Spaces(13) + "Arc\n" +
           "Found file \"C:\\FOO.BAK\" (5 bytes).\n"},
  };
  for (const HandlerCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    for (const File& f : c.files) {
      if (f.path.back() == '\\')
        fs().AddDir(f.path.substr(0, f.path.size() - 1));
      else
        fs().AddFile(f.path, f.content, f.attr, f.time);
    }
    // Switches are set after Fresh, which would otherwise put the defaults back over them.
    c.switches(run().settings, run().targetSet);
    screen().AddKeys(c.keys);
    // A copy, not a pointer, because a removal takes the node away while its attributes and
    // content are still needed for the checks below.
    const dos::MemoryDos::Node before = *fs().Find(c.item);

    EXPECT_EQ(Handle(c.item), c.removed);
    EXPECT_EQ(screen().Transcript(), c.transcript);
    // No key may be left over: together with the transcript this shows that the expected number of
    // questions was asked, no fewer.
    EXPECT_FALSE(screen().KeyPending());
    const dos::MemoryDos::Node* after = fs().Find(c.item);
    if (c.removed) {
      EXPECT_EQ(after, nullptr);
    } else {
      // The pointer is used on the next lines, so a missing item must end the test here rather
      // than crash it.
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(after->attr, before.attr);
      EXPECT_EQ(after->content, before.content);
    }
    const bool isDir = c.item.back() == '\\';
    // An item counts as found whether it is then removed, declined, skipped or just listed. Files
    // and empty directories have separate counters.
    EXPECT_EQ(run().scanTotals.filesFound, isDir ? 0u : 1u);
    EXPECT_EQ(run().scanTotals.emptyDirsFound, isDir ? 1u : 0u);
    EXPECT_EQ(run().scanTotals.filesRemoved + run().scanTotals.emptyDirsRemoved,
              c.removed ? 1u : 0u);
    // Bytes are added for a real removal alone: 5 for a file holding "hello", and 0 when the item
    // stays.
    EXPECT_EQ(run().scanTotals.bytesRemoved,
              c.removed ? before.content.size() : 0u);
  }
}

TEST_F(FoundItemTest, NonTargetsAndProtectedFilesAreSilent) {
  fs().AddFile("C:\\README.TXT", "hello");
  fs().AddFile("C:\\KEEP.$$$", "hello");
  // The entry goes into the copy of the list, the one the handler looks in. It starts as NotFound
  // so that the change to Found below can be seen.
  AddEntry(run().lists.DontRemoveFilesCopy, "C:\\KEEP.$$$", ListState::NotFound,
           1);
  EXPECT_FALSE(Handle("C:\\README.TXT"));
  EXPECT_FALSE(Handle("C:\\KEEP.$$$"));
  EXPECT_EQ(screen().Transcript(), "");
  EXPECT_EQ(run().scanTotals.filesFound, 0u);
  EXPECT_TRUE(fs().Exists("C:\\KEEP.$$$"));
  // A match does two things: it protects the file and marks the entry as still having a file on
  // disk.
  EXPECT_EQ(run().lists.DontRemoveFilesCopy.first->state, ListState::Found);

  // Without /B the list is not consulted.
  run().settings.useDontRemoveLists = 0;
  // The same file now goes without a question, which proves that the list alone had protected it.
  EXPECT_TRUE(Handle("C:\\KEEP.$$$"));
}

TEST_F(FoundItemTest, AttributesGoToArchiveBeforeTheRemoval) {
  fs().AddFile("C:\\H.$$$", "hello", dos::kHidden);
  fs().AddFile("C:\\R.$$$", "hello", dos::kReadOnly | dos::kHidden);
  fs().AddFile("C:\\P.$$$", "hello");
  run().settings.ignoreAttributes = 1;
  run().settings.noConfirm = 1;
  NormaliseSettings(run().settings);
  EXPECT_TRUE(Handle("C:\\H.$$$"));
  EXPECT_TRUE(Handle("C:\\R.$$$"));
  EXPECT_TRUE(Handle("C:\\P.$$$"));
  // Two calls for three files: P.$$$ needs no change and must not cost a call. The counts by path
  // below show that neither of the other files was set twice.
  EXPECT_EQ(faults().CountCalls(dos::FaultOp::SetAttributes), 2);
  EXPECT_EQ(faults().CountCalls(dos::FaultOp::SetAttributes, "C:\\H.$$$"), 1);
  EXPECT_EQ(faults().CountCalls(dos::FaultOp::SetAttributes, "C:\\R.$$$"), 1);

  // The value set is Archive alone: seen when neither the delete nor the
  // giving back of the attributes gets through (the read-only mark is the
  // one that a set changes; the hidden mark of a dot name stays).
  fs().AddFile("C:\\S.$$$", "hello", dos::kReadOnly | dos::kHidden);
  faults().FailAlways(dos::FaultOp::DeleteFile, dos::kAccessDenied);
  // The rule lets the first call through and fails the later ones. So the change before the delete
  // works, the delete is denied, and the attempt to give the attributes back fails too, leaving
  // the changed value to be seen.
  faults().AddRule({.op = dos::FaultOp::SetAttributes,
                    .code = dos::kAccessDenied,
                    .path = "C:\\S.$$$",
                    .after = 1});
  EXPECT_FALSE(Handle("C:\\S.$$$"));
  EXPECT_EQ(fs().Find("C:\\S.$$$")->attr, dos::kHidden);
}

TEST_F(FoundItemTest, SizesAndByteSumsDoNotWrap) {
  // 5 * 2^30 is 5,368,709,120, more than 32 bits can hold; a 32-bit sum would wrap to
  // 1,073,741,824. The 64-bit type of the 5 is needed so that the shift itself does not overflow.
  const int64_t size = int64_t{5} << 30;
  fs().AddSizedFile("C:\\BIG.$$$", size);
  EXPECT_TRUE(Handle("C:\\BIG.$$$"));
  EXPECT_EQ(screen().Transcript(),
            "File \"C:\\BIG.$$$\" (5,368,709,120 bytes) removed.\n");
  EXPECT_EQ(run().scanTotals.bytesFound, size);
  EXPECT_EQ(run().scanTotals.bytesRemoved, size);
}

TEST_F(FoundItemTest, DeclinedItemsBecomeNewListElements) {
  fs().AddFile("C:\\FOO.BAK", "hello");
  fs().AddFile("C:\\DOC\\E.TXT", "");
  fs().AddDir("C:\\OLD");
  // One No for each of the three items, in the order in which they are handled.
  screen().AddKeys("nnn");
  EXPECT_FALSE(Handle("C:\\FOO.BAK"));
  EXPECT_FALSE(Handle("C:\\DOC\\E.TXT"));
  EXPECT_FALSE(Handle("C:\\OLD\\"));

  const ListEntry* file = run().lists.DontRemoveFiles.first;
  ASSERT_NE(file, nullptr);
  // An entry keeps the path in three parts, which must join up to the full path again, with the
  // backslash in the directory part and the dot in one of the others.
  EXPECT_EQ(file->dir + file->name + file->ext, "C:\\FOO.BAK");
  EXPECT_EQ(file->state, ListState::New);
  EXPECT_EQ(file->nonEmpty, 1);
  // Elements stand in the order in which they were declined, so the empty file follows the backup.
  // Its nonEmpty is 0, against 1 for the file of 5 bytes.
  const ListEntry* empty = file->next;
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->dir + empty->name + empty->ext, "C:\\DOC\\E.TXT");
  EXPECT_EQ(empty->nonEmpty, 0);
  const ListEntry* dir = run().lists.DontRemoveDirs.first;
  ASSERT_NE(dir, nullptr);
  // A directory is stored whole in the directory part, closing backslash included, with the name
  // and extension left empty.
  EXPECT_EQ(dir->dir, "C:\\OLD\\");
  EXPECT_EQ(dir->name + dir->ext, "");
  EXPECT_EQ(dir->state, ListState::New);
  EXPECT_EQ(run().lists.DontRemoveFilesCopy.first,
            nullptr);  // the main lists only
}

TEST_F(FoundItemTest, DeclinedItemsAreNotAddedWithoutKAndB) {
  // Each round turns off one switch and leaves the other at its default, so either one alone is
  // enough to keep declined items out of the lists.
  for (auto off : {&Settings::addNewElements, &Settings::useDontRemoveLists}) {
    Fresh();
    run().settings.*off = 0;
    fs().AddFile("C:\\E.TXT", "");
    fs().AddDir("C:\\OLD");
    screen().AddKeys("nn");
    EXPECT_FALSE(Handle("C:\\E.TXT"));
    EXPECT_FALSE(Handle("C:\\OLD\\"));
    EXPECT_EQ(run().lists.DontRemoveFiles.first, nullptr);
    EXPECT_EQ(run().lists.DontRemoveDirs.first, nullptr);
  }
}

// Where the DOS path hides the host path, the host path stands on a line of
// its own between the item (and its warnings) and the question, cut at its
// start to fit and with control bytes as "?"; an item that is not asked
// about keeps the DOS screen alone.
TEST_F(FoundItemTest, TheHostPathStandsBeforeTheQuestionOnly) {
  // The path has 90 characters: 9, then 70, then 11. Shown are "..." and the last 61, which with
  // 14 columns for the lead-in and its opening quote and 1 for the closing quote make a line of 79
  // columns.
  const std::string longHost = "projects/" + std::string(70, 'x') + "/notes.bak~";
  struct Case {
    std::string what, item, host;
    bool scanOnly;
    std::string transcript;
  } cases[] = {
      {"an empty directory asked about", "C:\\OLDL~77L\\", "Old Logs", false,
       "Found empty directory \"C:\\OLDL~77L\\\".\n"
       "  Host path: \"Old Logs\"\n"
       "Erase?  No"},
      {"a lone backup, after its warning", "C:\\DOC\\E__2~XGA.BAK",
       "doc/e\x1b[2J.bak", false,
       "WARNING: In the directory exist this files with name \"E__2~XGA\" only.\n"
       "  Host path: \"doc/e?[2J.bak\"\n"
       "Erase?  No\n\n"},
      {"a long host path", "C:\\DOC\\NOTE~NPY.BA_", longHost, false,
       "Found empty file \"C:\\DOC\\NOTE~NPY.BA_\" (0 bytes).\n"
       "  Host path: \"..." + longHost.substr(longHost.size() - 61) + "\"\n"
       "Erase?  No"},
      {"no question", "C:\\X~1.$$$", "x 1.$$$", false,
       "File \"C:\\X~1.$$$\" (5 bytes) removed.\n"},
      {"scan only", "C:\\OLDL~77L\\", "Old Logs", true,
       "Found empty directory \"C:\\OLDL~77L\\\".\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    if (c.item.back() == '\\')
      fs().AddDir(c.item.substr(0, c.item.size() - 1));
    else
      fs().AddFile(c.item, c.item.find(".BA_") == std::string::npos ? "hello" : "");
    // The host path is attached to the entry's path without the closing backslash, the same form
    // in which the directory was added.
    fs().SetHostPath(c.item.back() == '\\' ? c.item.substr(0, c.item.size() - 1)
                                            : c.item,
                     c.host);
    run().settings.scanOnly = c.scanOnly;
    // The key is given in every case, including those that ask nothing, where it simply stays
    // unread.
    screen().AddKeys("n");
    Handle(c.item);
    const std::string shown = screen().Transcript();
    // Just the end of the screen is compared, since the lone backup has its sibling listing above.
    // Taking the smaller size keeps the subtraction from going below zero when the screen is
    // shorter than expected.
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), c.transcript.size())),
              c.transcript);
  }
}

// The No that the end of the input gives is nobody's decision.
TEST_F(FoundItemTest, ANoOfTheEndOfTheInputAddsNothing) {
  fs().AddFile("C:\\FOO.BAK", "hello");
  fs().AddDir("C:\\OLD");
  // With no input left, the query answers No by itself. Both items stay as after a typed No, but
  // unlike there neither may enter the lists, or later runs would treat them as protected.
  screen().EndInput();
  EXPECT_FALSE(Handle("C:\\FOO.BAK"));
  EXPECT_FALSE(Handle("C:\\OLD\\"));
  EXPECT_TRUE(fs().Exists("C:\\FOO.BAK"));
  EXPECT_TRUE(fs().Exists("C:\\OLD"));
  EXPECT_EQ(run().lists.DontRemoveFiles.first, nullptr);
  EXPECT_EQ(run().lists.DontRemoveDirs.first, nullptr);
}

TEST_F(FoundItemTest, AFullPathLineIsFollowedByAnEmptyLineBeforeAWarning) {
  fs().AddFile("C:\\X.$$$", "hello");
  fs().AddFile("C:\\FOO.BAK", "hello", kArc, kNew);
  fs().AddFile("C:\\FOO.PAS", "hello");
  fs().AddFile("C:\\Y.$$$", "hello");
  // Without the extended warnings the newer backup is shown by its full path and not with a
  // sibling listing, which is the layout this test needs.
  run().settings.extendedWarnings = 0;
  screen().AddKeys("n");
  EXPECT_TRUE(Handle("C:\\X.$$$"));
  EXPECT_FALSE(Handle("C:\\FOO.BAK"));
  // The blank line is owed by a full-path line and written only when a warning block follows. The
  // declined query closes with its own empty line, so none is added before this item.
  EXPECT_TRUE(Handle("C:\\Y.$$$"));
  EXPECT_EQ(screen().Transcript(),
            "File \"C:\\X.$$$\" (5 bytes) removed.\n"
            "\n"
            "Found file \"C:\\FOO.BAK\" (5 bytes).\n"
            "WARNING: Among files of name \"FOO\" this have newer date.\n" +
                kEraseNo +
                "\n\n"
                "File \"C:\\Y.$$$\" (5 bytes) removed.\n");
  // The last line was a full-path removal, so the blank line is still owed and not yet on the
  // screen.
  EXPECT_TRUE(run().separatorPending);
}

TEST_F(FoundItemTest, AFullPathLineIsFollowedByAnEmptyLineBeforeAListing) {
  fs().AddFile("C:\\X.$$$", "hello");
  fs().AddFile("C:\\FOO.BAK", "hello", kArc, kOld);
  screen().AddKeys("n");
  EXPECT_TRUE(Handle("C:\\X.$$$"));
  EXPECT_FALSE(Handle("C:\\FOO.BAK"));
  EXPECT_EQ(screen().Transcript(),
            "File \"C:\\X.$$$\" (5 bytes) removed.\n\n" + kHeader + kFooBak5 +
                "\nWARNING: In the directory exist this files with name "
                "\"FOO\" only.\n" +
                kEraseNo + "\n\n");
  // The declined query ended with an empty line of its own, so nothing is owed to the next item.
  EXPECT_FALSE(run().separatorPending);
}

TEST_F(FoundItemTest, ReportLines) {
  struct Case {
    std::string what;
    bool found;  // /"
    File file;
    std::string keys;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"/\" : the found line becomes the removal line",
       true,
       {"C:\\X.$$$"},
       "",
       {"File \"C:\\X.$$$\" (5 bytes) removed."}},
      {"/' alone: only the removal line",
       false,
       {"C:\\X.$$$"},
       "",
       {"File \"C:\\X.$$$\" (5 bytes) removed."}},
      {"/\" : a queried removal",
       true,
       {"C:\\E.TXT", ""},
       "y",
       {"File \"C:\\E.TXT\" (0 bytes) removed."}},
      {"/\" : a declined item keeps its found line",
       true,
       {"C:\\E.TXT", ""},
       "n",
       {"Found empty file \"C:\\E.TXT\" (0 bytes)."}},
      {"/' alone: a declined item leaves nothing",
       false,
       {"C:\\E.TXT", ""},
       "n",
       {}},
      {"/\" : a skipped item keeps its found line",
       true,
       {"C:\\R.$$$", "hello", kRO},
       "",
       {"Found file \"C:\\R.$$$\" (5 bytes)."}},
      {"/\" : a failure replaces the found line",
       true,
       {"C:\\R.$$$", "hello", kRO},
       "y",
       {"Error: Can't remove file \"C:\\R.$$$\" (5 bytes)"}},
      {"/' alone: the failure line",
       false,
       {"C:\\R.$$$", "hello", kRO},
       "y",
       {"Error: Can't remove file \"C:\\R.$$$\" (5 bytes)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // Removal lines are on in all cases; reportFound alone decides whether a found line is written
    // as well, to be kept, or replaced by the outcome.
    run().settings.reportDeleted = 1;
    run().settings.reportFound = c.found;
    // A read-only file with warnings on would be skipped before any question. The cases that
    // supply a key want the question and the failed removal after it, so warnings are turned off
    // for them.
    if (c.file.attr & dos::kReadOnly && !c.keys.empty())
      run().settings.warnings = 0;
    fs().AddFile(c.file.path, c.file.content, c.file.attr, c.file.time);
    screen().AddKeys(c.keys);
    Handle(c.file.path);
    EXPECT_EQ(ReportLines(), c.lines);
  }
}

TEST_F(FoundItemTest, WriteProtectedDiskTurnsTheRestIntoScanOnly) {
  fs().MapDrive('A', /*readOnly=*/true);
  fs().AddFile("A:\\X.$$$", "hello");
  fs().AddFile("A:\\Y.$$$", "hello");
  run().settings.reportDeleted = 1;
  // The blank answers the pause after the write-protect warning.
  screen().AddKeys(" ");
  EXPECT_FALSE(Handle("A:\\X.$$$"));
  // The switch to listing is kept in the run state, and the user's own setting stays as it was.
  EXPECT_TRUE(run().runState.listOnly);
  EXPECT_EQ(run().settings.scanOnly, 0);
  // The second file is listed without another attempt, so neither the warning nor the pause comes
  // again.
  EXPECT_FALSE(Handle("A:\\Y.$$$"));
  EXPECT_EQ(screen().Transcript(),
            "Found file \"A:\\X.$$$\" (5 bytes).\n"
            "\n"
            "WARNING: Disk A: is write-protected. Scan only.\n"
            "\n"
            "Found file \"A:\\Y.$$$\" (5 bytes).\n");
  EXPECT_EQ(screen().linesAtKeyRead.size(), 1u);  // the pause
  // The report gets the warning once and no found lines, since reportDeleted is the only report
  // switch this test turns on.
  EXPECT_EQ(ReportLines(),
            std::vector<std::string>{"Disk A: is write-protected. Scan only."});
  EXPECT_TRUE(fs().Exists("A:\\X.$$$"));
  EXPECT_TRUE(fs().Exists("A:\\Y.$$$"));
  EXPECT_EQ(run().scanTotals.filesFound, 2u);
  EXPECT_EQ(run().scanTotals.filesRemoved, 0u);
}

TEST_F(FoundItemTest, WriteProtectedDiskStopsAProtectedRemovalToo) {
  fs().MapDrive('A', /*readOnly=*/true);
  fs().AddFile("A:\\R.$$$", "hello", kRO);
  fs().AddDir("A:\\OLD");
  run().settings.ignoreAttributes = 1;
  run().settings.confirmEmptyDir = 0;
  // The "y" answers the question about the read-only file, and the blank ends the pause after the
  // warning.
  screen().AddKeys("y ");
  EXPECT_FALSE(Handle("A:\\R.$$$"));  // the attribute change fails first
  EXPECT_TRUE(run().runState.listOnly);
  EXPECT_EQ(fs().Find("A:\\R.$$$")->attr, kRO);
  // Set back by hand, or the directory would just be listed and its removal never tried.
  run().runState.listOnly = false;
  screen().AddKeys(" ");
  EXPECT_FALSE(Handle("A:\\OLD\\"));  // and so does the directory removal
  EXPECT_TRUE(run().runState.listOnly);
  EXPECT_TRUE(fs().Exists("A:\\OLD"));
}

TEST_F(FoundItemTest, RemovingTheStartupDirectoryMovesOutOfItFirst) {
  fs().AddDir("C:\\WORK\\OLD");
  // The directory is both the current one and the one to return to at the end, so both have to
  // move when it goes.
  fs().SetCurrentDirectory("C:\\WORK\\OLD");
  run().runState.startupDir = "C:\\WORK\\OLD";
  run().settings.confirmEmptyDir = 0;
  EXPECT_TRUE(Handle("C:\\WORK\\OLD\\"));
  // Both now name the parent. DOS does not remove a current directory, so the move has to come
  // before the removal.
  EXPECT_EQ(run().runState.startupDir, "C:\\WORK");
  EXPECT_EQ(fs().GetCurrentDirectory(0), "C:\\WORK");
  EXPECT_FALSE(fs().Exists("C:\\WORK\\OLD"));
}

TEST_F(FoundItemTest, AFailedDeleteGivesTheAttributesBack) {
  struct Case {
    int code;
    std::string keys;
    std::string message;
  };
  // A plain denial prints an error and goes on, while a write-protected disk also pauses, which is
  // why just the second case has a key.
  for (const Case& c :
       {Case{dos::kAccessDenied, "",
             "ERROR: Can't remove file \"C:\\R.$$$\" (5 bytes).\n"},
        Case{dos::kWriteProtected, " ",
             "\nWARNING: Disk C: is write-protected. Scan only.\n\n"}}) {
    Fresh();
    const uint8_t attr = dos::kReadOnly | dos::kHidden | dos::kArchive;
    fs().AddFile("C:\\R.$$$", "hello", attr);
    // The fault hits the delete alone. Attribute changes still work, so the handler is able to
    // undo the one it made before the delete.
    faults().FailAlways(dos::FaultOp::DeleteFile, c.code, "C:\\R.$$$");
    run().settings.ignoreAttributes = 1;
    run().settings.warnings = 0;
    run().settings.noConfirm = 1;
    screen().AddKeys(c.keys);
    EXPECT_FALSE(Handle("C:\\R.$$$"));
    // All three attributes must be back, not just the read-only one that stood in the way.
    EXPECT_EQ(fs().Find("C:\\R.$$$")->attr, attr);
    EXPECT_EQ(fs().Content("C:\\R.$$$"), "hello");
    const std::string transcript = screen().Transcript();
    EXPECT_EQ(transcript.substr(transcript.size() - c.message.size()),
              c.message);
  }
}

TEST_F(FoundItemTest, AStartupDirectoryThatStaysIsStillTheCurrentOne) {
  fs().MapDrive('A', /*readOnly=*/true);
  fs().AddDir("A:\\WORK\\OLD");
  fs().SetCurrentDirectory("A:\\WORK\\OLD");
  run().runState.startupDir = "A:\\WORK\\OLD";
  run().settings.confirmEmptyDir = 0;
  screen().AddKeys(" ");
  // The counterpart of the test that removes the start-up directory: here the removal fails on the
  // write-protected disk, so leaving the directory must have no lasting effect on either path.
  EXPECT_FALSE(Handle("A:\\WORK\\OLD\\"));
  EXPECT_EQ(run().runState.startupDir, "A:\\WORK\\OLD");
  EXPECT_EQ(fs().GetCurrentDirectory(0), "A:\\WORK\\OLD");
  EXPECT_TRUE(fs().Exists("A:\\WORK\\OLD"));
}

// Adds the batch switches to the fixture. Batch is kept apart from SetUp because a test that calls
// Fresh in a loop loses those settings and has to call it again.
class BatchTest : public FoundItemTest {
 protected:
  void SetUp() override {
    FoundItemTest::SetUp();
    Batch();
  }
  void Batch() {
    // Finds are passed to the batch file instead of being removed, so the run is also a listing
    // one. The batch path is set directly, which leaves the search for the file out of these
    // tests.
    run().settings.runBatch = 1;
    run().settings.scanOnly = 1;
    NormaliseSettings(run().settings);
    run().runState.batchPath = "C:\\BAT\\VELMOR.BAT";
    // The batch file is not started itself: the command interpreter named here is, with "/C", the
    // batch file and the item as its tail.
    fs().SetEnv("COMSPEC", "C:\\COMMAND.COM");
  }
  std::vector<std::string> Tails() {
    std::vector<std::string> tails;
    for (const auto& call : fs().ExecCalls()) {
      // Checked for each call, so a test that compares the tails has the program checked as well.
      EXPECT_EQ(call.program, "C:\\COMMAND.COM");
      tails.push_back(call.tail);
    }
    return tails;
  }
};

TEST_F(BatchTest, EveryFindGoesToTheBatchFileExceptProtectedOnes) {
  fs().AddFile("C:\\X.$$$", "hello");
  fs().AddFile("C:\\R.$$$", "hello", kRO);
  fs().AddDir("C:\\OLD");
  // False although the item was handed over: the answer tells of a removal by the handler, and the
  // batch file does that work.
  EXPECT_FALSE(Handle("C:\\X.$$$"));
  EXPECT_FALSE(Handle("C:\\R.$$$"));
  EXPECT_FALSE(Handle("C:\\OLD\\"));
  // Two calls for three items. The read-only file is skipped as in a removing run, and the
  // directory keeps its closing backslash.
  EXPECT_EQ(Tails(),
            (std::vector<std::string>{"/C C:\\BAT\\VELMOR.BAT C:\\X.$$$",
                                      "/C C:\\BAT\\VELMOR.BAT C:\\OLD\\"}));
  EXPECT_TRUE(fs().Exists("C:\\X.$$$"));
  EXPECT_TRUE(fs().Exists("C:\\OLD"));

  // Once attributes are ignored, the same read-only file is passed on too.
  run().settings.ignoreAttributes = 1;
  EXPECT_FALSE(Handle("C:\\R.$$$"));
  EXPECT_EQ(Tails().back(), "/C C:\\BAT\\VELMOR.BAT C:\\R.$$$");
}

TEST_F(BatchTest, NoMemoryFlushesTheReportAndTriesOnceMore) {
  fs().AddFile("C:\\X.$$$", "hello");
  run().settings.reportFound = 1;
  run().settings.reportDeleted = 1;
  // The results are used in turn: the first start fails for lack of memory and the second
  // succeeds.
  fs().SetExecResults({dos::kNotEnoughMemory, dos::kOk});
  EXPECT_FALSE(Handle("C:\\X.$$$"));
  EXPECT_EQ(Tails().size(), 2u);
  // The lines were written out and released between the two attempts, which is what gives the
  // second one more memory. In the file they end with a carriage return and a line feed.
  EXPECT_EQ(run().report.lines.first, nullptr);
  EXPECT_EQ(fs().Content(run().report.path),
            "Found file \"C:\\X.$$$\" (5 bytes).\r\n");
  // A start that works at the second attempt leaves no trace on the screen.
  EXPECT_EQ(screen().Transcript(), "Found file \"C:\\X.$$$\" (5 bytes).\n");
}

TEST_F(BatchTest, AFailedStartShowsItsCodeAndPauses) {
  struct Case {
    std::vector<int> results;
    size_t calls;
    std::string error;
  };
  // Lack of memory is the one failure here that is tried again, hence two calls. The single result
  // serves both, so the second attempt fails with 8 as well. A missing file gives up after one
  // call.
  for (const Case& c :
       {Case{{dos::kNotEnoughMemory}, 2, "ERROR: 8 while executing "},
        Case{{dos::kFileNotFound}, 1, "ERROR: 2 while executing "}}) {
    Fresh();
    Batch();
    fs().AddFile("C:\\X.$$$", "hello");
    fs().SetExecResults(c.results);
    screen().AddKeys(" ");
    EXPECT_FALSE(Handle("C:\\X.$$$"));
    EXPECT_EQ(Tails().size(), c.calls);
    EXPECT_EQ(screen().Transcript(), "Found file \"C:\\X.$$$\" (5 bytes).\n" +
                                         c.error +
                                         "\"C:\\BAT\\VELMOR.BAT\".\n");
    // The blank has been read, which shows that the error did wait for a key.
    EXPECT_FALSE(screen().KeyPending());
  }
}

}  // namespace
