// The tree walker: the order of handler calls and status lines, the
// cascade of removals, /U, the protected lists, failing listings and the
// path limit.
#include "scan/tree_walker.h"

#include <set>
#include <string>
#include <vector>

#include "base/text_format.h"
#include "config/protected_list.h"
#include "output/line_list.h"
#include "scan_test_support.h"
#include "support/fault_dos.h"
#include "support/test_platform.h"

namespace {

// Runs WalkTree over small trees on a simulated disk and checks which items reach the handler, in
// which order, and which directories are shown. The walk reads the disk through a layer that can
// make listings fail, and writes to a console that logs its status lines. The recording handler
// notes each call and answers from a set of removable items; a yes means the item no longer counts
// for its parent, which is how a directory can become empty during the walk. Tests that walk more
// than once clear the recorded calls in between.
class TreeWalkerTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    UsePlatform(faults, log);
    scantest::ApplyDefaultSwitches(run().settings);
  }

  // A handler that records "DIR|NAME" for a file and "DIR" + " <dir>" for a
  // directory, and "removes" what is in removable (by file name or
  // directory path).
  ItemHandler Recorder() {
    return [this](const std::string& directory, const dos::DirEntry& entry,
                  bool isDirectory) {
      calls.push_back(isDirectory ? directory + " <dir>"
                                  : directory + "|" + entry.name);
      // Files match by bare name, so "X.BAK" answers for that name in every directory, while a
      // directory needs its full path with the closing backslash. Nothing is deleted from the
      // disk, so a second walk meets the same files.
      return removable.count(isDirectory ? directory : entry.name) > 0;
    };
  }

  void Walk(const std::string& start, bool descend = true,
            bool reportEmptyDirs = true) {
    // The mask is appended directly, so start must end in a backslash: "C:\W\" gives "C:\W\*.*".
    WalkTree(run(), start + "*.*", Recorder(), descend, reportEmptyDirs);
  }
  std::vector<std::string> Shown() const {
    return log.StatusTexts("Current directory: ");
  }

  dos::FaultDos faults{disk};
  scantest::LoggingConsole log;
  // What the recording handler saw, and which items it says it removed.
  std::vector<std::string> calls;
  std::set<std::string> removable;
};

using Lines = std::vector<std::string>;

TEST_F(TreeWalkerTest, RemovalsCascadeUpToButNotIncludingTheStart) {
  disk.AddFile("C:\\A\\B\\X.BAK", "x");
  // X.BAK going empties B, B going empties A, and A going empties C:\, which as the start gets no
  // call.
  removable = {"X.BAK", "C:\\A\\B\\", "C:\\A\\"};
  Walk("C:\\");
  EXPECT_EQ(calls,
            (Lines{"C:\\A\\B\\|X.BAK", "C:\\A\\B\\ <dir>", "C:\\A\\ <dir>"}));
  EXPECT_EQ(Shown(),
            (Lines{"Current directory: C:\\", "Current directory: C:\\A\\",
                   "Current directory: C:\\A\\B\\"}));
}

TEST_F(TreeWalkerTest, KeptItemsStopTheCascade) {
  disk.AddFile("C:\\A\\B\\X.BAK", "x");
  disk.AddFile("C:\\K\\L\\KEEP.BAK", "x");
  removable = {"X.BAK"};  // B is handed over but not removed
  Walk("C:\\");
  // B was refused, so it still counts for A and A is not offered. KEEP.BAK was refused as well,
  // which keeps L and K from being offered.
  EXPECT_EQ(calls, (Lines{"C:\\A\\B\\|X.BAK", "C:\\A\\B\\ <dir>",
                          "C:\\K\\L\\|KEEP.BAK"}));
}

