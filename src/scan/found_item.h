// The found-item handler: show, warn, query, remove, report, count. Files
// that go without a question are held back (scan/held_removals.h) and shown
// here once their removals are made.
#pragma once

struct Run;

#include <cstdint>
#include <string>

#include "platform/dos.h"
#include "settings/target_match.h"

// What the handler knows about one found item.
struct FoundItem {
  bool isDir = false;
  bool empty = false;
  uint8_t attr = 0;
  int64_t size = 0;
  std::string fullPath;
  std::string sizeText;
  MatchKind kind = MatchKind::None;
  bool complementary = false;
  std::string warnText;
  int listedLines = 0;
  bool readOnly = false;
  bool hidden = false;
  bool system = false;
  bool Protected() const { return readOnly || system; }
};

// True when the item was removed, or was held back to be removed (a held
// file that then stays is counted among its directory's entries).
bool HandleFoundItem(Run& run, const std::string& directory,
                     const dos::DirEntry& entry, bool isDirectory);
// A file that HandleFoundItem held back, once its removal has been made
// (code: what it gave; dos::kNotStarted when it was never started): shown,
// reported and, when it was not removed, taken on as the handler does with
// an item; a removal made is counted already (CountRemoved). True when the
// file was removed.
bool ShowHeldFile(Run& run, FoundItem& item, const dos::DirEntry& entry,
                  int code);
// A removal in the run's totals.
void CountRemoved(Run& run, const FoundItem& item);
// A held file that was removed but not yet shown when the program ends:
// its removed line and, while the report takes lines, its report line.
void ShowRemovedAtEnd(Run& run, const FoundItem& item);
