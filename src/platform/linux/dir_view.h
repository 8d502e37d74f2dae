// The DOS view of one host directory: the unique 8.3 name of every entry
// and each entry's attribute byte, packed time and size as the host's lstat
// gives them, kept while the directory is unchanged.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/linux/host_entry.h"

namespace dos {

// The view of one directory, identified by its device and inode and valid
// while its modification time is unchanged. Entries are in the byte order
// of their host names; entries that the program creates are appended. The
// host names of the entries read are records in one store (names), those
// of the entries the program made each in one of their own.
// Made by one thread (a reader or the walk) and, once a reader hands it
// over through the pool's lock, the walk's thread's alone, its index by
// DOS name included: no lock.
class DirView {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // entries' host names are records in names (HostName::WriteRecord).
  DirView(const struct stat& dirStat, std::vector<ViewEntry> entries,
          std::vector<char> names);
  ~DirView();
  DirView(const DirView&) = delete;
  DirView& operator=(const DirView&) = delete;

  // Same directory, unchanged since the view was made (or last touched)?
  bool Matches(const struct stat& dirStat) const;
  bool SameDirectory(const struct stat& dirStat) const;
  // Takes the directory's new time after the program's own change.
  void Touch(const struct stat& dirStat);
  uint32_t Time() const { return time_; }
  // The count of key reads (KeyEpoch) when the entries were read from the
  // host: what they show is no older than that. 0 unless it is set.
  uint64_t ReadEpoch() const { return readEpoch_; }
  void SetReadEpoch(uint64_t epoch) { readEpoch_ = epoch; }
  // Whether its entries are still as its read gave them: no listing has
  // handed them out and no other program has run since (a listing shows
  // such a view as a new read would, without looking at each entry again).
  bool AsRead() const { return asRead_; }
  void NoLongerAsRead() { asRead_ = false; }

  size_t Size() const { return entries_.size(); }
  // Room for entries held (a vector a gone view held may be larger).
  size_t Capacity() const { return entries_.capacity(); }
  // The bytes the view holds: its entries, names and index.
  size_t Bytes() const;
  ViewEntry& At(size_t index) { return entries_[index]; }
  const ViewEntry& At(size_t index) const { return entries_[index]; }

  // The entry that is not removed with this DOS name, or kNone.
  size_t FindDos(std::string_view dosName) const;
  // A listing has handed out this entry: a walk opens the directory it was
  // just given, so FindDos looks at it before it needs the index.
  void NoteListed(size_t index) const { listedLast_ = index; }
  // Makes the index by DOS name now rather than at the first FindDos (a
  // reader ahead does it for a view whose subdirectories the walk will
  // open by name).
  void PrepareIndex() const {
    if (!indexed_) MakeIndex();
  }
  size_t FindHost(std::string_view hostName) const;
  // Whether another entry (not removed) has a host name that upper-cases
  // as the one of index does (the index of the entries read by their host
  // names with ASCII letters folded is made at its first use).
  bool HasCaseTwin(size_t index) const;
  // The entries (not removed) whose DOS name has this name part (before the
  // dot), in listing order.
  void WithNamePart(std::string_view namePart, std::vector<uint32_t>& out) const;

  // The entry indices in listing order, when entries made by the program
  // are out of it; false (and order left empty) when index order is it.
  bool ListingOrder(std::vector<uint32_t>& order) const;

  // An entry made by the program (its DOS name is its host name); it is
  // appended, so that the indices held by searches stay valid. Its host
  // name is hostName, kept by the view (entry's own is not looked at).
  size_t Add(ViewEntry entry, std::string_view hostName);
  void Remove(size_t index) {
    entries_[index].removed = true;
    asRead_ = false;
  }

 private:
  // The index by DOS name is made at its first use: most directories of a
  // walk are listed and never looked into by name.
  void MakeIndex() const;

  uint64_t dev_;
  uint64_t ino_;
  struct timespec mtime_;
  uint32_t time_;
  uint64_t readEpoch_ = 0;
  bool asRead_ = true;
  std::vector<ViewEntry> entries_;
  std::vector<char> names_;
  std::vector<std::unique_ptr<char[]>> madeNames_;
  size_t sortedCount_;          // entries_[0, sortedCount_) by host name
  mutable bool indexed_ = false;
  mutable size_t listedLast_ = kNone;
  mutable std::vector<uint32_t> byDos_;  // entry indices by DOS name
  // The entries read, by host name with ASCII letters folded; empty until
  // HasCaseTwin first needs it.
  mutable std::vector<uint32_t> byFolded_;
};

// An empty vector for a new view's entries: one that a view gone on this
// thread held, so that most views cost no allocation for their entries.
std::vector<ViewEntry> TakeEntryVector();

}  // namespace dos
