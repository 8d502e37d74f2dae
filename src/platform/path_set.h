// A compact set of relative paths for the checks the walk makes on every
// entry: what a work tree's index lists, what dpkg installed.
//
// Each path is kept as a 64-bit hash of its components in one open-addressed
// table, 8 to 16 bytes a path whatever the paths' lengths, and the entries of
// a directory are looked up by hashing their names alone onto the
// directory's own hash (its PathScope). Two paths with one hash (about one
// chance in 2^64 for each pair) make the set hold a path it was never given:
// its users protect such a path, which is the safe side; nothing is ever
// missed. A subtree holds every path below its directory. The hashes are
// seeded for each set, so no file can be named to collide on purpose.
// Lookups change nothing and may run on several threads at once; adding
// may not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Where a directory stands in a PathSet: the hash of its path, and whether
// a subtree of the set covers it. Small and copied freely: the walk keeps
// one for each open directory.
struct PathScope {
  uint64_t key = 0;
  bool covered = false;
};

class PathSet {
 public:
  // With foldCase, ASCII letters are held and looked up without case (for
  // a host whose file names do not tell case apart).
  explicit PathSet(bool foldCase = false);

  // A path is its components joined by "/" ("src/main.c"), relative to the
  // set's root; the empty path is the root itself.
  void Add(std::string_view path);
  // A directory with everything below it (and the directory itself).
  void AddSubtree(std::string_view path);
  // Room for this many more paths without growing again.
  void Reserve(size_t paths);
  // Empty again, with the same case rule.
  void Clear();

  PathScope Root() const;
  // The scope of the subdirectory name of dir.
  PathScope Enter(const PathScope& dir, std::string_view name) const;
  // The scope of a directory given by its path.
  PathScope ScopeOf(std::string_view path) const;
  // Whether the entry name directly in dir is in the set.
  bool Contains(const PathScope& dir, std::string_view name) const {
    return dir.covered || Holds(ChildKey(dir.key, name));
  }
  // Whether a path is in the set.
  bool Contains(std::string_view path) const;
  // Fetches the slot that Contains(dir, name) will read into the cache: a
  // walk that asks this a few entries ahead finds the table in the cache
  // instead of waiting on memory for each entry.
  void Prefetch(const PathScope& dir, std::string_view name) const {
#if defined(__GNUC__)
    if (!dir.covered && !slots_.empty()) {
      __builtin_prefetch(&slots_[ChildKey(dir.key, name) & (slots_.size() - 1)]);
    }
#else
    (void)dir;
    (void)name;
#endif
  }

  // The keys held: the paths added, and one more for each subtree.
  size_t Size() const { return count_ + (waiting_ != 0 && !InTable(waiting_)); }
  size_t MemoryBytes() const { return slots_.capacity() * sizeof(uint64_t); }

 private:
  uint64_t NameHash(std::string_view name) const;
  uint64_t ChildKey(uint64_t parent, std::string_view name) const;
  uint64_t RootKey() const;
  uint64_t KeyOf(std::string_view path) const;
  uint64_t DirectoryKey(std::string_view dir);
  bool Holds(uint64_t key) const;
  bool InTable(uint64_t key) const;
  void AddKey(uint64_t key);
  void Insert(uint64_t key);
  void Grow(size_t capacity);

  // The directories of the last path added, each with where it ends in
  // lastDir_ and its key.
  struct KeptDirectory {
    size_t end;
    uint64_t key;
  };
  std::vector<KeptDirectory> lastKeys_;
  std::string lastDir_;

  std::vector<uint64_t> slots_;  // 0 is a free slot; keys are never 0
  size_t count_ = 0;             // keys in slots_
  uint64_t waiting_ = 0;         // the last key added, not yet in slots_
  uint64_t seed_;
  bool foldCase_;
  bool hasSubtrees_ = false;
};

}  // namespace dos
