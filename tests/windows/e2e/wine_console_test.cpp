// The Windows program's output under Wine: a standard output that is
// closed, or a device that takes nothing (/dev/full), is a break before
// any change, so nothing is removed unseen; and with standard output
// redirected and the console's keyboard, the questions show on standard
// error (a terminal here) while the transcript keeps only the screen.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// velmor /N on a tree of files removed without a question, its standard
// output as redirect says; gives the exit code.
std::string RunWithOutput(TempTree& tree, const std::string& redirect) {
  tree.WriteFile("c/VELMOR.CFG", "Parms: /C /K- /R-\r\n");
  for (int i = 0; i < 20; ++i) tree.WriteFile("c/MANY/F" + std::to_string(i) + ".$$$", "x");
  tree.MakeDir("home");
  const std::string command =
      "cd '" + tree.Path("c") + "' && env -i PATH=/usr/bin:/bin TZ=UTC HOME='" + tree.Path("home") +
      "' VELMOR_HOME='" + tree.Path("home") + "' VELMOR_DRIVES='" + Drive('C', tree, "c") +
      "' '" VELMOR_BIN "' /N < /dev/null " + redirect + "; echo $? > '" + tree.Path("rc") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return tree.ReadFile("rc");
}

TEST(WindowsOutput, NoneOrOneThatTakesNothingChangesNothing) {
  for (const char* redirect : {">&-", "> /dev/full"}) {
    SCOPED_TRACE(redirect);
    TempTree tree;
    EXPECT_EQ(RunWithOutput(tree, redirect), "255\n");  // a user break
    EXPECT_EQ(tree.List("c/MANY").size(), 20u);
  }
}

// velmor.exe > found.txt at a console: the person at the keyboard sees the
// question; the file holds the transcript alone.
TEST(WindowsOutput, QuestionsShowOnStandardErrorWhileTheOutputIsAFile) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempTree tree;
  tree.WriteFile("c/DOC/R.BAK", "r");
  tree.MakeDir("home");
  const std::string tmux = "tmux -S '" + tree.Path("tmux.sock") + "'";
  const std::string script = "cd '" + tree.Path("c") + "'; env TZ=UTC HOME='" + tree.Path("home") +
                             "' VELMOR_HOME='" + tree.Path("home") + "' VELMOR_DRIVES='" +
                             Drive('C', tree, "c") + "' '" VELMOR_BIN "' > '" +
                             tree.Path("found.txt") + "'; echo $? > '" + tree.Path("rc") +
                             "'; sleep 60";
  std::ofstream(tree.Path("run.sh")) << script << "\n";
  ASSERT_EQ(std::system((tmux + " new-session -d -s velmor -x 100 -y 30 'sh " + tree.Path("run.sh") + "'")
                            .c_str()),
            0);
  auto shows = [&](const char* text) {
    return WaitUntil([&] { return TmuxCapture(tmux).find(text) != std::string::npos; }, 20000);
  };
  const bool asked = shows("Continue?") && std::system((tmux + " send-keys y").c_str()) == 0 &&
                     shows("Erase?");
  const std::string question = TmuxCapture(tmux);
  // No to the backup, and to saving it in the list.
  if (asked) {
    EXPECT_EQ(std::system((tmux + " send-keys n").c_str()), 0);
  }
  if (asked && shows("save new elements?")) {
    EXPECT_EQ(std::system((tmux + " send-keys n").c_str()), 0);
  }
  const bool ended = WaitUntil([&] { return !tree.ReadFile("rc").empty(); }, 20000);
  EXPECT_EQ(std::system((tmux + " kill-server > /dev/null 2>&1").c_str()), 0);
  ASSERT_TRUE(asked) << question;
  ASSERT_TRUE(ended);
  EXPECT_NE(question.find("with name \"R\" only."), std::string::npos) << question;
  EXPECT_EQ(tree.ReadFile("rc"), "0\n");
  const std::string found = tree.ReadFile("found.txt");
  EXPECT_EQ(Count(found, "Erase?"), 1u) << found;
  EXPECT_EQ(found.find('\r'), std::string::npos) << found;
  EXPECT_EQ(found.find('\x1b'), std::string::npos) << found;
  EXPECT_EQ(tree.ReadFile("c/DOC/R.BAK"), "r");
}

}  // namespace
}  // namespace e2e
