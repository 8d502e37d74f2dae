// The files that go without a question, held back in listing order and
// removed together, so that the host can remove them side by side; they are
// shown in that order once their removals are made, before anything else is
// shown or looked at. The walk's status lines that come behind them wait
// with them. Every removal made is counted as soon as it is made and shown
// before the program ends, also when the end comes in the middle of a batch.
#pragma once

struct Run;

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "scan/found_item.h"

// One step held back: a file to be removed, with its entry and the number
// of the directory walk that found it, or a status line to be shown after
// the lines before it. code: what the file's removal gave, once made.
struct HeldStep {
  FoundItem item;
  dos::DirEntry entry;
  uint64_t walk = 0;
  bool isLine = false;
  std::string line;
  int code = dos::kNotStarted;
};

// A directory being walked, by number, and how many of its held files
// stayed (their removals failed): entries that keep it from being empty.
struct WalkCount {
  uint64_t walk = 0;
  uint64_t stayed = 0;
};

// What is held back, owned by the run. waiting: the steps not yet removed
// and the host's deletions of their files (one for each file step).
// settling: the batch whose removals are made, being shown; the steps
// before shown are done. walks: the directories being walked, outermost
// first, each found by its number (never by its address).
struct HeldRemovals {
  std::vector<HeldStep> waiting;
  std::vector<std::unique_ptr<dos::HeldDeletion>> deletions;
  std::vector<HeldStep> settling;
  size_t shown = 0;
  std::vector<WalkCount> walks;
  uint64_t lastWalk = 0;
};

// The walker's side: a directory walk begins (its number comes back) and
// ends; the end gives how many of its held files stayed, to be counted
// among its entries. A file that stays once its walk is over changes
// nothing: its directory was not empty.
uint64_t BeginDirectoryWalk(HeldRemovals& held);
uint64_t EndDirectoryWalk(HeldRemovals& held, uint64_t walk);

// Holds a file of the directory walked now back to be removed with others.
void HoldRemoval(Run& run, FoundItem& item, const dos::DirEntry& entry);
// A status line that must come after the held files' lines: held too while
// anything is held (true), else left to the caller to show now (false).
bool HoldStatusLine(Run& run, const std::string& line);
// Removes the files held back, together, and shows what was held in turn,
// as the handler would have shown it step by step.
void SettleRemovals(Run& run);
// For the exit handler: the files of a batch cut short by the end of the
// program whose removals were made but are not yet shown. Each is shown
// and, while the report takes lines, reported.
void ShowRemovalsMade(Run& run);
