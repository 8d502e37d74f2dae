// Host paths far past MAX_PATH under Wine: a tree 400 characters deep is
// found, listed and cleaned like any other (its folders named by their
// aliases); one whose DOS path would pass the 67 characters of a DOS
// folder is named by the long-path warning, as on Linux, and kept.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// levels folders of 70 characters each below c/.
std::string DeepTree(TempTree& tree, int levels) {
  std::string deep = "c";
  for (int i = 0; i < levels; ++i) deep += "/" + std::string(70, static_cast<char>('a' + i));
  tree.WriteFile(deep + "/X.$$$", "x");
  tree.MakeDir(deep + "/EMPTY");
  return deep;
}

TEST(WindowsPaths, ATreeFourHundredCharactersDeepIsFoundListedAndCleaned) {
  TempTree tree;
  const std::string deep = DeepTree(tree, 6);
  ASSERT_GT(tree.Path(deep).size(), 400u);
  const RunResult listed = RunVelmor(OnDriveC(tree, {"/S"}));
  EXPECT_EQ(listed.exitCode, 0) << listed.transcript;
  // The item lines cut a long path at its start.
  EXPECT_EQ(Count(listed.transcript, "\\X.$$$\" (1 bytes)."), 1u) << listed.transcript;
  EXPECT_EQ(Count(listed.transcript, "\\EMPTY\\\"."), 1u) << listed.transcript;
  EXPECT_TRUE(tree.Exists(deep + "/X.$$$"));

  RunOptions clean = QuietOnDriveC(tree);
  clean.args = {"/N"};
  const RunResult r = RunVelmor(clean);
  EXPECT_EQ(r.exitCode, 0) << r.transcript;
  EXPECT_EQ(tree.List("c"), (std::vector<std::string>{"VELMOR.CFG"})) << r.transcript;
}

TEST(WindowsPaths, PastTheDosLimitIsNamedAndKept) {
  TempTree tree;
  const std::string deep = DeepTree(tree, 8);
  const RunResult r = RunVelmor(OnDriveC(tree, {"/S"}));
  EXPECT_EQ(r.exitCode, 0) << r.transcript;
  EXPECT_EQ(Count(r.transcript, "WARNING: Path too long, not scanned: "), 1u) << r.transcript;
  EXPECT_TRUE(tree.Exists(deep + "/X.$$$"));
}

}  // namespace
}  // namespace e2e
