// VELMOR.CFG is rewritten only where it was read: a run that found its file
// in the start directory and then removed that directory (leaving it for
// the parent first) must not replace the parent's VELMOR.CFG with its lists.
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"

namespace e2e {
namespace {

const char* const kRootConfig =
    "Parms:\r\n"
    "\r\n"
    "Don't scan:\r\n"
    "   C:\\PRECIOUS\\ 0\r\n"
    "\r\n"
    "Don't remove files:\r\n"
    "   C:\\OTHER.BAK\r\n"
    "\r\n"
    "Don't remove dirs:\r\n";

// The program's home lies outside the drive, inside the test's folder.
void HomeInside(const TempTree& tree, RunOptions& options) {
  options.env["HOME"] = tree.Path("home");
  options.env["VELMOR_HOME"] = tree.Path("home/velmor");
}

TEST(TrustConfig, AStartDirectoryRemovedDuringTheRunLeavesTheRootListsAlone) {
  TempTree tree;
  tree.MakeDir("home");
  tree.WriteFile("c/VELMOR.CFG", kRootConfig);
  tree.WriteFile("c/OTHER.BAK", "other");
  tree.WriteFile("c/PRECIOUS/DRAFT.BAK", "draft");
  // The start directory holds nothing but a VELMOR.CFG of its own, empty:
  // it is read at the start, removed as an empty file, and its directory
  // then goes as an empty one, the run moving to C:\ first.
  tree.WriteFile("c/SUB/VELMOR.CFG", "");

  RunOptions first = OnDriveC(tree);
  first.cwd = tree.Path("c/SUB");
  HomeInside(tree, first);
  // This run did not read the root's lists, so the BAK files are asked
  // about; the user keeps both, which makes new elements to save.
  RunResult r = RunSteps(
      first,
      {
          {"", {}, "y"},  // Continue?
          {Alone("OTHER"), {}, "n"},
          {Alone("DRAFT"), {}, "n"},
          {"Found empty file \"C:\\SUB\\VELMOR.CFG\" (0 bytes).\n", {}, "y"},
          {"Found empty directory \"C:\\SUB\\\".\n", {}, "y"},
          {"  C:\\OTHER.BAK  (New)\n", {}, "y"},  // save them?
      });
  EXPECT_EQ(r.exitCode, 0) << r.errors << r.transcript;
  EXPECT_FALSE(tree.Exists("c/SUB"));
  // The file that was read went with its directory: the save fails and
  // says so, and the root's file is as the user wrote it.
  EXPECT_NE(r.transcript.find("ERROR: Can't write \"VELMOR.CFG\"."),
            std::string::npos)
      << r.transcript;
  EXPECT_EQ(tree.ReadFile("c/VELMOR.CFG"), kRootConfig);

  // The next run from the root still keeps C:\PRECIOUS unscanned and
  // C:\OTHER.BAK, and has nothing to change in the file.
  tree.WriteFile("c/PRECIOUS/LATER.BAK", "later");
  RunOptions second = OnDriveC(tree, {"/N"}, "y");
  HomeInside(tree, second);
  RunResult again = RunVelmor(second);
  EXPECT_EQ(again.exitCode, 0) << again.errors << again.transcript;
  EXPECT_TRUE(tree.Exists("c/PRECIOUS/LATER.BAK"));
  EXPECT_TRUE(tree.Exists("c/PRECIOUS/DRAFT.BAK"));
  EXPECT_TRUE(tree.Exists("c/OTHER.BAK"));
  EXPECT_EQ(tree.ReadFile("c/VELMOR.CFG"), kRootConfig);
}

}  // namespace
}  // namespace e2e