TEST_F(TreeWalkerTest, FilesAfterASubdirectoryComeAfterItsTree) {
  disk.AddFile("C:\\D\\A.TXT", "x");
  disk.AddFile("C:\\D\\M\\IN.TXT", "x");
  disk.AddFile("C:\\D\\Z.TXT", "x");
  disk.AddFile("C:\\D\\HID.SYS", "x", dos::kHidden | dos::kSystem);
  disk.AddFile("C:\\D\\LABEL", "", dos::kVolume);
  disk.AddDir("C:\\D\\E");
  Walk("C:\\D\\");
  // The calls follow the names, not the order of the AddFile calls. M is walked as soon as it is
  // met, so IN.TXT comes before Z.TXT; the label gives no call.
  EXPECT_EQ(calls,
            (Lines{"C:\\D\\|A.TXT", "C:\\D\\E\\ <dir>", "C:\\D\\|HID.SYS",
                   "C:\\D\\M\\|IN.TXT", "C:\\D\\|Z.TXT"}));
  EXPECT_EQ(Shown(), (Lines{"Current directory: C:\\D\\",
                            "Current directory: C:\\D\\E\\",
                            "Current directory: C:\\D\\M\\"}));
}

TEST_F(TreeWalkerTest, EmptyStartDirectoryAndVolumeLabelsGiveNoCall) {
  disk.AddFile("C:\\LABEL", "", dos::kVolume);
  disk.AddFile("C:\\V\\LABEL", "", dos::kVolume);
  Walk("C:\\");
  // A volume label does not count: V is empty.
  EXPECT_EQ(calls, (Lines{"C:\\V\\ <dir>"}));
}

TEST_F(TreeWalkerTest, WithoutDescendOnlyTheStartFilesAreHandedOver) {
  disk.AddFile("C:\\W\\A.BAK", "x");
  disk.AddDir("C:\\W\\EMPTY");
  disk.AddFile("C:\\W\\SUB\\B.BAK", "x");
  removable = {"A.BAK"};
  Walk("C:\\W\\", /*descend=*/false);
  // EMPTY is not offered either, although reportEmptyDirs is left at true: without descend,
  // subdirectories get neither a call nor a status line.
  EXPECT_EQ(calls, (Lines{"C:\\W\\|A.BAK"}));
  EXPECT_EQ(Shown(), (Lines{"Current directory: C:\\W\\"}));
}

TEST_F(TreeWalkerTest, EmptyDirectoriesAreNotHandedOverWithoutReportEmptyDirs) {
  disk.AddFile("C:\\A\\X.BAK", "x");
  // The directory is listed as removable so that its absence from calls can only mean the handler
  // was not asked about it.
  removable = {"X.BAK", "C:\\A\\"};
  Walk("C:\\", true, /*reportEmptyDirs=*/false);
  EXPECT_EQ(calls, (Lines{"C:\\A\\|X.BAK"}));
}

TEST_F(TreeWalkerTest, DontScanKeepsDirectoriesUnenteredButCounted) {
  disk.AddFile("C:\\P\\SKIP\\X.BAK", "x");
  disk.AddFile("C:\\P\\Y.BAK", "x");
  AddEntry(run().lists.DontScanCopy, "C:\\P\\SKIP\\", ListState::NotFound, 0);
  removable = {"Y.BAK", "C:\\P\\"};
  Walk("C:\\");
  // SKIP still counts for P, so P is not empty.
  EXPECT_EQ(calls, (Lines{"C:\\P\\|Y.BAK"}));
  EXPECT_EQ(Shown(),
            (Lines{"Current directory: C:\\", "Current directory: C:\\P\\"}));
  // Passing over SKIP still marks its entry as met, although nothing below it was read.
  EXPECT_EQ(run().lists.DontScanCopy.first->state, ListState::Found);
}

TEST_F(TreeWalkerTest, DontScanIsHonouredOnlyWithJ) {
  disk.AddFile("C:\\SKIP\\X.BAK", "x");
  AddEntry(run().lists.DontScanCopy, "C:\\SKIP\\", ListState::NotFound, 0);
  run().settings.useDontScanList = 0;
  removable = {"X.BAK"};
  Walk("C:\\");
  EXPECT_EQ(calls, (Lines{"C:\\SKIP\\|X.BAK", "C:\\SKIP\\ <dir>"}));
  // With the switch off the list is not even searched, so the entry keeps its first state.
  EXPECT_EQ(run().lists.DontScanCopy.first->state, ListState::NotFound);
}

