// The main job end to end: a default run that finds, warns, queries and
// removes, with the empty-directory cascade and the list review.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// Runs the built program over small throwaway trees and compares both its screen output and what
// it leaves on disk. Each test builds a tree, starts one run with scripted keys, and checks the
// results once the process has ended. One test compares the whole transcript literally, so the
// file dates printed in it are pinned first by SetTime, which turns a UTC calendar time into a
// timestamp and sets it on the entry itself, without following a symlink.
void SetTime(const TempTree& tree, const std::string& rel, int year, int mon,
             int day, int h, int m, int s) {
  std::tm tm{};
  // The tm fields count years from 1900 and months from 0, so January 2020 is stored as 120 and 0.
  tm.tm_year = year - 1900;
  tm.tm_mon = mon - 1;
  tm.tm_mday = day;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
  timespec times[2];
  // timegm reads the fields as UTC, matching the TZ=UTC that the harness gives the program; local
  // time would shift the printed dates on some hosts.
  times[0].tv_sec = times[1].tv_sec = timegm(&tm);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  utimensat(AT_FDCWD, tree.Path(rel).c_str(), times, AT_SYMLINK_NOFOLLOW);
}

TEST(DefaultRun, FindsWarnsQueriesRemovesAndReviews) {
  TempTree tree;
  tree.WriteFile("c/DOC/REPORT.BAK", "hi");
  tree.WriteFile("c/DOC/REPORT.TXT", "hello");
  tree.WriteFile("c/EDIT.SWP", "");
  tree.MakeDir("c/EMPTY");
  tree.WriteFile("c/TMP/X.$$$", "abc");
  SetTime(tree, "c/DOC/REPORT.BAK", 2020, 1, 2, 3, 4, 6);
  SetTime(tree, "c/DOC/REPORT.TXT", 2021, 1, 1, 0, 0, 0);

  RunOptions o;
  o.drives = Drive('C', tree, "c");
  o.cwd = tree.Path("c");
  // EDIT.SWP and X.$$$ use up no key, being removed without a query; a new question anywhere would
  // shift all later answers.
  o.keys = "ynyyn";  // Continue, REPORT.BAK, EMPTY, TMP, review
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  // The totals follow from the tree: 2 + 0 + 3 = 5 bytes found, and 0 + 3 = 3 removed, since
  // REPORT.BAK was kept. TMP counts as an empty directory only because X.$$$ went first.
  const std::string expected =
      "VELMOR 1.00 (22.12.2026)  Disk clean-up utility\n"
      "\n"
      "Will be scan on C:\n"
      "\n"
      "All *.$$$, *.SWP will be deleted without query. Continue? Yes\n"
      "\n"
      "In directory \"C:\\DOC\\\" exist:\n"
      " => REPORT.BAK               2 bytes  02/01/2020 03:04:06             Arc\n"
      "    REPORT.TXT               5 bytes  01/01/2021 00:00:00             Arc\n"
      "Found file \"REPORT.BAK\" (2 bytes).\n"
      "WARNING: This files complimentary checking.\n"
      "Erase?  No\n"
      "\n"
      "Empty file \"C:\\EDIT.SWP\" (0 bytes) removed.\n"
      "Found empty directory \"C:\\EMPTY\\\".\n"
      "Directory removed.\n"
      "\n"
      "File \"C:\\TMP\\X.$$$\" (3 bytes) removed.\n"
      "Found empty directory \"C:\\TMP\\\".\n"
      "Directory removed.\n"
      "\n"
      "\n"
      "New and not founded elements of list \"Don't remove files\":\n"
      "  C:\\DOC\\REPORT.BAK  (New)\n"
      "\n"
      "\n"
      "\u2550\u2550 All found on C: \u2550\u2550\n"
      "\n"
      "\n"
      " - Files  : 3 -- 5 bytes\n"
      " - Removed: 2 -- 3 bytes\n"
      "\n"
      " - Empty directories: 2\n"
      " - Removed          : 2\n"
      "\n";
  EXPECT_EQ(r.transcript, expected);
  EXPECT_EQ(tree.List("c"), (std::vector<std::string>{
                                "DOC/", "DOC/REPORT.BAK", "DOC/REPORT.TXT"}));
  EXPECT_EQ(tree.ReadFile("c/DOC/REPORT.BAK"), "hi");
}

// The cascade stops below the start directory, and a kept file stops it.
TEST(DefaultRun, EmptyDirectoryCascadeStopsBelowTheStartDirectory) {
  TempTree tree;
  tree.WriteFile("c/A/B/X.$$$", "x");
  tree.WriteFile("c/KEEP/C/NOTE.TXT", "keep");
  // D is empty and goes, but NOTE.TXT keeps C, and therefore KEEP, in place.
  tree.MakeDir("c/KEEP/C/D");
  RunOptions o;
  o.drives = Drive('C', tree, "c");
  o.cwd = tree.Path("c");
  o.args = {"/R-", "/N"};
  o.keys = "n";  // the question whether to save the settings
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(tree.List("c"), (std::vector<std::string>{"KEEP/", "KEEP/C/",
                                                      "KEEP/C/NOTE.TXT"}))
      << r.transcript;
  EXPECT_NE(r.transcript.find("Empty directory \"C:\\A\\B\\\" removed."),
            std::string::npos)
      << r.transcript;
  EXPECT_NE(r.transcript.find("Empty directory \"C:\\A\\\" removed."),
            std::string::npos)
      << r.transcript;
}

}  // namespace
}  // namespace e2e
