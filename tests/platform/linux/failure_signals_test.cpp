// The fatal signals as run-time failures: each ends the process with its
// failure number and the internal-error line on the screen. The screen is
// standard output; the children of these death tests send it to standard
// error, where the death test looks for the text.
#include "platform/failure_signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/linux/linux_console.h"
#include "run/run_failures.h"

namespace {

void ScreenToStandardError() { ::dup2(STDERR_FILENO, STDOUT_FILENO); }

TEST(FailureSignalsDeathTest, EachSignalEndsWithItsNumber) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    int signal;
    int number;
  };
  const Case cases[] = {
      {SIGSEGV, 216}, {SIGBUS, 217}, {SIGFPE, 200}, {SIGILL, 218}};
  for (const Case& c : cases) {
    const std::string line = "INTERNAL ERROR: " + std::to_string(c.number) +
                             " [0-9]+-[0-9]+\\. Please report to QV Software ";
    EXPECT_EXIT(
        {
          ScreenToStandardError();
          InstallFailureReports();
          std::raise(c.signal);
        },
        ::testing::ExitedWithCode(c.number), line)
        << c.signal;
  }
}

TEST(FailureSignalsDeathTest, RawWriteShowsCodePageTextAsUtf8) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Output that is not a terminal leaves CR and BEL out, as the transcript
  // does.
  EXPECT_EXIT(
      {
        ScreenToStandardError();
        dos::InstallFailureSignals(dos::CodePage::k437, nullptr);
        const char text[] = "\a\xCD\xC4 x\r\n";
        dos::WriteRawAsyncSafe(text, sizeof text - 1);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "^\xE2\x95\x90\xE2\x94\x80 x\n$");
}

TEST(FailureSignalsDeathTest, TheTranscriptsHeldLinesComeBeforeTheReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ScreenToStandardError();
        dos::TranscriptScreen screen(STDOUT_FILENO, dos::CodePage::k437);
        screen.Write("Found file \"C:\\X.BAK\".\r\nCurrent");
        InstallFailureReports();
        std::raise(SIGSEGV);
      },
      ::testing::ExitedWithCode(216),
      "^Found file \"C:\\\\X\\.BAK\"\\.\n\nINTERNAL ERROR: 216 ");
}

TEST(FailureSignalsTest, LocationOfAddressFoldsItIntoTwoHalves) {
  unsigned segment = 1;
  unsigned offset = 1;
  dos::LocationOfAddress(nullptr, segment, offset);
  EXPECT_EQ(segment, 0u);
  EXPECT_EQ(offset, 0u);
  dos::LocationOfAddress(reinterpret_cast<const void*>(0x12345678), segment,
                         offset);
  EXPECT_EQ(segment, 0x1234u);
  EXPECT_EQ(offset, 0x5678u);
}

}  // namespace