TEST_F(TreeWalkerTest, StartDirectoryInDontScanShowsNothing) {
  disk.AddFile("C:\\S\\X.BAK", "x");
  AddEntry(run().lists.DontScanCopy, "C:\\S\\", ListState::NotFound, 0);
  Walk("C:\\S\\");
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(log.statusLines.empty());
  EXPECT_EQ(log.Transcript(), "");
}

TEST_F(TreeWalkerTest, DontRemoveDirsEntersButNeverHandsOverAsEmpty) {
  disk.AddFile("C:\\KEEP\\X.BAK", "x");
  AddEntry(run().lists.DontRemoveDirsCopy, "C:\\KEEP\\", ListState::NotFound,
           0);
  // KEEP would be removed if it were offered, so the list alone accounts for the missing call.
  removable = {"X.BAK", "C:\\KEEP\\"};
  Walk("C:\\");
  EXPECT_EQ(calls, (Lines{"C:\\KEEP\\|X.BAK"}));
  EXPECT_EQ(run().lists.DontRemoveDirsCopy.first->state, ListState::Found);

  // Without /B the list is not consulted.
  calls.clear();
  // The first walk set this to Found; without the reset the last check could not tell whether the
  // second walk touched it.
  run().lists.DontRemoveDirsCopy.first->state = ListState::NotFound;
  run().settings.useDontRemoveLists = 0;
  Walk("C:\\");
  EXPECT_EQ(calls, (Lines{"C:\\KEEP\\|X.BAK", "C:\\KEEP\\ <dir>"}));
  EXPECT_EQ(run().lists.DontRemoveDirsCopy.first->state, ListState::NotFound);
}

TEST_F(TreeWalkerTest, ListingThatFailsHalfWayKeepsTheDirectory) {
  disk.AddFile("C:\\A\\F1.BAK", "x");
  disk.AddFile("C:\\A\\F2.BAK", "x");
  disk.AddFile("C:\\A\\F3.BAK", "x");
  // ".", "..", F1.BAK, then the drive fails.
  faults.AddRule({.op = dos::FaultOp::FindNext,
                  .code = dos::kDriveNotReady,
                  .path = "C:\\A\\*.*",
                  .after = 2});
  // FindFirst gives ".", two FindNext calls give ".." and F1.BAK, and the third fails. The only
  // file seen is removed, yet A must not be offered, because a broken listing does not prove that
  // nothing else is there.
  removable = {"F1.BAK", "F2.BAK", "F3.BAK", "C:\\A\\"};
  Walk("C:\\");
  EXPECT_EQ(calls, (Lines{"C:\\A\\|F1.BAK"}));
}

TEST_F(TreeWalkerTest, UnreadableDirectoryIsNotHandedOverAsEmpty) {
  struct Case {
    int code;
    bool handedOver;
  };
  // The last two codes mean that nothing matched, so the directory is empty. The other three leave
  // its contents unknown, and it has to be kept.
  for (const Case c :
       {Case{dos::kPathNotFound, false}, Case{dos::kAccessDenied, false},
        Case{dos::kDriveNotReady, false}, Case{dos::kNoMoreFiles, true},
        Case{dos::kFileNotFound, true}}) {
    // Drops the rule of the previous code, so that only the current one can answer for U.
    faults.ClearRules();
    faults.FailAlways(dos::FaultOp::FindFirst, c.code, "C:\\U\\*.*");
    disk.AddDir("C:\\U");
    calls.clear();
    removable = {"C:\\U\\"};
    Walk("C:\\");
    EXPECT_EQ(calls.size(), c.handedOver ? 1u : 0u) << "code " << c.code;
  }
}

// C:\ followed by 32 levels of one-letter directories: 67 characters.
std::string DeepestDirectory() {
  std::string deepest = "C:\\";
  for (int level = 0; level < 32; ++level) deepest += "D\\";
  return deepest;
}

TEST_F(TreeWalkerTest, DeepestTreeWithinThePathLimitCascades) {
  const std::string deepest = DeepestDirectory();
  ASSERT_EQ(deepest.size(), 67u);
  disk.AddFile(deepest + "X.BAK", "x");
  removable = {"X.BAK"};
  Lines expected = {deepest + "|X.BAK"};
  for (size_t length = deepest.size(); length > 3; length -= 2) {
    removable.insert(deepest.substr(0, length));
    expected.push_back(deepest.substr(0, length) + " <dir>");
  }
  Walk("C:\\");
  EXPECT_EQ(calls, expected);
  const Lines shown = Shown();
  // One line for the start and one for each of the 32 levels.
  ASSERT_EQ(shown.size(), 33u);
  EXPECT_EQ(shown.back(), "Current directory: " + ShortenPath(deepest, 50));
}

