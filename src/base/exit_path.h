// The way out of the program that every layer may take: the fatal error, a
// run-time failure and the plain end. The run provides them (exit_handler.cpp)
// and runs its exit handler on the way.
#pragma once

#include <string_view>

// Run-time failure numbers.
constexpr int kFailureHeapOverflow = 203;  // std::bad_alloc
constexpr int kFailureException = 204;     // any other exception
constexpr int kFailureTerminate = 207;     // std::terminate without one

// Ends the program with the exit code: runs the exit handler, then the host
// ends the process. A call while the handler runs ends at once.
[[noreturn]] void EndProgram(int exitCode);
// A run-time failure (203: heap exhausted) at a location pair.
[[noreturn]] void EndWithFailure(int number, unsigned segment, unsigned offset);
// "Error: " + message on the status line, then the end with exit code 0.
[[noreturn]] void FatalError(std::string_view message);
