// The fatal signals of the host (SIGSEGV, SIGBUS, SIGFPE, SIGILL) as the
// program's run-time failures, and a screen write that is safe to use from
// a signal handler.
#pragma once

#include <cstddef>

#include "platform/code_page.h"

namespace dos {

// Failure numbers of the signals.
constexpr int kFailureSegv = 216;
constexpr int kFailureBus = 217;
constexpr int kFailureFpe = 200;
constexpr int kFailureIll = 218;

// Called from the signal handler with the signal's failure number and a
// location pair (the two 16-bit halves of the faulting address folded to
// 32 bits). It may use only async-signal-safe calls such as
// WriteRawAsyncSafe. Afterwards the handler restores the terminal and ends
// the process with the failure number as its exit code.
using FailureReport = void (*)(int number, unsigned segment, unsigned offset);

// Installs the handlers (on an alternate stack, so that a stack overflow is
// reported too). codePage is the code page of the texts that the report
// writes; its UTF-8 forms are prepared here, outside any signal handler.
void InstallFailureSignals(CodePage codePage, FailureReport report);

// Writes code-page text straight to standard output as UTF-8, with
// async-signal-safe calls only. On a terminal CR and BEL act as usual; in
// a transcript (output not a terminal) they are left out, as the screen
// backend leaves them out.
void WriteRawAsyncSafe(const char* text, size_t length);

// The location pair of an address: its 64 bits folded to 32, split into
// the high and the low 16 bits.
void LocationOfAddress(const void* address, unsigned& segment,
                       unsigned& offset);

}  // namespace dos
