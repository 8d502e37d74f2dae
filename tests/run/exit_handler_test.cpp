// Every end of the program: the exit codes, the break, the fatal error, the
// run totals and the run-time failures.
#include "run/exit_handler.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "config/config_writer.h"
#include "messages/messages.h"
#include "output/console_helpers.h"
#include "output/line_list.h"
#include "output/output_fakes.h"
#include "platform/break_flag.h"
#include "run/run_failures.h"
#include "scan/totals.h"
#include "settings/settings.h"
#include "support/fault_dos.h"
#include "support/test_platform.h"

namespace {

// Drives the program's end paths in a simulated machine and checks the exit code, the console text
// and the report file that each one leaves. The fixture fills in the run totals and a report path.
// Each test then ends the run through RunToEnd, which hands back the exit code, and compares the
// recorded transcript. Totals are expected only where StartScan has marked the scan as started,
// and a run-time failure suppresses them even then. Breaks are raised as a flag that the next
// console output acts on.
constexpr char kReport[] = "C:\\VELMOR\\VELMOR.REP";

// These figures must match the totals set in SetUp: 3 files with 300 bytes found, 1 file with 100
// bytes removed.
const std::string kFilesLine = " - Files  : 3 -- 300 bytes";
const std::string kRemovedLine = " - Removed: 1 -- 100 bytes";

// The run totals block as the console shows it.
std::string ConsoleTotals(const std::string& scope) {
  // The scope follows "All found" directly, so it must bring its own leading space. The console
  // shows one more line end after the heading than the report file does.
  return "\n\xCD\xCD All found" + scope + " \xCD\xCD\n\n\n" + kFilesLine +
         "\n" + kRemovedLine + "\n\n";
}

class ExitHandlerTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    disk.AddFile(kReport);
    // The fault layer wraps the same disk, so calls can be made to fail while the tests still read
    // the results from the disk itself.
    UsePlatform(faults, recorder);
    run().report.path = kReport;
    run().scanTotals.filesFound = 3;
    run().scanTotals.bytesFound = 300;
    run().scanTotals.filesRemoved = 1;
    run().scanTotals.bytesRemoved = 100;
  }
  void StartScan(const std::string& scope) {
    run().runState.scanStarted = true;
    run().runState.scopeText = scope;
  }

  dos::FaultDos faults{disk};
  output_test::RecordingConsole recorder;
};

TEST_F(ExitHandlerTest, NormalEndPrintsTheRunTotals) {
  StartScan(" on C:");
  EXPECT_EQ(RunToEnd([] { EndProgram(0); }), 0);
  EXPECT_EQ(recorder.Transcript(), ConsoleTotals(" on C:"));
}

TEST_F(ExitHandlerTest, EndBeforeTheScanWritesOneLineEnd) {
  bool closed = false;
  // Leaves a configuration line allocated, so that the checks for an empty list and an empty heap
  // below prove that the end releases it.
  AddLine(run().dos, run().console, run().config.newConfig.lines, "Parms: /D",
          ".CFG", "C:\\VELMOR.CFG", closed);
  // The text has no line end, so the cursor stands in mid-line and the end has to add exactly one.
  WriteText(run().console,
            "All *.$$$ will be deleted without query. Continue? No");
  EXPECT_EQ(RunToEnd([] { EndProgram(0); }), 0);
  EXPECT_EQ(recorder.Transcript(),
            "All *.$$$ will be deleted without query. Continue? No\n");
  EXPECT_EQ(run().config.newConfig.lines.first, nullptr);
  EXPECT_EQ(heap.Used(), 0u);
}

