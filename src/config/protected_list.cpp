// The three protected lists and their disk copies: elements are appended as
// heap blocks, looked up from the most recent back, copied per disk and
// merged back after it. Hash tables over the paths and the directories
// give those lookups in constant time, with the answers of a search
// through the whole list.
#include "config/protected_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "base/exit_path.h"
#include "base/text_limits.h"
#include "messages/messages.h"
#include "output/console_helpers.h"
#include "output/line_list.h"
#include "platform/dos_path.h"
#include "settings/settings.h"
#include "settings/target_match.h"
#include "settings/target_set.h"

ProtectedLists::~ProtectedLists() {
  for (ProtectedList* list :
       {&DontScan, &DontRemoveFiles, &DontRemoveDirs, &DontScanCopy,
        &DontRemoveFilesCopy, &DontRemoveDirsCopy})
    FreeList(*list);
}

namespace {

// The extension under which pending report lines are flushed.
constexpr size_t kFirstSlotCount = 64;

std::string PathOf(const ListEntry& entry) {
  return entry.dir + entry.name + entry.ext;
}

// ---- The index ---------------------------------------------------------
//
// A path is (dir, name, ext). A lookup gives its name and extension as one
// text, which splits back at its first dot: an element's name never holds
// a dot, and its extension is empty or begins with one.

uint64_t Fnv(uint64_t hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The 64 bits folded into the 32 that the tables use.
uint32_t Folded(uint64_t hash) {
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

uint64_t DirFnv(std::string_view dir) {
  return Fnv(14695981039346656037ull, dir);
}

uint32_t DirHash(std::string_view dir) { return Folded(DirFnv(dir)); }

uint32_t PathHash(std::string_view dir, std::string_view name,
                  std::string_view ext) {
  return Folded(Fnv(Fnv(DirFnv(dir), name), ext));
}

uint32_t PathHashOf(const ListEntry& entry) { return entry.pathHash; }

uint32_t DirHashOf(const ListEntry& entry) { return DirHash(entry.dir); }

bool SamePath(const ListEntry& entry, std::string_view dir,
              std::string_view name, std::string_view ext) {
  return entry.name == name && entry.ext == ext && entry.dir == dir;
}

// The same, for a chained element whose hash is known to equal or not.
bool SamePath(const ListEntry& entry, uint32_t hash, std::string_view dir,
              std::string_view name, std::string_view ext) {
  return entry.pathHash == hash && SamePath(entry, dir, name, ext);
}

// One of the two tables: which link chains it and how its key is hashed.
struct Table {
  ListIndex& index;
  ListEntry* ListEntry::*chain;
  uint32_t (*hashOf)(const ListEntry&);
};

ListEntry*& SlotOf(const ListIndex& index, uint32_t hash) {
  return index.slots[hash & (index.slotCount - 1)];
}

void Chain(const Table& table, ListEntry* entry, uint32_t hash) {
  ListEntry*& slot = SlotOf(table.index, hash);
  entry->*table.chain = slot;
  slot = entry;
  ++table.index.keys;
}

// The slot arrays are the host's lookup aid, not blocks of the program's
// heap: only list elements and pending lines are charged to the budget, so
// a list fits in it exactly as it did without the tables.
void FreeSlots(ListIndex& index) {
  std::free(index.slots);
  index = ListIndex{};
}

// A slot array twice the size (the first one of 64), with the chained
// elements moved over. False, with the table as it was, when the host has
// no memory for it: the chains then grow longer but stay complete.
bool Grow(const Table& table) {
  ListIndex& index = table.index;
  const size_t count = index.slotCount ? 2 * index.slotCount : kFirstSlotCount;
  void* block = std::calloc(count, sizeof(ListEntry*));
  if (!block) return false;
  ListIndex grown;
  grown.slots = static_cast<ListEntry**>(block);
  grown.slotCount = count;
  for (size_t i = 0; i < count; ++i) grown.slots[i] = nullptr;
  const Table into{grown, table.chain, table.hashOf};
  for (size_t i = 0; i < index.slotCount; ++i) {
    for (ListEntry* e = index.slots[i]; e;) {
      ListEntry* following = e->*table.chain;
      Chain(into, e, table.hashOf(*e));
      e = following;
    }
  }
  FreeSlots(index);
  index = grown;
  return true;
}

void DropIndex(ProtectedList& list) {
  FreeSlots(list.paths);
  FreeSlots(list.dirs);
  list.unindexed = true;
}

bool Indexed(const ProtectedList& list) {
  return !list.unindexed && list.paths.slotCount != 0;
}

ListEntry* FindPath(const ProtectedList& list, uint32_t hash,
                    std::string_view dir, std::string_view name,
                    std::string_view ext) {
  for (ListEntry* e = SlotOf(list.paths, hash); e; e = e->pathChain)
    if (SamePath(*e, hash, dir, name, ext)) return e;
  return nullptr;
}

ListEntry* FindDir(const ProtectedList& list, uint32_t hash,
                   std::string_view dir) {
  for (ListEntry* e = SlotOf(list.dirs, hash); e; e = e->dirChain)
    if (e->dir == dir) return e;
  return nullptr;
}

// Chains a new last element into the tables that lack its key. The first
// tables are made with the first element; a list that gets none is
// searched element by element from then on.
void IndexEntry(ProtectedList& list, ListEntry* entry) {
  if (list.unindexed) return;
  const Table paths{list.paths, &ListEntry::pathChain, &PathHashOf};
  const Table dirs{list.dirs, &ListEntry::dirChain, &DirHashOf};
  if (list.paths.slotCount == 0 && (!Grow(paths) || !Grow(dirs))) {
    DropIndex(list);
    return;
  }
  if (ListEntry* same = FindPath(list, entry->pathHash, entry->dir, entry->name,
                                 entry->ext)) {
    same->latest = entry;
  } else {
    entry->latest = entry;
    if (list.paths.keys >= list.paths.slotCount) Grow(paths);
    Chain(paths, entry, entry->pathHash);
  }
  const uint32_t dirHash = DirHash(entry->dir);
  if (!FindDir(list, dirHash, entry->dir)) {
    if (list.dirs.keys >= list.dirs.slotCount) Grow(dirs);
    Chain(dirs, entry, dirHash);
  }
}

// ---- The elements ------------------------------------------------------

// A block for one element: on a first shortage the pending report lines are
// written out to release theirs; on a second the run ends.
void* AllocateEntry(dos::HeapBudget& heap, PendingFile* spill) {
  void* block = TryAlloc(heap, sizeof(ListEntry));
  if (block) return block;
  if (spill) spill->Flush();
  block = TryAlloc(heap, sizeof(ListEntry));
  if (!block) FatalError(msg::kNotEnoughMemory);
  return block;
}

// The lookup of a list without tables: element by element from the last.
ListEntry* LastListed(const ProtectedList& list, std::string_view directory,
                      std::string_view name, std::string_view ext,
                      bool& noEntryInDir) {
  for (ListEntry* entry = list.last; entry; entry = entry->prev) {
    if (entry->dir != directory) continue;
    noEntryInDir = false;
    if (entry->name == name && entry->ext == ext) return entry;
  }
  return nullptr;
}

ListEntry* FirstWithPath(const ProtectedList& list, const ListEntry& w) {
  if (Indexed(list)) return FindPath(list, w.pathHash, w.dir, w.name, w.ext);
  ListEntry* m = list.first;
  while (m && !SamePath(*m, w.dir, w.name, w.ext)) m = m->next;
  return m;
}

}  // namespace

void AddEntry(ProtectedList& list, std::string_view path, ListState state,
              uint8_t nonEmpty) {
  dos::SplitPath parts = dos::SplitDosPath(dos::ExpandPath(*list.dos, path));
  if (parts.dir.empty()) FatalError(msg::kInvalidListName);

  ListEntry* entry = new (AllocateEntry(*list.heap, list.spill)) ListEntry;
  entry->dir = std::move(parts.dir);
  entry->name = std::move(parts.name);
  entry->ext = std::move(parts.ext);
  entry->state = state;
  entry->nonEmpty = nonEmpty;
  entry->pathHash = PathHash(entry->dir, entry->name, entry->ext);
  entry->prev = list.last;
  if (list.last)
    list.last->next = entry;
  else
    list.first = entry;
  list.last = entry;
  IndexEntry(list, entry);
}

bool IsListed(ProtectedList& list, std::string_view directory,
              std::string_view nameExt, bool& noEntryInDir) {
  nameExt = nameExt.substr(0, kMaxFileName);
  const size_t dot = std::min(nameExt.find('.'), nameExt.size());
  const std::string_view name = nameExt.substr(0, dot);
  const std::string_view ext = nameExt.substr(dot);
  noEntryInDir = true;
  ListEntry* entry = nullptr;
  if (Indexed(list)) {
    if (!FindDir(list, DirHash(directory), directory)) return false;
    noEntryInDir = false;
    entry =
        FindPath(list, PathHash(directory, name, ext), directory, name, ext);
    if (entry) entry = entry->latest;
  } else {
    entry = LastListed(list, directory, name, ext, noEntryInDir);
  }
  if (!entry) return false;
  if (entry->state != ListState::Permanent) entry->state = ListState::Found;
  return true;
}

ProtectedList MakeDiskCopy(const ProtectedList& list, bool enabled,
                           std::string_view startDirectory, bool scanSubdirs) {
  ProtectedList copy;
  copy.spill = list.spill;
  copy.heap = list.heap;
  copy.dos = list.dos;
  if (!enabled) return copy;
  for (const ListEntry* entry = list.first; entry; entry = entry->next) {
    const std::string_view dir = entry->dir;
    if (!dir.starts_with(startDirectory)) continue;
    if (!scanSubdirs && dir.size() != startDirectory.size()) continue;
    AddEntry(copy, PathOf(*entry), ListState::NotFound, entry->nonEmpty);
  }
  return copy;
}

void MergeDiskCopy(ProtectedList& list, ProtectedList& diskCopy,
                   const Settings& settings, const TargetSet& targets) {
  for (const ListEntry* w = diskCopy.first; w; w = w->next) {
    ListEntry* m = FirstWithPath(list, *w);
    if (!m || m->state == ListState::Permanent) continue;
    ListState state = ListState::Found;
    // With /T an element that the scan could have met takes its result.
    if (settings.dropMissingElements &&
        (m->name.empty() || MatchTarget(targets, settings.deleteEmptyFiles,
                                        m->name, m->ext, m->nonEmpty)
                                    .kind != MatchKind::None))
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
    FreeBlock(*list.heap, entry, sizeof(ListEntry));
    entry = prev;
  }
  FreeSlots(list.paths);
  FreeSlots(list.dirs);
  PendingFile* spill = list.spill;
  dos::HeapBudget* heap = list.heap;
  dos::Dos* dos = list.dos;
  list = ProtectedList{};
  list.spill = spill;
  list.heap = heap;
  list.dos = dos;
}
