// The three protected lists and their disk copies: elements are appended as
// heap blocks, looked up from the most recent back, copied per disk and
// merged back after it.
#include "config/protected_list.h"

#include <new>
#include <string>

#include "messages/messages.h"
#include "output/console_helpers.h"
#include "output/line_list.h"
#include "platform/dos_path.h"
#include "run/exit_handler.h"
#include "run/text_limits.h"
#include "scan/target_match.h"
#include "settings/settings.h"

ProtectedList DontScan, DontRemoveFiles, DontRemoveDirs;
ProtectedList DontScanCopy, DontRemoveFilesCopy, DontRemoveDirsCopy;

namespace {

// The extension under which pending report lines are flushed.
constexpr std::string_view kReportExtension = ".REP";

std::string PathOf(const ListEntry& entry) {
  return entry.dir + entry.name + entry.ext;
}

// A block for one element: on a first shortage the pending report lines are
// written out to release theirs, on a second the run ends.
void* AllocateEntry() {
  void* block = TryAlloc(sizeof(ListEntry));
  if (block) return block;
  FlushLines(reportFile, reportLines, kReportExtension);
  block = TryAlloc(sizeof(ListEntry));
  if (!block) FatalError(msg::kNotEnoughMemory);
  return block;
}

}  // namespace

void AddEntry(ProtectedList& list, std::string_view path, uint8_t state,
              uint8_t nonEmpty) {
  dos::SplitPath parts = dos::SplitDosPath(dos::ExpandPath(path));
  if (parts.dir.empty()) FatalError(msg::kInvalidListName);

  ListEntry* entry = new (AllocateEntry()) ListEntry;
  entry->dir = std::move(parts.dir);
  entry->name = std::move(parts.name);
  entry->ext = std::move(parts.ext);
  entry->state = state;
  entry->nonEmpty = nonEmpty;
  entry->prev = list.last;
  if (list.last)
    list.last->next = entry;
  else
    list.first = entry;
  list.last = entry;
}

bool IsListed(ProtectedList& list, std::string_view directory,
              std::string_view nameExt, bool& noEntryInDir) {
  nameExt = nameExt.substr(0, kMaxFileName);
  noEntryInDir = true;
  for (ListEntry* entry = list.last; entry; entry = entry->prev) {
    if (entry->dir != directory) continue;
    noEntryInDir = false;
    if (nameExt.starts_with(entry->name) &&
        nameExt.substr(entry->name.size()) == entry->ext) {
      if (entry->state != Permanent) entry->state = Found;
      return true;
    }
  }
  return false;
}

ProtectedList MakeDiskCopy(const ProtectedList& list, bool enabled,
                           std::string_view startDirectory, bool scanSubdirs) {
  ProtectedList copy;
  if (!enabled) return copy;
  for (const ListEntry* entry = list.first; entry; entry = entry->next) {
    const std::string_view dir = entry->dir;
    if (!dir.starts_with(startDirectory)) continue;
    if (!scanSubdirs && dir.size() != startDirectory.size()) continue;
    AddEntry(copy, PathOf(*entry), NotFound, entry->nonEmpty);
  }
  return copy;
}

void MergeDiskCopy(ProtectedList& list, ProtectedList& diskCopy) {
  for (const ListEntry* w = diskCopy.first; w; w = w->next) {
    ListEntry* m = list.first;
    while (m && (m->dir != w->dir || m->name != w->name || m->ext != w->ext))
      m = m->next;
    if (!m || m->state == Permanent) continue;
    uint8_t state = Found;
    // With /T an element that the scan could have met takes its result.
    if (settings.dropMissingElements &&
        (m->name.empty() ||
         MatchTarget(m->name, m->ext, m->nonEmpty).kind != MatchKind::None))
      state = w->state;
    m->state = state;
  }
  FreeList(diskCopy);
}

void FreeList(ProtectedList& list) {
  ListEntry* entry = list.last;
  while (entry) {
    ListEntry* prev = entry->prev;
    entry->~ListEntry();
    FreeBlock(entry, sizeof(ListEntry));
    entry = prev;
  }
  list.first = nullptr;
  list.last = nullptr;
  list.fromFile = false;
}
