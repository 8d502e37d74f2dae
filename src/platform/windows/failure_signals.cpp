// The fatal exceptions of Windows (access violation, division by zero,
// illegal instruction, stack overflow) as the program's run-time failures:
// the filter reports the failure, restores the console and ends the process
// with the failure number.
#include "platform/failure_signals.h"

#include "platform/windows/win32.h"

#include <cstdint>

#include "platform/code_page.h"

namespace dos {
namespace {

// Turns fatal exceptions into a report and an exit code. InstallFailureSignals has to run first:
// it stores the callback, the console modes and the UTF-8 form of each byte value, which the
// filter and WriteRawAsyncSafe later only look up. OnFailure numbers the exception, hands the
// number and a folded address to the callback, puts the console modes back and exits with that
// number.
FailureReport theReport = nullptr;
bool outputIsConsole = false;
DWORD savedInMode = 0;
DWORD savedOutMode = 0;

// The bytes have no terminator; length alone bounds them.
struct Utf8Form {
  char bytes[4];
  uint8_t length;
};
Utf8Form utf8Forms[256];

// 0 means the exception is not handled here, and OnFailure then passes it on.
int NumberOf(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return kFailureSegv;
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_IN_PAGE_ERROR: return kFailureBus;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return kFailureFpe;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION: return kFailureIll;
    default: return 0;
  }
}

LONG WINAPI OnFailure(EXCEPTION_POINTERS* info) {
  const int number = NumberOf(info->ExceptionRecord->ExceptionCode);
  if (number == 0) return EXCEPTION_CONTINUE_SEARCH;
  if (theReport != nullptr) {
    unsigned segment = 0, offset = 0;
    LocationOfAddress(info->ExceptionRecord->ExceptionAddress, segment, offset);
    theReport(number, segment, offset);
  }
  ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), savedInMode);
  ::SetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), savedOutMode);
  ::ExitProcess(static_cast<UINT>(number));
}

}  // namespace

void InstallFailureSignals(CodePage codePage, FailureReport report) {
  theReport = report;
  DWORD mode = 0;
  outputIsConsole = ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  savedOutMode = mode;
  ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &savedInMode);
  // The conversion builds strings, so it is done here, before a failure, when the heap can still
  // be relied on.
  for (int b = 0; b < 256; ++b) {
    const std::string form = CodePageToUtf8(codePage, std::string(1, static_cast<char>(b)));
    Utf8Form& f = utf8Forms[b];
    f.length = static_cast<uint8_t>(form.size() < 4 ? form.size() : 4);
    for (uint8_t i = 0; i < f.length; ++i) f.bytes[i] = form[i];
  }
  // Room for the filter to run after a stack overflow.
  ULONG guarantee = 64 * 1024;
  ::SetThreadStackGuarantee(&guarantee);
  ::SetUnhandledExceptionFilter(OnFailure);
}

// Uses a stack buffer and the prepared table, not the heap. Before installation the forms have
// length 0 and nothing is written.
void WriteRawAsyncSafe(const char* text, size_t length) {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  char buffer[256];
  size_t used = 0;
  auto flush = [&] {
    DWORD done = 0;
    if (used > 0) ::WriteFile(out, buffer, static_cast<DWORD>(used), &done, nullptr);
    used = 0;
  };
  for (size_t i = 0; i < length; ++i) {
    const uint8_t byte = static_cast<uint8_t>(text[i]);
    if (!outputIsConsole && (byte == '\r' || byte == 0x07)) continue;
    const Utf8Form& f = utf8Forms[byte];
    // Flushing early keeps a character whole within one write: with 254 bytes used, a 3-byte form
    // goes into the next.
    if (used + f.length > sizeof buffer) flush();
    for (uint8_t k = 0; k < f.length; ++k) buffer[used++] = f.bytes[k];
  }
  flush();
}

// Folds 64 bits into 32 by XOR of the halves: 00007FF612345678h gives 1234298Eh, so segment 1234h
// and offset 298Eh. Different addresses can share a pair.
void LocationOfAddress(const void* address, unsigned& segment, unsigned& offset) {
  const uint64_t value = reinterpret_cast<uintptr_t>(address);
  const uint32_t folded = static_cast<uint32_t>(value ^ (value >> 32));
  segment = folded >> 16;
  offset = folded & 0xFFFFu;
}

}  // namespace dos
