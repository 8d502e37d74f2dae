// The user's break at every kind of question and in the middle of a long
// walk: Ctrl-C (SIGINT), SIGTERM and SIGHUP all end the run with "^C",
// " * User break *", exit code 255 and the totals of the drives scanned so
// far, and leave VELMOR.CFG exactly as it was and the report complete. On a
// terminal, the terminal's mode is given back. (The end of piped input is
// no break: it answers No, see console_trust_test.cpp.)
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/all_questions.h"
#include "e2e/harness.h"

namespace e2e {
namespace {

struct Question {
  const char* name;
  std::string keysBefore;  // the answers to the questions before it
  std::string scope;       // the drives of the totals; empty: no totals
};

// In the order in which they come.
const Question kQuestions[] = {
    {"first line as parms", "", ""},
    {"Continue?", "y", ""},
    {"Erase?", "yy", " on C:"},
    {"Press any key", "yyn", " on C: D:"},
    {"Scan another disk?", "yyn ", " on C: D: A:"},
    {"save the settings", "yyn n", " on C: D: A:"},
    {"review of a list", "yyn nn", " on C: D: A:"},
};

struct Ending {
  const char* name;
  int signal;
};

const Ending kEndings[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};

std::string Totals(const std::string& scope) {
  return "\u2550\u2550 All found" + scope + " \u2550\u2550";
}

// What every break must leave: the messages, the code, the configuration.
void CheckBreak(const RunResult& r, const TempTree& tree, const std::string& scope,
                const std::string& what) {
  EXPECT_EQ(r.exitCode, 255) << what << "\n" << r.transcript << r.errors;
  const std::string t = r.transcript;
  const size_t echo = t.find("^C\n");
  const size_t message = t.find("\n * User break *\n");
  EXPECT_NE(echo, std::string::npos) << what << "\n" << t;
  EXPECT_NE(message, std::string::npos) << what << "\n" << t;
  EXPECT_LT(echo, message) << what;
  const size_t totals = t.find(Totals(scope));
  if (scope.empty()) {
    EXPECT_EQ(t.find("All found"), std::string::npos) << what << "\n" << t;
  } else {
    EXPECT_NE(totals, std::string::npos) << what << "\n" << t;
    EXPECT_GT(totals, message) << what;
    EXPECT_EQ(t.find("All found", totals + Totals(scope).size()), std::string::npos)
        << what;
  }
  EXPECT_EQ(tree.ReadFile("c/VELMOR.CFG"), kAllQuestionsConfig) << what;
}

// The report ends in the break line and the run's totals block.
void CheckReport(const TempTree& tree, const std::string& scope,
                 const std::string& what, bool scanOnly = false) {
  if (scope.empty()) {
    EXPECT_FALSE(tree.Exists(InHome("VELMOR.REP"))) << what;
    return;
  }
  const std::string report = tree.ReadFile(InHome("VELMOR.REP"));
  const std::string tail = "\r\n * User break *\r\n\r\n\xCD\xCD All found" + scope +
                           " \xCD\xCD\r\n\r\n - Files  : ";
  EXPECT_NE(report.find(tail), std::string::npos) << what << "\n" << report;
  const std::string end = scanOnly ? " - Empty directories: 0\r\n\r\n"
                                   : " - Removed          : 0\r\n\r\n";
  EXPECT_TRUE(report.size() >= end.size() &&
              report.compare(report.size() - end.size(), end.size(), end) == 0)
      << what << "\n" << report;
}

TEST(Break, AtEveryQuestionEndsTheRunAndKeepsTheFiles) {
  for (const Question& q : kQuestions) {
    for (const Ending& e : kEndings) {
      const std::string what = std::string(q.name) + ", " + e.name;
      TempTree tree;
      MakeAllQuestionsDrives(tree);
      Session session(AllQuestions(tree));
      for (char key : q.keysBefore) {
        ASSERT_TRUE(session.WaitForKeyRead()) << what << "\n" << session.Transcript();
        session.Send(std::string(1, key));
      }
      ASSERT_TRUE(session.WaitForKeyRead()) << what << "\n" << session.Transcript();
      session.Signal(e.signal);
      const RunResult r = session.Finish();
      CheckBreak(r, tree, q.scope, what);
      CheckReport(tree, q.scope, what);
      EXPECT_EQ(tree.ReadFile("c/DOC/R.BAK"), "r") << what;
      EXPECT_EQ(tree.ReadFile("d/X.$$$"), "x") << what;
    }
  }
}

TEST(Break, DuringALongWalkLeavesEveryFileWholeOrGone) {
  for (const Ending& e : kEndings) {
    TempTree tree;
    tree.WriteFile("c/VELMOR.CFG", kAllQuestionsConfig);
    for (int d = 0; d < 100; ++d) {
      for (int f = 0; f < 40; ++f) {
        const std::string dir = "c/D" + std::to_string(d) + "/";
        tree.WriteFile(dir + "F" + std::to_string(f) + ".$$$", "target");
        tree.WriteFile(dir + "K" + std::to_string(f) + ".TXT", "keep");
      }
    }
    RunOptions o;
    o.drives = Drive('C', tree, "c");
    o.cwd = tree.Path("c");
    o.args = {"/C", "/'"};
    o.keys = "y";  // the first line as parms
    Session session(o);
    ASSERT_TRUE(session.WaitForText(" removed.\n")) << session.Transcript();
    // Sent as soon as the first removal is shown, while the walk goes on.
    session.Signal(e.signal);
    const RunResult r = session.Finish();
    CheckBreak(r, tree, " on C:", e.name);
    CheckReport(tree, " on C:", e.name);
    int gone = 0;
    for (int d = 0; d < 100; ++d) {
      for (int f = 0; f < 40; ++f) {
        const std::string dir = "c/D" + std::to_string(d) + "/";
        const std::string target = dir + "F" + std::to_string(f) + ".$$$";
        if (tree.Exists(target))
          EXPECT_EQ(tree.ReadFile(target), "target") << target;
        else
          ++gone;
        EXPECT_EQ(tree.ReadFile(dir + "K" + std::to_string(f) + ".TXT"), "keep");
      }
    }
    EXPECT_GT(gone, 0) << e.name;
    EXPECT_LT(gone, 100 * 40) << e.name << ": the walk ended before the break";
  }
}


TEST(Break, WhileTheBatchFileRunsTakesEffectWhenItHasEnded) {
  TempTree tree;
  tree.WriteFile("c/VELMOR.CFG", kAllQuestionsConfig);
  tree.WriteFile("c/A.$$$", "a");
  tree.WriteFile("c/B.$$$", "b");
  // The batch file says when it starts and when it is done.
  tree.WriteFile("c/VELMOR.BAT",
                 "echo \"start $1\" >> \"$0.log\"; sleep 0.3; echo done >> \"$0.log\"\n");
  RunOptions o;
  o.drives = Drive('C', tree, "c");
  o.cwd = tree.Path("c");
  o.args = {"/E", "/C", "/'"};
  o.keys = "y";  // the first line as parms
  Session session(o);
  ASSERT_TRUE(WaitUntil([&] { return tree.Exists("c/VELMOR.BAT.log"); }, 10000));
  session.Signal(SIGTERM);  // while the batch file sleeps
  const RunResult r = session.Finish();
  CheckBreak(r, tree, " on C:", "during the batch file");
  CheckReport(tree, " on C:", "during the batch file", true);
  // The program waited for the batch file and ran no other.
  EXPECT_EQ(tree.ReadFile("c/VELMOR.BAT.log"),
            "start " + tree.Path("c/A.$$$") + "\ndone\n");
  EXPECT_EQ(tree.ReadFile("c/A.$$$"), "a");
}

// ---- On a real terminal ----



TEST(Break, CtrlCOnATerminalGivesTheTerminalBack) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempTree tree;
  tree.WriteFile("c/VELMOR.CFG", "Parms: /C\r\n");
  tree.WriteFile("c/DOC/R.BAK", "r");
  const std::string tmux = "tmux -S '" + tree.Path("tmux.sock") + "'";
  // The shell records the terminal's mode before and after the program; it
  // catches Ctrl-C itself so that it lives on after the program's end.
  const std::string script = "trap : INT; cd '" + tree.Path("c") + "'; stty -g > '" +
                             tree.Path("before") + "'; env HOME='" + tree.Path("user") +
                             "' VELMOR_HOME='" + tree.Path("home") + "' VELMOR_DRIVES='" +
                             Drive('C', tree, "c") + "' TZ=UTC '" VELMOR_BIN
                             "'; echo $? > '" + tree.Path("rc") + "'; stty -g > '" +
                             tree.Path("after") + "'; sleep 60";
  std::ofstream(tree.Path("run.sh")) << script << "\n";
  ASSERT_EQ(std::system((tmux + " new-session -d -s velmor -x 100 -y 30 'sh " +
                         tree.Path("run.sh") + "'")
                            .c_str()),
            0);
  const bool asked = WaitUntil(
      [&] { return TmuxCapture(tmux).find("Erase?") != std::string::npos; }, 20000);
  if (asked) {
    EXPECT_EQ(std::system((tmux + " send-keys C-c").c_str()), 0);
  }
  const bool ended = WaitUntil([&] { return tree.Exists("after"); }, 20000);
  const std::string screen = TmuxCapture(tmux);
  EXPECT_EQ(std::system((tmux + " kill-server > /dev/null 2>&1").c_str()), 0);
  ASSERT_TRUE(asked) << screen;
  ASSERT_TRUE(ended) << screen;
  ASSERT_TRUE(WaitUntil([&] { return !tree.ReadFile("after").empty(); }, 5000));
  EXPECT_EQ(tree.ReadFile("rc"), "255\n") << screen;
  EXPECT_EQ(tree.ReadFile("after"), tree.ReadFile("before"));
  EXPECT_FALSE(tree.ReadFile("before").empty());
  EXPECT_NE(screen.find("^C"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" * User break *"), std::string::npos) << screen;
  EXPECT_EQ(tree.ReadFile("c/DOC/R.BAK"), "r");
}

}  // namespace
}  // namespace e2e
