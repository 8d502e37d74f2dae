// The scan engine through the built program: floppies one after another,
// a write-protected drive, and VELMOR.BAT run for every find.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// Host directories stand in for disks: each test maps them to drive letters, scripts the keys,
// runs the program once and compares the transcript with what is left on disk. Keys are used up in
// the order in which the program asks, so a new question or pause in the program shifts the
// answers after it and the scripts here must follow. Several drives are joined with a semicolon in
// one map.
TEST(ScanEngine, MultipleFloppiesGiveOneTotalsBlockPerDisk) {
  TempTree tree;
  tree.MakeDir("c");
  tree.WriteFile("a/X.$$$", "abc");
  tree.WriteFile("a/SUB/Y.SWP", "de");
  RunOptions o;
  o.drives = Drive('C', tree, "c") + ";" + Drive('A', tree, "a");
  o.cwd = tree.Path("c");
  o.args = {"A:", "/M", "/N"};
  o.keys = "ynn";  // another disk: yes, then no; do not save the settings
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(Count(r.transcript, "\u2500\u2500 On disk A: found: \u2500\u2500"), 2u)
      << r.transcript;
  EXPECT_EQ(Count(r.transcript, "Scan another disk? "), 2u) << r.transcript;
  // The first disk's block counts its two files, the second none, the run both.
  EXPECT_NE(r.transcript.find(" - Files  : 2 -- 5 bytes\n - Removed: 2 -- 5 bytes"),
            std::string::npos)
      << r.transcript;
  // Both floppies are the same directory. The first pass has removed its files, so the second
  // finds nothing and the run's totals equal those of the first disk, 3 + 2 = 5 bytes.
  EXPECT_NE(r.transcript.find(" - Files  : 0 -- 0 bytes\n - Removed: 0 -- 0 bytes"),
            std::string::npos)
      << r.transcript;
  EXPECT_NE(r.transcript.find("\u2550\u2550 All found on A: \u2550\u2550"), std::string::npos);
  EXPECT_FALSE(tree.Exists("a/X.$$$"));
  // Removing Y.SWP left SUB empty, so the directory went as well.
  EXPECT_FALSE(tree.Exists("a/SUB"));
}

TEST(ScanEngine, ReadOnlyDriveWarnsOnceAndOnlyListsTheRest) {
  TempTree tree;
  tree.WriteFile("c/A.$$$", "1");
  tree.WriteFile("c/B.$$$", "22");
  tree.WriteFile("d/C.$$$", "333");
  RunOptions o;
  o.drives = Drive('C', tree, "c", true) + ";" + Drive('D', tree, "d");
  o.cwd = tree.Path("c");
  o.args = {"C:", "D:", "/N"};
  o.keys = " n";  // the pause after the warning; do not save the settings
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  // Drive C holds two targets, yet the warning comes once for the disk and not once for each file.
  EXPECT_EQ(Count(r.transcript, "WARNING: Disk C: is write-protected. Scan only."), 1u)
      << r.transcript;
  EXPECT_NE(r.transcript.find("Found file \"C:\\B.$$$\" (2 bytes).\n"), std::string::npos)
      << r.transcript;
  // Protection belongs to one drive: the same run still removes from D.
  EXPECT_NE(r.transcript.find("File \"D:\\C.$$$\" (3 bytes) removed."), std::string::npos)
      << r.transcript;
  EXPECT_TRUE(tree.Exists("c/A.$$$"));
  EXPECT_TRUE(tree.Exists("c/B.$$$"));
  EXPECT_FALSE(tree.Exists("d/C.$$$"));
}

TEST(ScanEngine, BatchFileGetsEachFindAsOneArgument) {
  TempTree tree;
  // The name is a target by its ending and full of shell syntax. Were it ever pasted into a
  // command line, the touch commands would run and leave the PWNED files behind.
  const std::string odd = "we ird \"q\" $(touch PWNED) `touch PWNED2`.tmp";
  tree.WriteFile("c/" + odd, "x");
  tree.MakeDir("c/EMPTY");
  // Each call appends its first argument as one line, so the log shows both the number of calls
  // and their order. A name split at its spaces would log only "we".
  tree.WriteFile("c/VELMOR.BAT", "printf '%s\\n' \"$1\" >> \"$FINDS\"\n");
  RunOptions o;
  o.drives = Drive('C', tree, "c");
  o.cwd = tree.Path("c");
  o.args = {"/E"};
  o.keys = "yn";
  o.env["FINDS"] = tree.Path("finds.log");
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  // The batch file receives host paths, not the DOS names shown on the screen, and the empty
  // directory comes before the file.
  EXPECT_EQ(tree.ReadFile("finds.log"),
            tree.Path("c/EMPTY") + "\n" + tree.Path("c/" + odd) + "\n")
      << r.transcript;
  // With /E the find is handed to the batch file, and as this one removes nothing, both finds
  // stay.
  EXPECT_TRUE(tree.Exists("c/" + odd));
  EXPECT_TRUE(tree.Exists("c/EMPTY"));
  EXPECT_FALSE(tree.Exists("c/PWNED"));
  EXPECT_FALSE(tree.Exists("c/PWNED2"));
}

TEST(ScanEngine, ReadOnlyFileIsSkippedWithoutIgnoreAttributes) {
  TempTree tree;
  tree.WriteFile("c/KEEP.$$$", "precious");
  // Without write bits the file counts as ReadOnly. POSIX asks for write permission on the
  // directory, not on the file, to unlink it, so the file survives only because the program skips
  // it.
  chmod(tree.Path("c/KEEP.$$$").c_str(), 0444);
  RunOptions o;
  o.drives = Drive('C', tree, "c");
  o.cwd = tree.Path("c");
  o.args = {"/C"};
  o.keys = "n";
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_NE(r.transcript.find("WARNING: This file have attribute: ReadOnly. Skipped.\n"),
            std::string::npos)
      << r.transcript;
  EXPECT_EQ(tree.ReadFile("c/KEEP.$$$"), "precious");
}

// Permissions do not bind root, so the program runs as an ordinary user.
TEST(ScanEngine, TargetInAReadOnlyDirectoryStaysAndTheErrorIsShown) {
  TempTree tree;
  tree.WriteFile("c/RO/X.$$$", "x");
  GiveToUnprivilegedUser(tree);
  // Done after the file is written, since from here on an ordinary user can neither add nor remove
  // entries in RO.
  chmod(tree.Path("c/RO").c_str(), 0555);
  RunOptions o;
  o.drives = Drive('C', tree, "c");
  o.cwd = tree.Path("c");
  o.args = {"/N"};
  o.keys = "n";
  o.unprivileged = true;
  RunResult r = RunVelmor(o);
  // Write permission comes back before the checks, so the tree can be emptied whatever they find.
  chmod(tree.Path("c/RO").c_str(), 0755);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_NE(r.transcript.find("ERROR: Can't remove file \"C:\\RO\\X.$$$\" (1 bytes)."),
            std::string::npos)
      << r.transcript;
  EXPECT_TRUE(tree.Exists("c/RO/X.$$$"));
}

}  // namespace
}  // namespace e2e