TEST_F(ExitHandlerTest, BreakAtAQueryEndsWith255AndReportsIt) {
  StartScan(" on C: D:");
  run().settings.reportDeleted = 1;
  // This line is still pending when the break comes; it must reach the file ahead of the break
  // message and the totals.
  run().report.Add("File \"C:\\A.BAK\" removed.");
  // No key left: the read ends the run as a break.
  EXPECT_EQ(RunToEnd([this] { AskYesNo(run().console, "Erase?", true); }), 255);
  EXPECT_EQ(recorder.Transcript(), "Erase? ^C\n\n * User break *\n\n" +
                                       ConsoleTotals(" on C: D:"));
  EXPECT_EQ(disk.Content(kReport),
            "File \"C:\\A.BAK\" removed.\r\n * User break *\r\n\r\n"
            "\xCD\xCD All found on C: D: \xCD\xCD\r\n\r\n" +
                kFilesLine + "\r\n" + kRemovedLine + "\r\n\r\n");
}

TEST_F(ExitHandlerTest, BreakBeforeTheScanHasNoTotals) {
  // The flag is up before anything is written, so the text itself never appears. Handling the
  // break must also lower the flag again.
  dos::RaiseBreak();
  EXPECT_EQ(
      RunToEnd([this] { WriteText(run().console, "Will be scan on C:"); }),
      255);
  EXPECT_EQ(recorder.Transcript(), "^C\n\n * User break *\n\n\n");
  EXPECT_FALSE(dos::BreakRaised());
}

TEST_F(ExitHandlerTest, SecondBreakWhileTheFirstIsEchoedEndsTheSameWay) {
  // The second break comes as the echo, or its line end, is written.
  for (std::string_view at : {msg::kBreakEcho, std::string_view("\r\n")}) {
    // The handler runs only once per run, so its state is reset for the second pass of the loop.
    run().exitState = ExitState{};
    recorder.Clear();
    bool raisedAgain = false;
    recorder.onWrite = [&](std::string_view bytes) {
      if (bytes == at && !raisedAgain) {
        raisedAgain = true;
        dos::RaiseBreak();
      }
    };
    dos::RaiseBreak();
    EXPECT_EQ(RunToEnd([this] { WriteText(run().console, "x"); }), 255);
    // Without this check the test would also pass if the awaited bytes were never written and no
    // second break came.
    EXPECT_TRUE(raisedAgain);
    EXPECT_EQ(recorder.Transcript(), "^C\n\n * User break *\n\n\n") << at;
  }
}

TEST_F(ExitHandlerTest, BreakDuringATotalsBlockStartsNoSecondOne) {
  StartScan(" on A:");
  // The break strikes at the first write of the disk's totals. Although the scan has started, the
  // run totals must not follow.
  dos::RaiseBreak();
  EXPECT_EQ(RunToEnd([this] {
              PrintTotals(run(), "\xC4\xC4 On disk A: found: \xC4\xC4",
                          run().scanTotals);
            }),
            255);
  EXPECT_EQ(recorder.Transcript(), "^C\n\n * User break *\n\n\n");
}

TEST_F(ExitHandlerTest, FatalErrorShowsAtMost80Characters) {
  const std::string message(100, 'm');
  EXPECT_EQ(RunToEnd([&] { FatalError(message); }), 0);
  // The bell takes no column: "ERROR: " and 72 characters of the message.
  EXPECT_EQ(recorder.Transcript(), "ERROR: " + std::string(72, 'm') + "\n\n");
  // Ten raw bytes: the carriage return, the bell, the seven characters of "ERROR: " and the first
  // m. The transcript leaves out the first two, hence the check on the raw output.
  EXPECT_EQ(recorder.written.substr(0, 10), "\r\aERROR: m");
  EXPECT_EQ(recorder.BellCount(), 1);
}

TEST_F(ExitHandlerTest, FatalErrorAfterTheScanStartedShowsTheTotals) {
  StartScan(" on C:");
  EXPECT_EQ(RunToEnd([] { FatalError(msg::kNotEnoughMemory); }), 0);
  EXPECT_EQ(recorder.Transcript(),
            "ERROR: Not enough memory.\n" + ConsoleTotals(" on C:"));
}

