// VELMOR.CFG through whole runs: the protected lists, the review, the
// rewrite byte for byte, and a rewrite that cannot be written.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

const char* const kConfig =
    "; my clean-up\r\n"
    "Parms: /N\r\n"
    "\r\n"
    "Don't scan:\r\n"
    "   C:\\KEEP\\ 0\r\n"
    "\r\n"
    "Don't remove files:\r\n"
    " * C:\\WORK\\OLD.BAK\r\n"
    "   C:\\WORK\\GONE.TMP\r\n"
    "\r\n"
    "Don't remove dirs:\r\n"
    "   C:\\WORK\\EMPTY\\ 0\r\n";

TEST(Config, ListsProtectAndTheReviewDropsWhatIsGone) {
  TempTree tree;
  tree.WriteFile("c/VELMOR.CFG", kConfig);
  tree.WriteFile("c/KEEP/A.TMP", "a");
  tree.WriteFile("c/WORK/OLD.BAK", "old");
  tree.WriteFile("c/WORK/NEW.BAK", "new");
  tree.MakeDir("c/WORK/EMPTY");
  // /N from the parms line; the BAK mask keeps its /! (the defaults pass
  // comes after the configuration's /N), so NEW.BAK is still queried. The
  // review of "Don't remove files" (GONE.TMP was not found) is saved without
  // a question under /N.
  RunResult r = RunVelmor(OnDriveC(tree, {}, "y"));
  EXPECT_EQ(r.exitCode, 0) << r.errors << r.transcript;
  EXPECT_TRUE(tree.Exists("c/KEEP/A.TMP"));
  EXPECT_TRUE(tree.Exists("c/WORK/OLD.BAK"));
  EXPECT_FALSE(tree.Exists("c/WORK/NEW.BAK"));
  EXPECT_TRUE(tree.Exists("c/WORK/EMPTY"));
  // The rewrite puts an empty line between a comment and the parms line,
  // and one at the end.
  EXPECT_EQ(tree.ReadFile("c/VELMOR.CFG"),
            "; my clean-up\r\n"
            "\r\n"
            "Parms: /N\r\n"
            "\r\n"
            "Don't scan:\r\n"
            "   C:\\KEEP\\ 0\r\n"
            "\r\n"
            "Don't remove files:\r\n"
            " * C:\\WORK\\OLD.BAK\r\n"
            "\r\n"
            "Don't remove dirs:\r\n"
            "   C:\\WORK\\EMPTY\\ 0\r\n"
            "\r\n");
}

TEST(Config, FirstSaveWritesANewFileInTheHome) {
  TempTree tree;
  tree.WriteFile("c/X.$$$", "x");
  RunResult r = RunVelmor(OnDriveC(tree, {"/S", "BAK"}, "y"));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  // It goes to the home, a drive of its own here; never into the tree that
  // is cleaned, where the run started.
  EXPECT_EQ(tree.List("c"), std::vector<std::string>{"X.$$$"});
  EXPECT_EQ(tree.ReadFile(InHome("VELMOR.CFG")),
            "Parms: /S BAK \r\n"
            "\r\n"
            "Don't scan:\r\n"
            "\r\n"
            "Don't remove files:\r\n"
            "\r\n"
            "Don't remove dirs:\r\n");
  // The other edition reads what this one wrote.
  RunOptions ru = OnDriveC(tree, {}, "");
  ru.program = VELMOR_RU_BIN;
  RunResult back = RunVelmor(ru);
  EXPECT_EQ(back.exitCode, 0) << back.errors;
  EXPECT_TRUE(tree.Exists("c/X.$$$"));  // /S and BAK came from the file
}

TEST(Config, RewriteThatCannotBeWrittenLeavesTheOldFile) {
  TempTree tree;
  const std::string old = "Parms:\r\n\r\nDon't scan:\r\n   C:\\GONE\\ 0\r\n";
  tree.WriteFile("c/VELMOR.CFG", old);
  // A write-protected drive: the review wants to drop C:\GONE\, the save fails.
  RunResult r = RunVelmor(OnDriveC(tree, {"/N"}, "yn", true));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_NE(r.transcript.find("ERROR: Can't write \"VELMOR.CFG\"."), std::string::npos)
      << r.transcript;
  EXPECT_EQ(tree.ReadFile("c/VELMOR.CFG"), old);
  EXPECT_EQ(tree.List("c"), std::vector<std::string>{"VELMOR.CFG"});
}

// Permissions do not bind root, so the program runs as an ordinary user.
TEST(Config, RewriteInAReadOnlyDirectoryLeavesTheOldFile) {
  TempTree tree;
  const std::string old = "Parms:\r\n\r\nDon't scan:\r\n   C:\\GONE\\ 0\r\n";
  tree.WriteFile("c/VELMOR.CFG", old);
  GiveToUnprivilegedUser(tree);
  chmod(tree.Path("c").c_str(), 0555);
  RunOptions o = OnDriveC(tree, {"/N"}, "n");
  o.unprivileged = true;
  RunResult r = RunVelmor(o);
  chmod(tree.Path("c").c_str(), 0755);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_NE(r.transcript.find("ERROR: Can't write \"VELMOR.CFG\"."), std::string::npos)
      << r.transcript;
  EXPECT_EQ(tree.ReadFile("c/VELMOR.CFG"), old);
  EXPECT_EQ(tree.List("c"), std::vector<std::string>{"VELMOR.CFG"});
}

}  // namespace
}  // namespace e2e
