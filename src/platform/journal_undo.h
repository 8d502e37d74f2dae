// What `velmor --undo LOG` puts back, read from the journal: the run to
// undo (the last one, by its start, that moved anything to the trash) and
// its items in the order the journal recorded them, each with the host
// path it came from, where it lies in the trash and what it was there.
// The same on every host; the hosts' undo acts on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace dos {

// One item of the run: moved to the trash, or removed without it.
struct UndoItem {
  bool trashed = false;
  bool isDir = false;
  std::string host;   // its absolute host path, exact (host_hex when given)
  std::string trash;  // where it lies in the trash, exact
  bool known = false;  // the identity below was recorded
  int64_t size = 0;
  int64_t mtimeNs = 0;
  uint64_t dev = 0, ino = 0;
};

// Finds the run to undo: fed every line of the journal in order.
class UndoRunFinder {
 public:
  void Line(std::string_view line);
  // The run's id, or "" when no run of the journal moved anything to the
  // trash.
  std::string Chosen() const;

 private:
  struct Seen {
    size_t first = 0;  // the line the run was first seen on (its start)
    bool trashed = false;
  };
  std::map<std::string, Seen, std::less<>> runs_;
  size_t lines_ = 0;
};

// Reads one line of the journal as an item of run: true for a "trashed"
// or "removed" record of that run (item filled), false for any other line.
bool ParseUndoItem(std::string_view line, std::string_view run, UndoItem& item);

// A path as a line of the undo shows it: control characters as "?", so
// that a name never moves the cursor nor talks to the terminal.
std::string ShownPath(std::string_view path);

}  // namespace dos
