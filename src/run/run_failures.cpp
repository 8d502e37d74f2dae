// Run-time failures: uncaught exceptions, std::terminate and the fatal
// signals reported with their numbers and location pairs.
#include "run/run_failures.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <typeinfo>

#include "messages/messages.h"
#include "platform/failure_signals.h"
#include "run/exit_handler.h"

namespace {

// Appends text to memory that the caller owns, without allocating. Characters past the size are
// dropped silently and no terminating zero is written, so a reader must take the length from Used.
class Buffer {
 public:
  Buffer(char* data, size_t size) : data_(data), size_(size) {}
  void Add(std::string_view text) {
    for (char c : text)
      if (used_ < size_) data_[used_++] = c;
  }
  void AddNumber(unsigned long value) {
    char digits[24];
    size_t count = 0;
    // Digits come out lowest first: 203 is stored as 3, 0, 2 and then added from the back. The
    // test stands at the end so that 0 still gives one digit.
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0);
    while (count > 0) Add(std::string_view(&digits[--count], 1));
  }
  size_t Used() const { return used_; }

 private:
  char* data_;
  size_t size_;
  size_t used_ = 0;
};

// Runs inside the signal handler: only the buffer and raw writes.
void ReportSignalFailure(int number, unsigned segment, unsigned offset) {
  char text[256];
  const size_t length =
      FormatInternalError(text, sizeof text, number, segment, offset);
  dos::WriteRawAsyncSafe("\r\n", 2);
  dos::WriteRawAsyncSafe(text, length);
  dos::WriteRawAsyncSafe("\r\n", 2);
}

// A second terminate (on another thread too, or from the exit path itself)
// ends at once: the first one reports the failure.
void OnTerminate() {
  static std::atomic<bool> terminating{false};
  static_assert(std::atomic<bool>::is_always_lock_free);
  if (terminating.exchange(true)) std::abort();
  // Null when std::terminate was called with no exception in flight; there is then no type name to
  // hash, and the failure is reported at 0-0.
  if (std::exception_ptr error = std::current_exception())
    EndWithException(error);
  EndWithFailure(kFailureTerminate, 0, 0);
}

}  // namespace

void EndWithException(std::exception_ptr error) {
  const char* name = "unknown exception";
  bool heap = false;
  try {
    // Rethrowing recovers the type. std::bad_alloc must be caught before its base std::exception,
    // or it would end as a general exception. Types outside std::exception keep the default name
    // and so share one location.
    std::rethrow_exception(error);
  } catch (const std::bad_alloc& e) {
    heap = true;
    name = typeid(e).name();
  } catch (const std::exception& e) {
    name = typeid(e).name();
  } catch (...) {
  }
  unsigned segment = 0;
  unsigned offset = 0;
  LocationOfName(name, segment, offset);
  EndWithFailure(heap ? kFailureHeapOverflow : kFailureException, segment,
                 offset);
}

void InstallFailureReports() {
  dos::InstallFailureSignals(msg::kCodePage, &ReportSignalFailure);
  std::set_terminate(&OnTerminate);
}

void LocationOfName(std::string_view name, unsigned& segment,
                    unsigned& offset) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : name) {
    // The cast keeps a negative char from being sign-extended into the upper 24 bits of the hash.
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  // The name "a" hashes to E40C292C hexadecimal, which gives segment 58380 and offset 10540.
  segment = hash >> 16;
  offset = hash & 0xFFFFu;
}

size_t FormatInternalError(char* buffer, size_t size, int number,
                           unsigned segment, unsigned offset) {
  Buffer text(buffer, size);
  text.Add(msg::kInternalError);
  text.AddNumber(static_cast<unsigned long>(number < 0 ? 0 : number));
  text.Add(" ");
  text.AddNumber(segment);
  text.Add("-");
  text.AddNumber(offset);
  text.Add(msg::kPleaseReport);
  text.Add(" ");
  text.Add(msg::kSupportPhone);
  text.Add(".");
  return text.Used();
}
