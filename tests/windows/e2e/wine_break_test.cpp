// The Windows program's break under Wine, at each question once it is
// shown: Ctrl-C (SIGINT), and SIGTERM and SIGHUP handed on as Ctrl-C (see
// tests/windows/velmor_wine.sh.in), end the run at once, while the keys' pipe
// is still open (the program waits for a key of a pipe, whose read cannot
// be cut short), with "^C", " * User break *" and exit code 255, and leave
// VELMOR.CFG as it was and every file whole.
#include <signal.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/all_questions.h"
#include "e2e/harness.h"

namespace e2e {
namespace {

// Each question is known by the last line shown before it (the question
// stands on the cursor's line, which the transcript writes only when it
// is complete), and answered with its key to reach the next.
struct Question {
  const char* name;
  const char* shownBefore;
  const char* key;
};
const Question kQuestions[] = {
    {"first line as parms", "Disk clean-up utility\n", "y"},
    {"Continue?", "Will be scan on C: D: A:\n", "y"},
    {"Erase?", "with name \"R\" only.\n", "n"},
    {"Press any key", "write-protected. Scan only.\n", " "},
    {"Scan another disk?", " - Removed          : 0\n", "n"},
    {"save the settings", "need modification.\n", "n"},
};

// Each signal at two of the questions.
TEST(WindowsBreak, AtEachShownQuestionEndsTheRunAndKeepsTheFiles) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (size_t at = 0; at < std::size(kQuestions); ++at) {
    {
      const int signal = signals[at % std::size(signals)];
      const std::string what = std::string(kQuestions[at].name) + ", signal " + std::to_string(signal);
      TempTree tree;
      MakeAllQuestionsDrives(tree);
      Session session(AllQuestions(tree));
      for (size_t q = 0; q < at; ++q) {
        ASSERT_TRUE(session.WaitFor(kQuestions[q].shownBefore)) << what << "\n" << session.Transcript();
        session.Send(kQuestions[q].key);
      }
      ASSERT_TRUE(session.WaitFor(kQuestions[at].shownBefore)) << what << "\n" << session.Transcript();
      session.Signal(signal);
      // Windows runs the control handler on a thread it makes for it: the
      // keys' pipe stays open until the break has shown, as a person's
      // would, so that its end answers nothing first.
      EXPECT_TRUE(session.WaitForText(" * User break *", 5000)) << what << "\n" << session.Transcript();
      const RunResult r = session.Finish();
      EXPECT_EQ(r.exitCode, 255) << what << "\n" << r.transcript << r.errors;
      const size_t echo = r.transcript.find("^C\n");
      const size_t message = r.transcript.find("\n * User break *\n");
      EXPECT_NE(echo, std::string::npos) << what << "\n" << r.transcript;
      EXPECT_NE(message, std::string::npos) << what << "\n" << r.transcript;
      EXPECT_LT(echo, message) << what;
      EXPECT_EQ(Count(r.transcript, "^C"), 1u) << what << "\n" << r.transcript;
      EXPECT_EQ(tree.ReadFile("c/VELMOR.CFG"), kAllQuestionsConfig) << what;
      EXPECT_EQ(tree.ReadFile("c/DOC/R.BAK"), "r") << what;
      EXPECT_EQ(tree.ReadFile("d/X.$$$"), "x") << what;
    }
  }
}

}  // namespace
}  // namespace e2e
