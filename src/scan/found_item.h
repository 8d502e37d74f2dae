// The found-item handler: show, warn, query, remove, report, count. Files
// that go without a question are held back in listing order and removed
// together, so that the host can remove them side by side; they are shown
// in that order once their removals are made, before anything else is
// shown or looked at.
#pragma once

struct Run;

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// One step held back: a file to be removed, with its entry and the count of
// live entries of its directory's walk (null once that walk is over: a file
// that stays then changes nothing), or a status line to be shown after the
// lines before it.
struct HeldStep {
  FoundItem item;
  dos::DirEntry entry;
  uint64_t* live = nullptr;
  bool isLine = false;
  std::string line;
};

// What is held back, in order, and the host's deletions of its files (one
// for each file step). live is the count of the directory being walked.
struct HeldRemovals {
  std::vector<HeldStep> steps;
  std::vector<std::unique_ptr<dos::HeldDeletion>> deletions;
  uint64_t* live = nullptr;
};

// True when the item was removed, or was held back to be removed (a file
// that then stays adds one to its directory's live count).
bool HandleFoundItem(Run& run, const std::string& directory,
                     const dos::DirEntry& entry, bool isDirectory);
// Removes the files held back, together, and shows what was held in turn,
// as the handler would have shown it step by step.
void SettleRemovals(Run& run);
// A status line that must come after the held files' lines: held too while
// anything is held (true), else left to the caller to show now (false).
bool HoldStatusLine(Run& run, const std::string& line);
// The walk of the directory whose live count this is is over.
void ForgetLiveCount(Run& run, const uint64_t* live);
