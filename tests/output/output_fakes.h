// Test consoles for the output and exit tests: one that records every byte
// written and can run a hook on a write, and one with keys typed ahead that
// a discard throws away.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "support/memory_console.h"

namespace output_test {

class RecordingConsole : public dos::MemoryConsole {
 public:
  std::string written;  // every byte handed to Write, control bytes too
  std::function<void(std::string_view)> onWrite;

  void Write(std::string_view bytes) override {
    if (onWrite) onWrite(bytes);
    written += bytes;
    MemoryConsole::Write(bytes);
  }
};

// Keys in typedAhead come first and are dropped by DiscardKeys, as a
// keyboard buffer is; the queue of AddKeys is what is typed afterwards.
class TypeAheadConsole : public dos::MemoryConsole {
 public:
  std::string typedAhead;

  bool KeyPending() override {
    return !typedAhead.empty() || MemoryConsole::KeyPending();
  }
  uint8_t ReadKey() override {
    if (typedAhead.empty()) return MemoryConsole::ReadKey();
    const uint8_t key = static_cast<uint8_t>(typedAhead.front());
    typedAhead.erase(0, 1);
    return key;
  }
  void DiscardKeys() override { typedAhead.clear(); }
};

}  // namespace output_test
