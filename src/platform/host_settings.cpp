// The host settings that read the same on every host: VELMOR_HEAP,
// VELMOR_THREADS and the on/off switches, and the form of their one-line
// errors.
#include "platform/host_settings.h"

#include <algorithm>
#include <limits>

namespace dos {
namespace {

// Checks setting values and the GNU options as plain text handed in by the caller; nothing here
// reads the environment or prints. Each parser answers true with its result set, or false with a
// one-line error that names the variable. The result is written only on success, so a default the
// caller put there survives a failure.
constexpr std::string_view kHeapVar = "VELMOR_HEAP: ";
constexpr std::string_view kThreadsVar = "VELMOR_THREADS: ";

}  // namespace

std::string QuotedSetting(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.push_back('"');
  quoted.append(text);
  quoted.push_back('"');
  return quoted;
}

bool ParseHeapBudget(std::string_view value, size_t& bytes,
                     std::string& error) {
  if (value.empty()) {
    error = std::string(kHeapVar) + "not a number of bytes: \"\"";
    return false;
  }
  size_t total = 0;
  for (char c : value) {
    if (c < '0' || c > '9') {
      error = std::string(kHeapVar) + "not a number of bytes: " + QuotedSetting(value);
      return false;
    }
    const size_t digit = static_cast<size_t>(c - '0');
    // Tested before multiplying, as the product would wrap. With a 64-bit size_t, a total of
    // 1844674407370955161 may still take the digit 5 (the maximum) but not 6.
    if (total > (std::numeric_limits<size_t>::max() - digit) / 10) {
      error = std::string(kHeapVar) + "too large: " + QuotedSetting(value);
      return false;
    }
    total = total * 10 + digit;
  }
  bytes = total;
  return true;
}

bool ParseThreadCount(std::string_view value, unsigned& threads,
                      std::string& error) {
  constexpr unsigned kMost = 64;
  unsigned total = 0;
  for (char c : value) {
    if (c < '0' || c > '9') {
      // Zero doubles as the mark of a bad digit, so "12x" and "0" meet the same error below.
      total = 0;
      break;
    }
    // Capping at 640 keeps the next step at 6409 or less, so no length of input overflows:
    // "100000" goes 1, 10, 100, 640, 640, 640 and ends as 64.
    total = std::min(total * 10 + static_cast<unsigned>(c - '0'), kMost * 10);
  }
  if (value.empty() || total == 0) {
    error = std::string(kThreadsVar) + "not a number of threads from 1 up: " +
            QuotedSetting(value);
    return false;
  }
  threads = std::min(total, kMost);
  return true;
}

bool ParseSwitchSetting(std::string_view variable, std::string_view value,
                        bool& on, std::string& error) {
  if (value != "0" && value != "1") {
    error = std::string(variable) + ": not 0 or 1: " + QuotedSetting(value);
    return false;
  }
  on = value == "1";
  return true;
}

bool GnuOptionText(int argc, char** argv, std::string_view helpText,
                   std::string_view versionLine, std::string_view& text) {
  if (argc != 2) return false;
  const std::string_view option = argv[1];
  if (option == "--help") {
    text = helpText;
  } else if (option == "--version") {
    text = versionLine;
  } else {
    return false;
  }
  return true;
}

}  // namespace dos
