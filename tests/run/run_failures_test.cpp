// std::terminate as a run-time failure: the exit handler shows the internal
// error and the program ends with the failure's number.
#include "run/run_failures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "run/exit_handler.h"
#include "scan/run.h"
#include "support/memory_console.h"
#include "support/memory_dos.h"

namespace {

// Ends the child process for real, with the screen on standard error.
class ExitingDos : public dos::MemoryDos {
 public:
  explicit ExitingDos(dos::MemoryConsole& console) : console_(console) {}
  [[noreturn]] void Terminate(int exitCode) override {
    std::fputs(console_.Transcript().c_str(), stderr);
    std::_Exit(exitCode);
  }

 private:
  dos::MemoryConsole& console_;
};

void TerminateInsideTheRun(bool withException) {
  static dos::MemoryConsole console;
  static ExitingDos disk(console);
  static dos::HeapBudget heap;
  static Run run(disk, console, heap);
  static ProgramExit exitPath(run);
  RegisterExitPath(&exitPath);
  InstallFailureReports();
  if (!withException) std::terminate();
  try {
    throw std::logic_error("broken");
  } catch (...) {
    std::terminate();  // as a throw out of a noexcept function would
  }
}

TEST(RunFailuresDeathTest, TerminateEndsAsAnInternalError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(TerminateInsideTheRun(false), ::testing::ExitedWithCode(207),
              "INTERNAL ERROR: 207 0-0\\. Please report to QV Software");
  EXPECT_EXIT(TerminateInsideTheRun(true), ::testing::ExitedWithCode(204),
              "INTERNAL ERROR: 204 .+-.+\\. Please report");
}

}  // namespace
