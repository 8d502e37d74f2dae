// The scan of one drive: the walk with the handler and the disk copies of
// the lists, and /M with one floppy after another and each disk's totals.
#include "scan/disk_scan.h"

#include <memory>
#include <string>
#include <vector>

#include "config/protected_list.h"
#include "messages/messages.h"
#include "scan/totals.h"
#include "scan_test_support.h"
#include "support/test_platform.h"

namespace {

// Each test fills the in-memory disk, picks a drive with ChooseDrive and calls ScanDisk, then
// checks the screen text, the files left, the totals and the list states. The logging screen
// replaces the base fixture's console, and its beforeKey hook lets a test change the disk while
// the scan waits for a key.
class DiskScanTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    UsePlatform(disk, screen);
    scantest::ApplyDefaultSwitches(run().settings);
    scantest::ApplyDefaultTargets(run().console, run().targetSet,
                                  run().settings);
    run().runState.startupDir = "C:\\";
  }

  // The scan gets one drive and its root as the starting point. A test that wants a deeper start
  // overwrites startDir after this call, or it would be set back to the root.
  void ChooseDrive(char letter) {
    run().targetSet.drives[0] = letter;
    run().targetSet.driveCount = 1;
    run().runState.driveIndex = 0;
    run().runState.startDir = std::string{letter, ':', '\\'};
  }

  // The element of a list with that path.
  static const ListEntry* Element(const ProtectedList& list,
                                  const std::string& path) {
    // A directory entry holds its whole path in dir, with the closing backslash, so it is looked
    // up in that form. Tests use the result without a null check, so the path has to be in the
    // list.
    for (const ListEntry* e = list.first; e; e = e->next)
      if (e->dir + e->name + e->ext == path) return e;
    return nullptr;
  }

  scantest::LoggingConsole screen;
};

std::string Title(char letter) {
  return std::string(msg::kOnDisk) + letter + std::string(msg::kFoundColon) +
         std::string(msg::kOnDiskTail);
}

// Each of lines stands as a whole line of the transcript, in this order.
void ExpectLinesInOrder(const std::string& transcript,
                        const std::vector<std::string>& lines) {
  // The newline put in front lets the first line match like the others. The search resumes at the
  // newline that ends a match, because it also opens the next line: in "\na\nb\n" the line a
  // matches at 0 and the search for b starts at 2.
  size_t from = 0;
  for (const std::string& line : lines) {
    const size_t at = ("\n" + transcript).find("\n" + line + "\n", from);
    ASSERT_NE(at, std::string::npos)
        << "missing, or out of order: " << line << "\nin:\n"
        << transcript;
    from = at + line.size() + 1;
  }
}

TEST_F(DiskScanTest, FloppiesOneAfterAnotherWithTheirOwnTotals) {
  disk.MapDrive('A');
  disk.AddFile("A:\\X.$$$", "hello");
  // Both entries start as Found, so GONE ending as NotFound shows that the scan works the state
  // out anew instead of keeping the old one.
  AddEntry(run().lists.DontRemoveFiles, "A:\\KEEP.$$$", ListState::Found, 1);
  AddEntry(run().lists.DontRemoveFiles, "A:\\GONE.$$$", ListState::Found, 1);
  ChooseDrive('A');
  run().settings.multipleFloppies = 1;
  // The hook runs before both key reads, and the flag keeps the second read from putting the files
  // in again. By the first read X.$$$ is already gone, so the second pass meets KEEP, Y and Z.
  bool changed = false;
  screen.beforeKey = [&] {  // the user puts the second disk in
    if (changed) return;
    changed = true;
    disk.AddFile("A:\\KEEP.$$$", "hello");
    disk.AddFile("A:\\Y.$$$", "hello");
    disk.AddFile("A:\\Z.$$$", "hello");
  };
  screen.AddKeys("yn");

  ScanDisk(run());

  EXPECT_EQ(screen.Transcript(),
            "File \"A:\\X.$$$\" (5 bytes) removed.\n"
            "\n" +
                Title('A') +
                "\n\n\n"
                " - Files  : 1 -- 5 bytes\n"
                " - Removed: 1 -- 5 bytes\n"
                "\n"
                " - Empty directories: 0\n"
                " - Removed          : 0\n"
                "\n"
                "\n"
                "Scan another disk? Yes\n"
                "\n"
                "File \"A:\\Y.$$$\" (5 bytes) removed.\n"
                "File \"A:\\Z.$$$\" (5 bytes) removed.\n"
                "\n" +
                Title('A') +
                "\n\n\n"
                " - Files  : 2 -- 10 bytes\n"
                " - Removed: 2 -- 10 bytes\n"
                "\n"
                " - Empty directories: 0\n"
                " - Removed          : 0\n"
                "\n"
                "\n"
                "Scan another disk? No\n");
  // The printed totals start again with each disk, 1 file and then 2, but the run's own totals add
  // up to 3 files and 15 bytes.
  EXPECT_EQ(run().scanTotals.filesFound, 3u);
  EXPECT_EQ(run().scanTotals.bytesRemoved, 15);
  // Found on the second disk counts as found; the copies are gone.
  EXPECT_EQ(Element(run().lists.DontRemoveFiles, "A:\\KEEP.$$$")->state,
            ListState::Found);
  EXPECT_EQ(Element(run().lists.DontRemoveFiles, "A:\\GONE.$$$")->state,
            ListState::NotFound);
  EXPECT_EQ(run().lists.DontRemoveFilesCopy.first, nullptr);
  EXPECT_TRUE(disk.Exists("A:\\KEEP.$$$"));
}