TEST_F(TreeWalkerTest, DirectoryPastThePathLimitIsCountedButNotEntered) {
  const std::string deepest = DeepestDirectory();
  disk.AddFile(deepest + "X.BAK", "x");
  disk.AddFile(deepest + "TOO\\Y.BAK", "x");  // C:\D\...\D\TOO\ is 71 long
  // Everything is marked removable, so the only thing that can stop the cascade is TOO still
  // counting in its parent.
  removable = {"X.BAK", "Y.BAK", deepest + "TOO\\"};
  for (size_t length = deepest.size(); length > 3; length -= 2)
    removable.insert(deepest.substr(0, length));
  Walk("C:\\");
  // TOO is neither listed nor handed over, and keeps every directory above.
  EXPECT_EQ(calls, (Lines{deepest + "|X.BAK"}));
  EXPECT_EQ(Shown().size(), 33u);
}

std::vector<std::string> ReportTexts(const PendingFile& report) {
  std::vector<std::string> texts;
  // Reads the lines still pending in memory; the nodes stay with the report.
  for (const LineNode* node = report.lines.first; node; node = node->next)
    texts.push_back(node->text);
  return texts;
}

std::string Repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

TEST_F(TreeWalkerTest, DirectoryPastThePathLimitIsNamedOnceOnScreenAndInReport) {
  const std::string deepest = DeepestDirectory();
  const std::string tooDeep = deepest + "TOO\\";
  disk.AddFile(tooDeep + "Y.BAK", "x");
  // A second directory below TOO checks that the warning comes once, for the first directory past
  // the limit, and not again for what lies under it.
  disk.AddFile(tooDeep + "DEEPER\\Z.BAK", "x");
  // 38 characters of text, then the path cut to the last 35 of its 71 and
  // the quote: the line ends in the 79th column.
  const std::string shown = "WARNING: Path too long, not scanned: \"C:\\..." +
                            Repeated("D\\", 15) + "TOO\\\"";
  ASSERT_EQ(shown.size(), 79u);
  // The line end belongs to the logged text: the warning is finished as a line of its own, so the
  // next status line does not replace it.
  const std::string line = shown + "\r\n";
  // The report gets the whole path, uncut and without the "WARNING: " prefix.
  const std::string reported =
      "Path too long, not scanned: \"" + tooDeep + "\"";
  struct Case {
    const char* name;
    bool report, descend, dontScan;
    Lines onScreen, inReport;
  };
  // The last two cases expect silence: without descend the subdirectory is not considered, and a
  // listed directory is passed over before its length matters.
  for (const Case& c : {
           Case{"without the report", false, true, false, {line}, {}},
           Case{"with the report", true, true, false, {line}, {reported}},
           Case{"with /U nothing is entered", true, false, false, {}, {}},
           Case{"in the \"Don't scan\" list", true, true, true, {}, {}},
       }) {
    SCOPED_TRACE(c.name);
    log.statusLines.clear();
    calls.clear();
    // Pending lines and list entries outlive a walk, so without this the next case would find
    // those of the one before.
    FreeLines(run().report.lines);
    FreeList(run().lists.DontScanCopy);
    if (c.dontScan)
      AddEntry(run().lists.DontScanCopy, tooDeep, ListState::NotFound, 0);
    run().settings.reportDeleted = c.report;
    // Starts in the deepest directory that still fits, so TOO is the first thing met and no levels
    // above add status lines.
    WalkTree(run(), deepest + "*.*", Recorder(), c.descend, true);
    EXPECT_EQ(log.StatusTexts("WARNING: "), c.onScreen);
    EXPECT_EQ(ReportTexts(run().report), c.inReport);
    EXPECT_TRUE(calls.empty());  // the start is never handed over
  }
  FreeLines(run().report.lines);
}

}  // namespace
