// The report VELMOR.REP through whole runs, a report that cannot be
// created, and a heap budget so small that the report flushes in batches.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// Compared byte for byte, so the version, the date and the CRLF line ends must match what the
// program writes.
const char* const kHeader =
    "VELMOR 1.00 (22.12.2026) report\r\n"
    "\r\n"
    "Will be scan on C:\r\n"
    "\r\n";

// The whole report is compared, not searched, so the order of the lines and the blank ones count
// too. The files of 2 and 3 bytes must give 5 bytes both as found and as removed. The two CDh
// bytes are single code-page characters, not UTF-8.
TEST(Report, FoundAndRemovedItemsThenTheTotals) {
  TempTree tree;
  tree.WriteFile("c/A.$$$", "12");
  tree.WriteFile("c/B.SWP", "345");
  RunResult r = RunVelmor(OnDriveC(tree, {"/\"", "/N"}, "n"));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(tree.ReadFile(InHome("VELMOR.REP")),
            std::string(kHeader) +
                "File \"C:\\A.$$$\" (2 bytes) removed.\r\n"
                "File \"C:\\B.SWP\" (3 bytes) removed.\r\n"
                "\r\n"
                "\xCD\xCD All found on C: \xCD\xCD\r\n"
                "\r\n"
                " - Files  : 2 -- 5 bytes\r\n"
                " - Removed: 2 -- 5 bytes\r\n"
                "\r\n"
                " - Empty directories: 0\r\n"
                " - Removed          : 0\r\n"
                "\r\n");
}

// The failure shows in the transcript only: the exit code stays 0.
TEST(Report, ThatCannotBeCreatedEndsWithTheErrorAndZeroTotals) {
  TempTree tree;
  tree.WriteFile("c/A.$$$", "12");
  RunOptions o = OnDriveC(tree, {"/'", "/N"}, "");
  o.drives = Drive('C', tree, "c", true);
  o.env["VELMOR_HOME"] = tree.Path("c");  // the home on the write-protected drive
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_NE(r.transcript.find("ERROR: Can't write \"VELMOR.REP\".\n"), std::string::npos)
      << r.transcript;
  // A.$$$ is on the drive, yet the total is 0: the run ends before it counts a file.
  EXPECT_NE(r.transcript.find(" - Files  : 0 -- 0 bytes\n"), std::string::npos)
      << r.transcript;
  EXPECT_TRUE(tree.Exists("c/A.$$$"));
}

TEST(Report, TinyHeapFlushesInBatchesAndThenRunsOut) {
  TempTree tree;
  for (int i = 0; i < 40; ++i)
    tree.WriteFile("c/F" + std::to_string(i) + ".$$$", "x");
  RunOptions o = OnDriveC(tree, {"/'", "/N"}, "n");
  o.env["VELMOR_HEAP"] = "2000";
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  std::string report = tree.ReadFile(InHome("VELMOR.REP"));
  size_t lines = 0;
  // The search text includes the line end, and each search starts one past the last match, so
  // every removal line counts once.
  for (size_t at = report.find(" removed.\r\n"); at != std::string::npos;
       at = report.find(" removed.\r\n", at + 1))
    ++lines;
  // F0 to F39 make 40 lines. A batch lost between flushes would give fewer, one written twice
  // more.
  EXPECT_EQ(lines, 40u) << report;

  // A list element larger than the whole budget cannot be had at all.
  tree.WriteFile("c/VELMOR.CFG", "Don't scan:\r\n   C:\\KEEP\\\r\n");
  // The same options serve the second run; only the budget shrinks, from 2000 to 16.
  o.env["VELMOR_HEAP"] = "16";
  RunResult out = RunVelmor(o);
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_NE(out.transcript.find("ERROR: Not enough memory.\n"), std::string::npos)
      << out.transcript;
}

}  // namespace
}  // namespace e2e