TEST_F(DiskScanTest, MultipleFloppiesOnlyOnAOrB) {
  disk.AddFile("C:\\X.$$$", "hello");
  ChooseDrive('C');
  run().settings.multipleFloppies = 1;
  // No key is queued, so the scan has to finish without asking for another disk although the
  // switch is on.
  EXPECT_EQ(RunToEnd([this] { ScanDisk(run()); }),
            -1);  // no question: no key is read
  EXPECT_EQ(screen.Transcript(), "File \"C:\\X.$$$\" (5 bytes) removed.\n");
}

TEST_F(DiskScanTest, WriteProtectedFloppyIsScannedOnlyAndTheNextIsNot) {
  disk.MapDrive('B', /*readOnly=*/true);
  disk.AddFile("B:\\X.$$$", "hello");
  ChooseDrive('B');
  run().settings.multipleFloppies = 1;
  int keys = 0;
  screen.beforeKey = [&] {
    // The first key read is the pause after the warning and the second is the answer to the
    // question about another disk. Swapping there makes the second pass run on a writable disk and
    // remove the same file.
    if (++keys == 2) disk.MapDrive('B', /*readOnly=*/false);  // a new disk
  };
  screen.AddKeys(" yn");  // the pause, then Yes and No

  ScanDisk(run());

  ExpectLinesInOrder(
      screen.Transcript(),
      {"WARNING: Disk B: is write-protected. Scan only.", Title('B'),
       " - Files  : 1 -- 5 bytes", " - Removed: 0 -- 0 bytes",
       "Scan another disk? Yes", "File \"B:\\X.$$$\" (5 bytes) removed.",
       Title('B'), " - Files  : 1 -- 5 bytes", " - Removed: 1 -- 5 bytes",
       "Scan another disk? No"});
  // The forced scan-only must not stick, or the second disk would just be listed as well.
  EXPECT_EQ(run().settings.scanOnly, 0);
  EXPECT_FALSE(run().runState.listOnly);
  EXPECT_FALSE(disk.Exists("B:\\X.$$$"));
}

TEST_F(DiskScanTest, ScanOnlyIsPutBackAfterAWriteProtectedDrive) {
  // This drive is no floppy, so the one queued key serves the pause after the warning.
  disk.MapDrive('D', /*readOnly=*/true);
  disk.AddFile("D:\\X.$$$", "hello");
  ChooseDrive('D');
  screen.AddKeys(" ");
  ScanDisk(run());
  EXPECT_EQ(run().settings.scanOnly, 0);
  EXPECT_FALSE(run().runState.listOnly);
  EXPECT_TRUE(disk.Exists("D:\\X.$$$"));
}

TEST_F(DiskScanTest, TheWalkFollowsUDAndTheDiskCopies) {
  disk.AddFile("C:\\W\\X.$$$", "hello");
  disk.AddFile("C:\\W\\SUB\\Y.$$$", "hello");
  disk.AddDir("C:\\W\\EMPTY");
  disk.AddFile("C:\\W\\SKIP\\Z.$$$", "hello");
  // SKIP lies below the start directory and ELSE beside it. The walk marks the first as it passes
  // it by and never gets to the second, whose state stays as it was.
  AddEntry(run().lists.DontScan, "C:\\W\\SKIP\\", ListState::NotFound, 0);
  AddEntry(run().lists.DontScan, "C:\\ELSE\\", ListState::NotFound, 0);
  ChooseDrive('C');
  // This comes after ChooseDrive, which sets the start to the root.
  run().runState.startDir = "C:\\W\\";
  run().settings.deleteEmptyDirs = 0;
  ScanDisk(run());
  EXPECT_FALSE(disk.Exists("C:\\W\\X.$$$"));
  EXPECT_FALSE(disk.Exists("C:\\W\\SUB\\Y.$$$"));
  EXPECT_TRUE(disk.Exists("C:\\W\\EMPTY"));        // /D off
  EXPECT_TRUE(disk.Exists("C:\\W\\SKIP\\Z.$$$"));  // not scanned
  EXPECT_EQ(Element(run().lists.DontScan, "C:\\W\\SKIP\\")->state,
            ListState::Found);
  EXPECT_EQ(Element(run().lists.DontScan, "C:\\ELSE\\")->state,
            ListState::NotFound);  // out of scope
  EXPECT_EQ(run().lists.DontScanCopy.first, nullptr);

  // The files come back and the same run scans again, now with subdirectories off, so Y.$$$ must
  // survive what removed it in the first pass.
  disk.AddFile("C:\\W\\X.$$$", "hello");
  disk.AddFile("C:\\W\\SUB\\Y.$$$", "hello");
  run().settings.scanSubdirs = 0;  // /U
  ScanDisk(run());
  EXPECT_FALSE(disk.Exists("C:\\W\\X.$$$"));
  EXPECT_TRUE(disk.Exists("C:\\W\\SUB\\Y.$$$"));
}

}  // namespace
