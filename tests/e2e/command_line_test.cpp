// The command line through the built program: a parameter error, the help
// words, the confirmation sentence and a No at "Continue?".
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// Without keys the run has no answer typed in advance, so a test that passes none also shows that
// the program gets to its end unattended.
RunResult RunIn(const TempTree& tree, std::vector<std::string> args,
                std::string keys = "") {
  return RunVelmor(OnDriveC(tree, std::move(args), std::move(keys)));
}

// ShowUsage begins with an empty status line.
const char* const kUsage =
    "\n"
    "Usage:  VELMOR [<drive(s)>] [<what_to_delete>] [<parms>[+|-]]\n"
    "\n"
    "<drive(s)>         A: B: C: ... X: Y: Z: - drive name;\n"
    "                                      *  - all drives;\n"
    "<what_to_delete>\n"
    "            extention(s): C TP EXE . ? ?? ??? e.c. (up to 20);\n"
    "            filename(s) : TYRPYR. COMMAND.COM e.c. (up to 20);\n"
    "default: BAK/! TMP/! ~?? /! $$$ SWP\n"
    "\n"
    "<parms> /Q /N /L /R /I /W /X /S /F /D /M /Z /E /A /O /U /Y /V /B /J /K /G /' /\"\n"
    "  help: /? /H /P\n"
    "default: /Q- /N- /L+ /R+ /I+ /W+ /X+ /S- /F+ /D+ /M- /Z+ /E- /A- /O- /U- /Y- /V-\n"
    " /T+ /B+ /J+ /K+ /G- /C- /'- /\"-\n"
    "\n"
    "See /P for more information...\n"
    "\n";

// The closing empty line belongs to the banner, so a screen's text can be appended directly. Tests
// compare whole transcripts with it, so a new version or date in the program must be changed here
// too.
const char* const kBanner =
    "VELMOR 1.00 (22.12.2026)  Disk clean-up utility\n\n";

TEST(CommandLine, ParameterErrorShowsTheMessageAndTheUsageScreen) {
  TempTree tree;
  // The usage screen lists $$$ among the default masks, so a scan that went ahead despite the
  // error could take this file.
  tree.WriteFile("c/X.$$$", "x");
  // Four letters and no dot: longer than the extensions on the usage screen, and without the dot
  // its file names have.
  RunResult r = RunIn(tree, {"BAKS"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.transcript, std::string(kBanner) +
                              "ERROR: Illegal parameter \"BAKS\".\n" + kUsage + "\n");
  EXPECT_TRUE(tree.Exists("c/X.$$$"));
}

TEST(CommandLine, HelpWordsShowTheirScreens) {
  TempTree tree;
  tree.MakeDir("c");
  RunResult usage = RunIn(tree, {"/H"});
  EXPECT_EQ(usage.exitCode, 0);
  EXPECT_EQ(usage.transcript, std::string(kBanner) + kUsage + "\n");

  RunResult parms = RunIn(tree, {"/P"}, "x");
  EXPECT_EQ(parms.exitCode, 0);
  std::vector<std::string> lines = Lines(parms.transcript);
  // ASSERT, not EXPECT: the indexes below, from both ends, would run outside a shorter list.
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[3], "Parms:");
  EXPECT_EQ(lines.end()[-3],
            "Default: /Q- /N- /L+ /R+ /I+ /W+ /X+ /S- /F+ /D+ /M- /Z+ /E- /A- /O- /U- /Y- /V-");
  EXPECT_EQ(lines.end()[-2], " /T+ /B+ /J+ /K+ /G- /C- /'- /\"-");

  RunResult full = RunIn(tree, {"/?"}, "xx");
  EXPECT_EQ(full.exitCode, 0);
  EXPECT_NE(full.transcript.find(kUsage), std::string::npos) << full.transcript;
  EXPECT_NE(full.transcript.find("Parms:\n"), std::string::npos) << full.transcript;
  // Without keys the pause passes and the help ends as with them.
  RunResult unattended = RunIn(tree, {"/?"});
  EXPECT_EQ(unattended.exitCode, 0);
  // Equal transcripts also mean that the keys typed at the pauses leave no trace on the screen.
  EXPECT_EQ(unattended.transcript, full.transcript);
}

TEST(CommandLine, LongSentenceWrapsAndNoAtContinueScansNothing) {
  TempTree tree;
  tree.WriteFile("c/X.AA", "x");
  // Twelve masks, within the limit of 20, but too long for one line: up to "*.KK," the sentence
  // takes 69 columns, and " *.LL," would make it 75.
  RunResult r = RunIn(tree, {"AA", "BB", "CC", "DD", "EE", "FF", "GG", "HH", "II",
                           "JJ", "KK", "LL", "/L-", "/R-"},
                    "n");
  EXPECT_EQ(r.exitCode, 0);
  // Comparing the whole transcript proves that no scan output or totals follow the No.
  EXPECT_EQ(r.transcript,
            std::string(kBanner) +
                "Will be scan on C:\n"
                "\n"
                "All *.AA, *.BB, *.CC, *.DD, *.EE, *.FF, *.GG, *.HH, *.II, *.JJ, *.KK,\n"
                "*.LL, empty files, empty directories will be deleted without query.\n"
                "Continue? No\n"
                "\n");
  // The file matches the first mask, so it survives only because of the No.
  EXPECT_TRUE(tree.Exists("c/X.AA"));
}

}  // namespace
}  // namespace e2e
