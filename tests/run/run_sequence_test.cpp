// The start-up dialogue: the scope line, the warnings, the confirmation
// sentence and "Continue?", over the in-memory platform.
#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/settings.h"
#include "support/test_platform.h"

namespace {

// The tests share one path: Run hands a command tail and a string of scripted keys to the
// in-memory platform and drives RunProgram to its end, and AfterBanner cuts the transcript for
// comparison. Tests that run the program more than once call NewRun before each further run, and
// then set up their drives and files again.
class RunSequenceTest : public PlatformTest {
 protected:
  // Runs the program with a command tail and keys; gives the exit code.
  int Run(const std::string& tail, const std::string& keys) {
    disk.SetCommandTail(tail);
    console.AddKeys(keys);
    return RunToEnd([this] { RunProgram(run()); });
  }
  // The transcript from the scope line on (the banner is tested elsewhere).
  std::string AfterBanner() {
    // The last match counts, so the same words earlier in the transcript do no harm. If the scope
    // line was never written, the whole transcript comes back and a failed comparison shows it
    // all.
    std::string t = console.Transcript();
    size_t at = t.rfind("Will be scan");
    return at == std::string::npos ? t : t.substr(at);
  }
};

TEST_F(RunSequenceTest, DefaultRunAsksTheSentenceAndNoEndsWithoutScanning) {
  disk.AddFile("C:\\X.$$$", "x");
  EXPECT_EQ(Run("", "n"), 0);
  EXPECT_EQ(AfterBanner(),
            "Will be scan on C:\n"
            "\n"
            "All *.$$$, *.SWP will be deleted without query. Continue? No\n"
            "\n");
  EXPECT_TRUE(disk.Exists("C:\\X.$$$"));
  EXPECT_FALSE(run().runState.scanStarted);
}

TEST_F(RunSequenceTest, ScopeLineNamesTheDrivesOrTheCurrentDirectory) {
  struct Case {
    std::string tail, scope;
  } cases[] = {
      {"/S", "Will be scan on C:"},
      {"* /S", "Will be scan on C: D: F:"},
      {"F: D: /S", "Will be scan on F: D:"},
      {"A: B: /O /S", "Will be scan in current directory"},
      {"Q: D: /S", "Will be scan on D:"},  // an absent drive is left out
      {"Q: /O /S", "Will be scan in current directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    NewRun();
    // Q is left unmapped on purpose, which makes it the absent drive of the cases. A and B are
    // mapped, so "* /S" giving "C: D: F:" shows that the wildcard leaves those two out.
    for (char d : {'A', 'B', 'D', 'F'}) disk.MapDrive(d);
    disk.SetCurrentDirectory("C:\\WORK");
    Run(c.tail, "n");
    std::string t = AfterBanner();
    EXPECT_EQ(t.substr(0, t.find('\n')), c.scope);
  }
}

// The current drive is scanned when no drive is named, never in place of
// named drives that turned out absent.
TEST_F(RunSequenceTest, NamedDrivesAllAbsentLeaveNothingToSearch) {
  // /N or /C stands in each tail and the key string is empty, so no question holds the run back.
  // C:\X.$$$ matches a default mask: a fall back to the current drive would delete it.
  for (const char* tail : {"Q: /N", "Q: R: /C", "/N Q: Z:"}) {
    SCOPED_TRACE(tail);
    NewRun();
    disk.AddFile("C:\\X.$$$", "x");
    EXPECT_EQ(Run(tail, ""), 0);
    EXPECT_EQ(console.Transcript().find("Will be scan"), std::string::npos);
    EXPECT_NE(console.Transcript().find("ERROR: Nothing to search.\n"),
              std::string::npos) << console.Transcript();
    EXPECT_TRUE(disk.Exists("C:\\X.$$$"));
  }
  // Named in the configuration's parms line and not replaced.
  NewRun();
  disk.AddFile("C:\\VELMOR.CFG", "Parms: Q: /N\r\n");
  disk.AddFile("C:\\X.$$$", "x");
  EXPECT_EQ(Run("", ""), 0);
  EXPECT_NE(console.Transcript().find("ERROR: Nothing to search."), std::string::npos);
  EXPECT_TRUE(disk.Exists("C:\\X.$$$"));
}

TEST_F(RunSequenceTest, FirstMaskOfEveryExtensionWarnsInsteadOfTheSentence) {
  EXPECT_EQ(Run("???", "n"), 0);
  EXPECT_EQ(AfterBanner(),
            "Will be scan on C:\n"
            "\n"
            "WARNING: ALL FILES AND DIRS WILL BE DELETED WITHOUT QUERY!\n"
            "\n"
            "Continue? No\n"
            "\n");
  EXPECT_GE(console.BellCount(), 1);
}

TEST_F(RunSequenceTest, LongSentenceIsWrittenInLinesOfSeventyColumns) {
  // The first line holds eleven masks: 4 columns for "All " and 6 for each mask with its comma and
  // blank, less the last blank, make 69. A twelfth mask would bring it to 75, past the limit of
  // 70.
  EXPECT_EQ(Run("AA BB CC DD EE FF GG HH II JJ KK LL MM NN", "n"), 0);
  EXPECT_EQ(AfterBanner(),
            "Will be scan on C:\n"
            "\n"
            "All *.AA, *.BB, *.CC, *.DD, *.EE, *.FF, *.GG, *.HH, *.II, *.JJ, *.KK,\n"
            "*.LL, *.MM, *.NN will be deleted without query. Continue? No\n"
            "\n");
}

TEST_F(RunSequenceTest, NothingShownMeansNothingAsked) {
  disk.AddFile("C:\\X.$$$", "x");
  // /C skips the sentence; with no warning nothing is asked and the scan runs.
  EXPECT_EQ(Run("/C", "n"), 0);
  EXPECT_EQ(AfterBanner().find("Continue?"), std::string::npos);
  // The scripted "n" is a trap: had a question been asked, it would have ended the run before the
  // scan and the file would still exist.
  EXPECT_FALSE(disk.Exists("C:\\X.$$$"));
}

TEST_F(RunSequenceTest, MissingBatchFileTurnsRunBatchOffAndAsks) {
  disk.AddFile("C:\\X.$$$", "x");
  EXPECT_EQ(Run("/E", "n"), 0);
  EXPECT_EQ(AfterBanner(),
            "Will be scan on C:\n"
            "\n"
            "ERROR: File \"VELMOR.BAT\" not found.\n"
            "\n"
            "All *.$$$, *.SWP will be deleted without query. Continue? No\n"
            "\n");
  // Losing the batch file clears runBatch but leaves scanOnly set.
  EXPECT_FALSE(run().settings.runBatch);
  EXPECT_TRUE(run().settings.scanOnly);
}

TEST_F(RunSequenceTest, BatchFileOnPathIsUsedAndTheRunOnlyLists) {
  disk.AddFile("C:\\BIN\\VELMOR.BAT", "rem");
  disk.SetEnv("PATH", "C:\\BIN");
  disk.AddFile("C:\\X.$$$", "x");
  EXPECT_EQ(Run("/E", "yn"), 0);
  EXPECT_EQ(run().runState.batchPath, "C:\\BIN\\VELMOR.BAT");
  EXPECT_TRUE(disk.Exists("C:\\X.$$$"));
  // The assertion must stop the test here, because the next line indexes the first call.
  ASSERT_EQ(disk.ExecCalls().size(), 1u);
  EXPECT_EQ(disk.ExecCalls()[0].tail, "/C C:\\BIN\\VELMOR.BAT C:\\X.$$$");
}

TEST_F(RunSequenceTest, ReportIsCreatedBesideTheExecutableWithItsHeader) {
  disk.SetExecutablePath("C:\\UTIL\\VELMOR.EXE");
  disk.AddDir("C:\\UTIL");
  EXPECT_EQ(Run("/' /S", "n"), 0);
  std::string report = disk.Content("C:\\UTIL\\VELMOR.REP");
  // The header is what stands before the blank line and the scope line. Without that mark the
  // whole report is compared and shown.
  EXPECT_EQ(report.substr(0, report.find("\r\n\r\nWill")),
            "VELMOR 1.00 (22.12.2026) report");
  EXPECT_NE(report.find("\r\n\r\nWill be scan on C:\r\n\r\n"), std::string::npos)
      << report;
}

}  // namespace

namespace {

TEST_F(RunSequenceTest, ChangedExecutableWarnsAndAsksEvenWithSkippedConfirm) {
  std::string image = IntactImage();
  // One flipped bit in the first byte leaves the length as it was, so the warning must come from
  // the content.
  image[0] ^= 1;
  disk.SetExecutableImage(image);
  EXPECT_EQ(Run("/C", "n"), 0);
  std::string t = console.Transcript();
  EXPECT_NE(t.find("WARNING: VELMOR.EXE does not match its build"), std::string::npos) << t;
  // A run with /C asks nothing when no warning is shown, so this question is due to the warning.
  EXPECT_NE(t.find("\nContinue? No\n"), std::string::npos) << t;
}

}  // namespace
