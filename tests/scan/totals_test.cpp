// The totals block on the console and in the report, with its counts
// aligned, and the /S and /D variations.
#include "scan/totals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/line_list.h"
#include "settings/settings.h"
#include "support/test_platform.h"

namespace {

// Checks the text PrintTotals produces for a set of counts and switches, on the console and in the
// report file. The fixture puts an empty report on the simulated disk and points the run at it; a
// test then sets its switches, calls PrintTotals and compares the output character by character.
// Column padding and blank lines therefore count as much as the numbers.
constexpr char kReport[] = "C:\\VELMOR\\VELMOR.REP";
// The space before "All" also ends the hex escape, which would otherwise take the A as another
// digit.
const std::string kTitle = "\xCD\xCD All found on C: \xCD\xCD";

// The last line gets its end too, so a closing "" in the list becomes a blank line.
std::string Joined(const std::vector<std::string>& lines, const char* end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

class TotalsTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    disk.AddFile(kReport);
    run().report.path = kReport;
    run().runState.scanStarted = true;
  }
  // The example run: 1,234 files of 1,048,576 bytes found, 12 of 2,048
  // bytes removed, 1,234 empty directories found and 5 removed.
  ScanTotals Example() const {
    ScanTotals totals;
    totals.filesFound = 1234;
    totals.filesRemoved = 12;
    totals.bytesFound = 1048576;
    totals.bytesRemoved = 2048;
    totals.emptyDirsFound = 1234;
    totals.emptyDirsRemoved = 5;
    return totals;
  }
};

TEST_F(TotalsTest, BlockOnTheConsoleAndInTheReport) {
  // Counts are padded to the wider one in their block: 12 takes the five columns of 1,234, and
  // 2,048 the nine of 1,048,576.
  const std::string files = " - Files  : 1,234 -- 1,048,576 bytes";
  const std::string removed = " - Removed:    12 --     2,048 bytes";
  const std::string dirs = " - Empty directories: 1,234";
  const std::string dirsRemoved = " - Removed          :     5";
  struct Case {
    const char* name;
    bool scanOnly;
    bool emptyDirs;
    std::vector<std::string> lines;  // after the title
  };
  const Case cases[] = {
      {"plain", false, false, {files, removed, ""}},
      {"scan only", true, false, {files, ""}},
      {"empty dirs", false, true, {files, removed, "", dirs, dirsRemoved, ""}},
      {"scan only, empty dirs", true, true, {files, "", dirs, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool report : {false, true}) {
      // Puts back an empty report, since the pass before may have written a block into it.
      disk.AddFile(kReport);
      console.Clear();
      run().settings.scanOnly = c.scanOnly;
      run().settings.deleteEmptyDirs = c.emptyDirs;
      run().settings.reportDeleted = report;
      PrintTotals(run(), kTitle, Example());
      // The title is followed by two blank lines here but by one in the report.
      EXPECT_EQ(console.Transcript(),
                "\n" + kTitle + "\n\n\n" + Joined(c.lines, "\n"))
          << (report ? " with report" : "");
      EXPECT_EQ(disk.Content(kReport),
                report ? "\r\n" + kTitle + "\r\n\r\n" + Joined(c.lines, "\r\n")
                       : "")
          << (report ? " with report" : "");
      EXPECT_EQ(run().report.lines.first, nullptr);
      EXPECT_TRUE(run().runState.scanStarted);
    }
  }
}

TEST_F(TotalsTest, ReportKeepsPendingLinesBeforeTheBlock) {
  run().settings.reportDeleted = 1;
  // Only queued at this point; PrintTotals has to write it out ahead of its own block.
  run().report.Add("File \"C:\\A.BAK\" removed.");
  PrintTotals(run(), kTitle, ScanTotals{});
  EXPECT_EQ(disk.Content(kReport),
            "File \"C:\\A.BAK\" removed.\r\n\r\n" + kTitle +
                "\r\n\r\n - Files  : 0 -- 0 bytes\r\n - Removed: 0 -- 0 "
                "bytes\r\n\r\n");
}

TEST_F(TotalsTest, LargeCountsAreNotWrapped) {
  ScanTotals totals;
  // In 16 bits 70000 would show as 4,464 and 65536 as 0; in 32 bits 5000000000 would show as
  // 705,032,704.
  totals.filesFound = 70000;
  totals.filesRemoved = 65536;
  totals.bytesFound = 5000000000;
  totals.bytesRemoved = 4294967296;
  PrintTotals(run(), kTitle, totals);
  EXPECT_EQ(console.Transcript(),
            "\n" + kTitle +
                "\n\n\n - Files  : 70,000 -- 5,000,000,000 bytes\n"
                " - Removed: 65,536 -- 4,294,967,296 bytes\n\n");
}

TEST_F(TotalsTest, TitleIsCutTo80Characters) {
  const std::string title(90, 't');
  run().settings.reportDeleted = 1;
  PrintTotals(run(), title, ScanTotals{});
  // 84 is a line end, 80 characters and a line end; an uncut title would put more t's in the last
  // two places.
  EXPECT_EQ(disk.Content(kReport).substr(0, 84),
            "\r\n" + std::string(80, 't') + "\r\n");
}

}  // namespace