TEST_F(ExitHandlerTest, ReportFailureInsideTheHandlerEndsAtOnceWithZero) {
  StartScan(" on C:");
  run().settings.reportDeleted = 1;
  // The console part of the break is complete before the report is opened, so the error comes last
  // and the exit code changes from 255 to 0. The lines that could not be written are dropped.
  faults.FailAlways(dos::FaultOp::OpenAppend, dos::kAccessDenied);
  EXPECT_EQ(RunToEnd([] { OnUserBreak(); }), 0);
  EXPECT_EQ(recorder.Transcript(), "^C\n\n * User break *\n\n" +
                                       ConsoleTotals(" on C:") +
                                       "ERROR: Can't write \"VELMOR.REP\".\n");
  EXPECT_TRUE(run().report.closed);
  EXPECT_EQ(run().report.lines.first, nullptr);
}

TEST_F(ExitHandlerTest, HandlerRunsOnce) {
  StartScan(" on C:");
  ExitHandler(run(), 0);
  const std::string once = recorder.Transcript();
  ExitHandler(run(), 0);
  EXPECT_EQ(recorder.Transcript(), once);
  // The guard also holds across entry points: an ordinary end after two direct calls prints
  // nothing more.
  EXPECT_EQ(RunToEnd([] { EndProgram(0); }), 0);
  EXPECT_EQ(recorder.Transcript(), once);
}

TEST_F(ExitHandlerTest, RunTimeFailuresShowTheirNumberAndLocation) {
  unsigned segment = 0;
  unsigned offset = 0;
  // The location is derived from the exception's type name, which differs between compilers, so
  // the expected numbers are computed here.
  LocationOfName(typeid(std::runtime_error).name(), segment, offset);
  const std::string tail = ". Please report to QV Software " +
                           std::string(msg::kSupportPhone) + ".\n";
  // An empty transcript means that only the start of the message is checked, because the location
  // for a thrown int is not worked out here.
  struct Case {
    const char* name;
    std::function<void()> end;
    int code;
    std::string transcript;
  };
  const Case cases[] = {
      {"heap exhausted",
       [] { EndWithException(std::make_exception_ptr(std::bad_alloc())); },
       203, "\nERROR: Heap overflow error.\n"},
      {"other exception",
       [] {
         EndWithException(std::make_exception_ptr(std::runtime_error("x")));
       },
       204,
       "\nINTERNAL ERROR: 204 " + std::to_string(segment) + "-" +
           std::to_string(offset) + tail},
      {"exception of no standard type",
       [] { EndWithException(std::make_exception_ptr(42)); }, 204, ""},
      {"failure at a location", [] { EndWithFailure(216, 4660, 22136); }, 216,
       "\nINTERNAL ERROR: 216 4660-22136" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewRun();
    recorder.Clear();
    StartScan(" on C:");
    run().settings.reportDeleted = 1;
    // An unfinished status line is on the console when the failure comes; the expected transcripts
    // do not contain it.
    WriteText(run().console, "Current directory: C:\\WORK\\");
    EXPECT_EQ(RunToEnd(c.end), c.code);
    // Nothing else: no totals, no report.
    if (!c.transcript.empty()) {
      EXPECT_EQ(recorder.Transcript(), c.transcript);
    } else {
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test.
      EXPECT_EQ(recorder.Transcript().rfind("\nINTERNAL ERROR: 204 ", 0), 0u);
    }
    EXPECT_EQ(disk.Content(kReport), "");
  }
}

TEST_F(ExitHandlerTest, FailureInsideTheHandlerIsStillShown) {
  StartScan(" on C:");
  // Fails from within the handler, as it writes the "Files" line of the totals. The failure
  // message does not contain that word, so the hook does not fire again, and 216 replaces the code
  // 0 that the run was ending with.
  recorder.onWrite = [](std::string_view bytes) {
    if (bytes.find("Files") != std::string_view::npos)
      EndWithFailure(216, 1, 2);
  };
  EXPECT_EQ(RunToEnd([] { EndProgram(0); }), 216);
  EXPECT_NE(recorder.Transcript().find("INTERNAL ERROR: 216 1-2. Please report"),
            std::string::npos);
}

}  // namespace
