// The in-memory console of the unit tests: the screen model with its
// transcript in a string, bells counted, and keys taken from a queue.
#include "support/memory_console.h"

#include "platform/break_flag.h"

namespace dos {

std::string MemoryConsole::Transcript() const {
  std::string current = screen_.CurrentLine();
  return current.empty() ? released_ : released_ + current;
}

std::string MemoryConsole::CurrentLine() const { return screen_.CurrentLine(); }

void MemoryConsole::Clear() {
  released_.clear();
  screen_.TakeFinalLines();
  screen_.DeleteLine();
}

void MemoryConsole::Write(std::string_view bytes) {
  CheckBreak();
  for (char c : bytes) {
    if (screen_.Put(static_cast<uint8_t>(c))) ++bells_;
  }
  for (const std::string& line : screen_.TakeFinalLines()) {
    released_ += line;
    released_ += '\n';
  }
}

void MemoryConsole::DeleteLine() { screen_.DeleteLine(); }

int MemoryConsole::CursorColumn() { return screen_.Column(); }

void MemoryConsole::SetCursorColumn(int column) { screen_.SetColumn(column); }

// An empty queue acts as a break at this read, or, after EndInput, as the
// end of piped input.
uint8_t MemoryConsole::ReadKey() {
  CheckBreak();
  if (pos_ < keys_.size()) return static_cast<uint8_t>(keys_[pos_++]);
  if (!endAfterKeys_) BreakNow();
  endRead_ = true;
  return 'N';
}

}  // namespace dos
