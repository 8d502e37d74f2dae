// Others change the tree while the program waits at a question: a directory
// becomes a link out of the drive, the found file becomes a link or is
// removed, renamed or replaced, a file appears in an empty directory. The
// program must never list, change or remove anything but what it showed,
// and must say so when a removal cannot be made.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

void SwapForLink(const TempTree& tree, const std::string& rel,
                 const std::string& target) {
  std::filesystem::remove_all(tree.Path(rel));
  ASSERT_EQ(symlink(tree.Path(target).c_str(), tree.Path(rel).c_str()), 0);
}

TEST(Race, DirectoryTurnedIntoALinkOutOfTheDriveIsNotEntered) {
  const struct {
    const char* name;
    std::string asked;    // the backup asked about before the swap
    std::string swapped;  // the directory that becomes a link
  } cases[] = {
      {"a directory not yet listed", "c/A/X.BAK", "c/B"},
      {"a subdirectory of the directory being listed", "c/B/A.BAK", "c/B/SUB"},
  };
  for (const auto& c : cases) {
    TempTree tree;
    tree.WriteFile("outside/Y.$$$", "outside 1");
    tree.WriteFile("outside/SUB/Z.$$$", "outside 2");
    tree.WriteFile(c.asked, "x");
    tree.WriteFile("c/B/Y.$$$", "y");
    tree.WriteFile("c/B/SUB/Z.$$$", "z");
    const std::vector<std::string> outsideBefore = tree.List("outside");
    const std::string name = c.asked.substr(c.asked.rfind('/') + 1);
    RunResult r = RunSteps(
        QuietOnDriveC(tree),
        {{Alone(name.substr(0, name.find('.'))),
          [&] { SwapForLink(tree, c.swapped, "outside"); }, "n"}});
    EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.transcript << r.errors;
    EXPECT_EQ(tree.List("outside"), outsideBefore) << c.name;
    EXPECT_EQ(tree.ReadFile("outside/Y.$$$"), "outside 1") << c.name;
    EXPECT_EQ(tree.ReadFile("outside/SUB/Z.$$$"), "outside 2") << c.name;
    EXPECT_EQ(r.transcript.find("Z.$$$"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("SUB\\"), std::string::npos) << r.transcript;
    EXPECT_TRUE(tree.Exists(c.swapped)) << c.name;  // the link is no directory
  }
}

TEST(Race, FoundFileTurnedIntoALinkKeepsWhatItPointsTo) {
  const struct {
    const char* name;
    bool hard;
  } cases[] = {{"symbolic link", false}, {"hard link", true}};
  for (const auto& c : cases) {
    TempTree tree;
    tree.WriteFile("outside/SECRET.TXT", "precious");
    tree.WriteFile("c/X.BAK", "x");
    tree.WriteFile("c/Z.$$$", "z");  // after X.BAK: the walk goes on
    auto replace = [&] {
      ASSERT_EQ(unlink(tree.Path("c/X.BAK").c_str()), 0);
      const std::string target = tree.Path("outside/SECRET.TXT");
      const std::string name = tree.Path("c/X.BAK");
      ASSERT_EQ(c.hard ? link(target.c_str(), name.c_str())
                       : symlink(target.c_str(), name.c_str()),
                0);
    };
    RunResult r = RunSteps(QuietOnDriveC(tree), {{Alone("X"), replace, "y"}});
    EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.transcript << r.errors;
    EXPECT_EQ(tree.ReadFile("outside/SECRET.TXT"), "precious") << c.name;
    EXPECT_FALSE(tree.Exists("c/Z.$$$")) << c.name << ": the walk stopped";
  }
}

TEST(Race, FoundFileGoneBeforeTheAnswerIsAnErrorAndTheWalkGoesOn) {
  const struct {
    const char* name;
    void (*change)(const TempTree&);
  } cases[] = {
      {"removed", [](const TempTree& t) { unlink(t.Path("c/A/X.BAK").c_str()); }},
      {"renamed",
       [](const TempTree& t) {
         std::rename(t.Path("c/A/X.BAK").c_str(), t.Path("c/A/KEPT.TXT").c_str());
       }},
  };
  for (const auto& c : cases) {
    TempTree tree;
    tree.WriteFile("c/A/X.BAK", "x");
    tree.WriteFile("c/B/Y.$$$", "y");
    RunResult r = RunSteps(QuietOnDriveC(tree),
                           {{Alone("X"), [&] { c.change(tree); }, "y"}});
    EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.transcript << r.errors;
    EXPECT_TRUE(HasLine(r, "ERROR: Can't remove this file.")) << c.name << "\n"
                                                             << r.transcript;
    EXPECT_FALSE(tree.Exists("c/B/Y.$$$")) << c.name << ": the walk stopped";
    if (std::string(c.name) == "renamed") {
      EXPECT_EQ(tree.ReadFile("c/A/KEPT.TXT"), "x");
    }
  }
}

// FOO.BAK keeps its name and foo.bak is FOO~EQF.BAK. When FOO.BAK goes while
// the program asks about it, foo.bak would take the name FOO.BAK in a new
// view of the directory: the answer about FOO.BAK must not remove it.
TEST(Race, NameThatPassesToAnotherFileDoesNotRemoveIt) {
  TempTree tree;
  tree.WriteFile("c/FOO.BAK", "upper");
  tree.WriteFile("c/foo.bak", "lower");
  // Yes for FOO.BAK after it is gone, No for FOO~EQF.BAK if it is asked.
  RunResult r = RunSteps(
      QuietOnDriveC(tree),
      {{Alone("FOO"), [&] { unlink(tree.Path("c/FOO.BAK").c_str()); }, "y"}},
      "n");
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_EQ(tree.ReadFile("c/foo.bak"), "lower") << r.transcript;
  EXPECT_TRUE(HasLine(r, "ERROR: Can't remove this file.")) << r.transcript;
}

TEST(Race, FileAddedToAnEmptyDirectoryKeepsIt) {
  TempTree tree;
  tree.MakeDir("c/E");
  tree.WriteFile("c/Z.$$$", "z");
  RunOptions o = QuietOnDriveC(tree);
  o.args = {"/R+"};  // empty directories are asked about
  RunResult r = RunSteps(
      o, {{"Found empty directory \"C:\\E\\\".\n",
           [&] { tree.WriteFile("c/E/NEW.TXT", "new"); }, "y"}});
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_EQ(tree.ReadFile("c/E/NEW.TXT"), "new");
  EXPECT_TRUE(HasLine(r, "ERROR: Can't remove this directory.")) << r.transcript;
  EXPECT_FALSE(tree.Exists("c/Z.$$$")) << "the walk stopped";
}

}  // namespace
}  // namespace e2e
