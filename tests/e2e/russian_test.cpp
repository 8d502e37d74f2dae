// The Russian edition end to end: Yes/No with the Cyrillic letters, its
// messages, and its help screen.
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// The keys are code-page bytes, one for each letter, while the transcript is searched for UTF-8
// text.
RunOptions Ru(const TempTree& tree, std::vector<std::string> args, std::string keys) {
  RunOptions o = OnDriveC(tree, std::move(args), std::move(keys));
  o.program = VELMOR_RU_BIN;
  return o;
}

// In the key string the x ends the hex escape before it, so it is a key of its own; a letter from
// a to f there would become part of the number.
TEST(Russian, CyrillicAnswersAndGenderedMessages) {
  TempTree tree;
  tree.WriteFile("c/EMPTY.$$$", "");
  tree.MakeDir("c/OLD");
  tree.WriteFile("c/SEEN.TMP", "data");
  // д (A4h) continues, a wrong key, then д erases the directory; н (ADh)
  // keeps SEEN.TMP (asked because of its complementary warning).
  RunResult r = RunVelmor(Ru(tree, {}, "\xA4x\xA4\xAD\xAD"));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  const std::string& t = r.transcript;
  EXPECT_NE(t.find("Продолжать? Да\n"), std::string::npos) << t;
  // The participle follows the noun: "удален" for a file here, "удалена" for the directory below.
  EXPECT_NE(t.find("пустой файл \"C:\\EMPTY.$$$\" (0 байт) удален."), std::string::npos) << t;
  // The wrong key is echoed; the removal line then takes the prompt's line.
  EXPECT_NE(t.find("Удалять?  x\nДиректория удалена.\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Удалять?  Нет"), std::string::npos) << t;
  EXPECT_FALSE(tree.Exists("c/EMPTY.$$$"));
  EXPECT_FALSE(tree.Exists("c/OLD"));
  EXPECT_TRUE(tree.Exists("c/SEEN.TMP"));
}

TEST(Russian, UsageScreenAndAttributeWarning) {
  TempTree tree;
  tree.WriteFile("c/.HIDDEN.$$$", "x");
  RunResult help = RunVelmor(Ru(tree, {"/H"}, ""));
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.transcript.find("Использование:   VELMOR [<диск(и)>] [<что_удалять>] "
                                 "[<опции>[+|-]]\n"),
            std::string::npos)
      << help.transcript;
  RunResult r = RunVelmor(Ru(tree, {"/C"}, "\xAD"));
  // The test sets no attribute: the leading dot of the name is enough for the program to call the
  // file Hidden.
  EXPECT_NE(r.transcript.find("ПРЕДУПРЕЖДЕНИЕ: Файл помечен как: Hidden."), std::string::npos)
      << r.transcript;
  // Hidden is no protection: the file goes after the warning.
  EXPECT_FALSE(tree.Exists("c/.HIDDEN.$$$"));
}

// The batch file itself would exit with 0, so the 2 in the message can only come from the failed
// start of the interpreter. The message must still name VELMOR.BAT and not the interpreter, and
// the program's own exit code stays 0.
TEST(Russian, BatchErrorNamesTheBatchFile) {
  TempTree tree;
  tree.WriteFile("c/X.$$$", "x");
  tree.WriteFile("c/BIN/VELMOR.BAT", "exit 0\n");
  RunOptions o = Ru(tree, {"/E"}, "\xA4 \xAD");
  o.env["COMSPEC"] = tree.Path("no-such-interpreter");
  // The only directory on the path is the one that holds VELMOR.BAT.
  o.env["PATH"] = tree.Path("c/BIN");
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_NE(r.transcript.find("ОШИБКА: 2 при выполнении \"VELMOR.BAT\"."), std::string::npos)
      << r.transcript;
}

// On a UTF-8 terminal the Cyrillic letters arrive as their code-page bytes.
TEST(Russian, TerminalAnswersWithUtf8Letters) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempTree tree;
  tree.WriteFile("c/X.$$$", "x");
  // A socket inside the tree gives the test a tmux server of its own, so kill-server below cannot
  // end other sessions.
  const std::string tmux = "tmux -S '" + tree.Path("tmux.sock") + "'";
  // The exit status goes to the file rc, since tmux does not hand it back. The sleep keeps the
  // pane open after the program ends, so that its last screen can still be captured.
  const std::string script = "cd '" + tree.Path("c") + "'; env LANG=C.UTF-8 HOME='" +
                             tree.Path("user") + "' VELMOR_HOME='" + tree.Path("home") +
                             "' VELMOR_DRIVES='" + Drive('C', tree, "c") + "' '" VELMOR_RU_BIN
                             "'; echo $? > '" +
                             tree.Path("rc") + "'; sleep 60";
  // A script file spares one more level of quoting, as the script has single quotes of its own.
  // The temporary stream closes at the end of the statement, so the file is complete before tmux
  // reads it.
  std::ofstream(tree.Path("run.sh")) << script << "\n";
  ASSERT_EQ(std::system((tmux + " new-session -d -s velmor -x 100 -y 30 'sh " +
                         tree.Path("run.sh") + "'").c_str()), 0);
  // Each key waits for its prompt on the screen. A failed wait is only noted here, because an
  // ASSERT would leave the test with the server still running.
  const bool asked = WaitUntil(
      [&] { return TmuxCapture(tmux).find("Продолжать?") != std::string::npos; }, 20000);
  if (asked) {
    // This letter is neither Д nor Н, so the program must ask again.
    EXPECT_EQ(std::system((tmux + " send-keys 'ж'").c_str()), 0);
  }
  const bool refused = asked && WaitUntil([&] {
    return TmuxCapture(tmux).find("Наберите \"Д\" или \"Н\" :") != std::string::npos;
  }, 10000);
  if (refused) {
    EXPECT_EQ(std::system((tmux + " send-keys 'д'").c_str()), 0);
  }
  // The shell creates rc before echo fills it, so the wait is for content and not for the file.
  const bool ended = WaitUntil([&] { return !tree.ReadFile("rc").empty(); }, 20000);
  const std::string screen = TmuxCapture(tmux);
  // The screen is captured before this line, as nothing can be read once the server is gone; the
  // ASSERTs come after it.
  EXPECT_EQ(std::system((tmux + " kill-server > /dev/null 2>&1").c_str()), 0);
  ASSERT_TRUE(asked) << screen;
  ASSERT_TRUE(refused) << screen;
  ASSERT_TRUE(ended) << screen;
  EXPECT_EQ(tree.ReadFile("rc"), "0\n") << screen;
  EXPECT_NE(screen.find("Продолжать? ж"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Наберите \"Д\" или \"Н\" : Да"), std::string::npos) << screen;
  EXPECT_FALSE(tree.Exists("c/X.$$$")) << screen;
}

}  // namespace
}  // namespace e2e
