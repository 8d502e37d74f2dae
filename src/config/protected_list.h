// The three protected lists, their disk copies and the operations on them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "output/line_list.h"
#include "platform/dos.h"
#include "platform/heap_budget.h"
#include "settings/settings.h"
#include "settings/target_set.h"

// What the run knows of an element: not met on the disk, met there, kept
// whatever the scan finds, or added during this run.
enum class ListState : uint8_t {
  NotFound = 0,
  Found = 1,
  Permanent = 16,
  New = 17,
};

struct ListEntry {
  std::string dir;   // ends in "\", at most 67 kept
  std::string name;  // at most 8
  std::string ext;   // with its dot, at most 4
  ListEntry* next = nullptr;
  ListEntry* prev = nullptr;
  ListState state = ListState::NotFound;
  uint8_t nonEmpty = 0;
  uint32_t pathHash = 0;  // of dir, name and ext, for the path table
  // The list's index. Only the first element of each path is chained into
  // the path table, and only the first of each directory into the
  // directory table; the first of a path also knows the path's last one.
  ListEntry* pathChain = nullptr;
  ListEntry* dirChain = nullptr;
  ListEntry* latest = nullptr;
};

// A chained hash table over a list's elements; its slot array is a heap
// block like the elements.
struct ListIndex {
  ListEntry** slots = nullptr;
  size_t slotCount = 0;  // a power of two; 0 before the first element
  size_t keys = 0;       // the elements chained
};

struct ProtectedList {
  ListEntry* first = nullptr;
  ListEntry* last = nullptr;
  // The list holds the elements that its sections of configFile gave it
  // (the reader loaded it); FreeList clears it. The writer carries the old
  // element lines of a list that does not over into the new file.
  bool fromFile = false;
  // The lookups go through these tables while they cover every element;
  // once the host has had no memory for them the list is searched element by
  // element (the same answers, only slower) until FreeList.
  ListIndex paths;
  ListIndex dirs;
  bool unindexed = false;
  // The file whose waiting lines are written out to free their blocks when
  // the heap has none for an element (the run's report); none when null.
  // It stays with the list through FreeList and goes to its disk copies.
  PendingFile* spill = nullptr;
  // The budget that the elements are charged to and the DOS whose current
  // directories complete their paths (set by the owner before the first
  // element); they too stay through FreeList and go to the copies.
  dos::HeapBudget* heap = nullptr;
  dos::Dos* dos = nullptr;
};

void FreeList(ProtectedList& list);

// The three lists of a run and their disk copies, rebuilt for each ScanDisk.
// They give their elements back when they go.
struct ProtectedLists {
  ProtectedLists() = default;
  ProtectedLists(const ProtectedLists&) = delete;
  ProtectedLists& operator=(const ProtectedLists&) = delete;
  ~ProtectedLists();

  ProtectedList DontScan, DontRemoveFiles, DontRemoveDirs;
  ProtectedList DontScanCopy, DontRemoveFilesCopy, DontRemoveDirsCopy;
};

void AddEntry(ProtectedList& list, std::string_view path, ListState state,
              uint8_t nonEmpty);
bool IsListed(ProtectedList& list, std::string_view directory,
              std::string_view nameExt, bool& noEntryInDir);
inline bool IsListed(ProtectedList& list, std::string_view directory,
                     std::string_view nameExt) {
  bool noEntryInDir;
  return IsListed(list, directory, nameExt, noEntryInDir);
}
ProtectedList MakeDiskCopy(const ProtectedList& list, bool enabled,
                           std::string_view startDirectory, bool scanSubdirs);
// With dropMissingElements (/T) an element that the scan could have met
// (one the targets match) takes its result from the disk copy.
void MergeDiskCopy(ProtectedList& list, ProtectedList& diskCopy,
                   const Settings& settings, const TargetSet& targets);
void FreeList(ProtectedList& list);
