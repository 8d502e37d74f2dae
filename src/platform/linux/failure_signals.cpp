// The fatal signals as run-time failures: the handlers report the failure
// through the program's report function, restore the terminal and end the
// process with the failure number.
#include "platform/failure_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/linux/linux_console.h"
#include "platform/linux/signals.h"

namespace dos {
namespace {

struct SignalKind {
  int signal;
  int number;
};
// InstallFailureSignals hooks each signal listed here and NumberOf looks its number up here, so a
// new row is both caught and numbered.
constexpr SignalKind kKinds[] = {
    {SIGSEGV, kFailureSegv},
    {SIGBUS, kFailureBus},
    {SIGFPE, kFailureFpe},
    {SIGILL, kFailureIll},
};

// Read by the handlers: set before they are installed. The report is
// published last, with release order, so that a handler that sees it sees
// the tables below ready too.
std::atomic<FailureReport> theReport{nullptr};
static_assert(std::atomic<FailureReport>::is_always_lock_free);
volatile sig_atomic_t outputIsTerminal = 0;

// The UTF-8 form of every code-page byte, built before any signal comes.
struct Utf8Form {
  char bytes[4];
  uint8_t length;
};
Utf8Form utf8Forms[256];

// Enough for the handler to run when the stack itself has overflowed.
alignas(16) char alternateStack[64 * 1024];

// Picks the shortest form by range and fills at most the four bytes of Utf8Form. For U+2588 the
// three-byte case gives E2 (2588h >> 12 is 2), 96 (the middle six bits are 16h) and 88 (the low
// six are 08h).
void EncodeUtf8(char32_t ch, Utf8Form& form) {
  if (ch < 0x80) {
    form.bytes[0] = static_cast<char>(ch);
    form.length = 1;
  } else if (ch < 0x800) {
    form.bytes[0] = static_cast<char>(0xC0 | (ch >> 6));
    form.bytes[1] = static_cast<char>(0x80 | (ch & 0x3F));
    form.length = 2;
  } else if (ch < 0x10000) {
    form.bytes[0] = static_cast<char>(0xE0 | (ch >> 12));
    form.bytes[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    form.bytes[2] = static_cast<char>(0x80 | (ch & 0x3F));
    form.length = 3;
  } else {
    form.bytes[0] = static_cast<char>(0xF0 | (ch >> 18));
    form.bytes[1] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    form.bytes[2] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    form.bytes[3] = static_cast<char>(0x80 | (ch & 0x3F));
    form.length = 4;
  }
}

void PrepareUtf8Forms(CodePage codePage) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    // Control bytes stay themselves; the screen acts on them.
    const char32_t ch = byte < 0x20 ? byte
                                    : CodePageToUnicode(codePage,
                                                        static_cast<uint8_t>(byte));
    EncodeUtf8(ch, utf8Forms[byte]);
  }
}

// Uses nothing but write(), which a signal handler may call. A short write goes on from where it
// stopped and EINTR is retried; after another error the rest is dropped, as the handler has
// nowhere to report it.
void WriteAll(const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t done = ::write(STDOUT_FILENO, bytes, length);
    if (done < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += done;
    length -= static_cast<size_t>(done);
  }
}

int NumberOf(int signal) {
  for (const SignalKind& kind : kKinds)
    if (kind.signal == signal) return kind.number;
  return kFailureSegv;
}

void OnFailureSignal(int signal, siginfo_t* info, void* /*context*/) {
  const int savedErrno = errno;
  const int number = NumberOf(signal);
  unsigned segment = 0;
  unsigned offset = 0;
  LocationOfAddress(info ? info->si_addr : nullptr, segment, offset);
  WritePendingTranscriptFromSignal();  // the lines before the failure first
  if (const FailureReport report = theReport.load(std::memory_order_acquire))
    report(number, segment, offset);
  RestoreTerminalFromSignal();
  errno = savedErrno;
  ::_exit(number);
}

}  // namespace

void InstallFailureSignals(CodePage codePage, FailureReport report) {
  outputIsTerminal = ::isatty(STDOUT_FILENO) == 1 ? 1 : 0;
  PrepareUtf8Forms(codePage);
  theReport.store(report, std::memory_order_release);

  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  ::sigaltstack(&stack, nullptr);

  struct sigaction action{};
  action.sa_sigaction = &OnFailureSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const SignalKind& kind : kKinds) ::sigaction(kind.signal, &action, nullptr);
}

// Needs the table that InstallFailureSignals builds: before that each form has length 0 and
// nothing is written. The buffer is on the stack because a handler must not allocate.
void WriteRawAsyncSafe(const char* text, size_t length) {
  char buffer[512];
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t byte = static_cast<uint8_t>(text[i]);
    if (!outputIsTerminal && (byte == '\r' || byte == '\a')) continue;
    const Utf8Form& form = utf8Forms[byte];
    // Flushing before a form that does not fit keeps its bytes together in one buffer.
    if (used + form.length > sizeof buffer) {
      WriteAll(buffer, used);
      used = 0;
    }
    for (uint8_t k = 0; k < form.length; ++k) buffer[used++] = form.bytes[k];
  }
  WriteAll(buffer, used);
}

// Folds a 64-bit address into two 16-bit halves by XORing its upper 32 bits into the lower.
// 00007F1234567890h becomes 34567890h ^ 7F12h = 34560782h, so segment 3456h and offset 0782h. Null
// gives 0:0, and different addresses can share a pair.
void LocationOfAddress(const void* address, unsigned& segment,
                       unsigned& offset) {
  const uint64_t value = reinterpret_cast<uintptr_t>(address);
  const uint32_t folded = static_cast<uint32_t>(value ^ (value >> 32));
  segment = folded >> 16;
  offset = folded & 0xFFFFu;
}

}  // namespace dos
