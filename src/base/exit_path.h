// The way out of the program that every layer may take: the fatal error, a
// run-time failure, the user's break and the plain end. The run provides
// them (run/exit_handler.cpp) and runs its exit handler on the way.
#pragma once

#include <string_view>

// Run-time failure numbers.
constexpr int kFailureHeapOverflow = 203;  // std::bad_alloc
constexpr int kFailureException = 204;     // any other exception
constexpr int kFailureTerminate = 207;     // std::terminate without one

// The exit code of a run that the host refused: a malformed setting, or a
// file of the run's that another run holds.
constexpr int kExitRefusedByHost = 2;

// What the exit handler of a run remembers: whether it has started, what
// of a break has been echoed, and a failure waiting to be shown.
struct ExitState {
  bool handlerStarted = false;
  bool breakEchoed = false;
  bool breakLineEnded = false;
  bool failurePending = false;
  int failureNumber = 0;
  unsigned failureSegment = 0;
  unsigned failureOffset = 0;
};

// What the run does on its way out. main registers the run's once, before
// the run starts.
class ExitPath {
 public:
  virtual ~ExitPath() = default;
  [[noreturn]] virtual void End(int exitCode) = 0;
  [[noreturn]] virtual void Fail(int number, unsigned segment,
                                 unsigned offset) = 0;
  [[noreturn]] virtual void UserBreak() = 0;
  // "Error: " + message on the run's status line, then End(0).
  [[noreturn]] virtual void Fatal(std::string_view message) = 0;
};

// The one registration point: the lower layers, the failure reports and
// the console's break handler cannot be handed the run, so they reach its
// exit path through this pointer (nullptr unregisters).
void RegisterExitPath(ExitPath* path);

// Ends the program with the exit code: runs the exit handler, then the host
// ends the process. A call while the handler runs ends at once.
[[noreturn]] void EndProgram(int exitCode);
// A run-time failure (203: heap exhausted) at a location pair.
[[noreturn]] void EndWithFailure(int number, unsigned segment, unsigned offset);
// "Error: " + message on the status line, then the end with exit code 0.
[[noreturn]] void FatalError(std::string_view message);
// The user's break, installed as the console's break handler: "^C", a line
// end, exit code 255.
void OnUserBreak();
