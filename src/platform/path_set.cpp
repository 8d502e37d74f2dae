// The hashed path set: component hashes, the open-addressed table.
#include "platform/path_set.h"

#include <cstring>
#include <random>

#include "platform/byte_words.h"

namespace dos {
namespace {

constexpr uint64_t kMulA = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kMulB = 0xC2B2AE3D27D4EB4Full;
// The key of a subtree's mark, apart from the key of its directory.
constexpr uint64_t kSubtreeMark = 0x5BD1E9955BD1E995ull;
constexpr size_t kFirstCapacity = 16;

// A bijective mix of all 64 bits (the finaliser of MurmurHash3).
constexpr uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

constexpr uint64_t RotateLeft(uint64_t h, int bits) {
  return (h << bits) | (h >> (64 - bits));
}

// The ASCII capitals of a word made small, eight bytes at once.
constexpr uint64_t FoldWord(uint64_t word) {
  const uint64_t low7 = word & ~kHighBits;
  const uint64_t atLeastA = low7 + kEveryByte * (0x80 - 'A');
  const uint64_t aboveZ = low7 + kEveryByte * (0x80 - 'Z' - 1);
  const uint64_t capital = atLeastA & ~aboveZ & ~word & kHighBits;
  return word | (capital >> 2);
}

uint64_t RandomSeed() {
  std::random_device device;
  return (uint64_t{device()} << 32) ^ device();
}

uint64_t NonZero(uint64_t key) { return key == 0 ? 1 : key; }

}  // namespace

PathSet::PathSet(bool foldCase) : seed_(RandomSeed()), foldCase_(foldCase) {}

uint64_t PathSet::NameHash(std::string_view name) const {
  const char* at = name.data();
  size_t left = name.size();
  uint64_t h = seed_ ^ (left * kMulA);
  while (true) {
    uint64_t word = 0;
    if (left >= 8) {
      word = LoadWord(at);
    } else {
      std::memcpy(&word, at, left);
    }
    if (foldCase_) word = FoldWord(word);
    h = RotateLeft(h ^ (word * kMulB), 29) * kMulA;
    if (left <= 8) break;
    at += 8;
    left -= 8;
  }
  return h;
}

uint64_t PathSet::ChildKey(uint64_t parent, std::string_view name) const {
  return NonZero(Mix(parent * kMulB + NameHash(name)));
}

uint64_t PathSet::KeyOf(std::string_view path) const {
  uint64_t key = Root().key;
  if (path.empty()) return key;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    key = ChildKey(key, path.substr(start, slash - start));
    if (slash == std::string_view::npos) return key;
    start = slash + 1;
  }
}

PathScope PathSet::Root() const {
  PathScope root{NonZero(Mix(seed_)), false};
  root.covered = hasSubtrees_ && Holds(NonZero(root.key ^ kSubtreeMark));
  return root;
}

PathScope PathSet::Enter(const PathScope& dir, std::string_view name) const {
  PathScope child{ChildKey(dir.key, name), dir.covered};
  if (!child.covered && hasSubtrees_) {
    child.covered = Holds(NonZero(child.key ^ kSubtreeMark));
  }
  return child;
}

PathScope PathSet::ScopeOf(std::string_view path) const {
  PathScope scope = Root();
  if (path.empty()) return scope;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    scope = Enter(scope, path.substr(start, slash - start));
    if (slash == std::string_view::npos) return scope;
    start = slash + 1;
  }
}

bool PathSet::Contains(std::string_view path) const {
  if (path.empty()) return Root().covered;
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return Contains(Root(), path);
  return Contains(ScopeOf(path.substr(0, slash)), path.substr(slash + 1));
}

void PathSet::Add(std::string_view path) { Insert(KeyOf(path)); }

void PathSet::AddSubtree(std::string_view path) {
  const uint64_t key = KeyOf(path);
  Insert(key);
  Insert(NonZero(key ^ kSubtreeMark));
  hasSubtrees_ = true;
}

void PathSet::Clear() {
  std::vector<uint64_t>().swap(slots_);
  count_ = 0;
  hasSubtrees_ = false;
}

void PathSet::Reserve(size_t paths) {
  // A hint, often taken from a count that a file gives: no more than this
  // is made room for at once (more still fit, the table grows).
  constexpr size_t kMostReserved = size_t{1} << 24;
  if (paths > kMostReserved) paths = kMostReserved;
  size_t capacity = slots_.empty() ? kFirstCapacity : slots_.size();
  // At most four keys in five slots: a lookup that misses then reads a
  // few neighbours, most often in the same cache line.
  while ((count_ + paths) * 5 > capacity * 4) capacity *= 2;
  if (capacity != slots_.size()) Grow(capacity);
}

bool PathSet::Holds(uint64_t key) const {
  if (slots_.empty()) return false;
  const size_t mask = slots_.size() - 1;
  for (size_t i = key & mask;; i = (i + 1) & mask) {
    if (slots_[i] == key) return true;
    if (slots_[i] == 0) return false;
  }
}

void PathSet::Insert(uint64_t key) {
  Reserve(1);
  const size_t mask = slots_.size() - 1;
  for (size_t i = key & mask;; i = (i + 1) & mask) {
    if (slots_[i] == key) return;
    if (slots_[i] == 0) {
      slots_[i] = key;
      ++count_;
      return;
    }
  }
}

void PathSet::Grow(size_t capacity) {
  std::vector<uint64_t> old;
  old.swap(slots_);
  slots_.assign(capacity, 0);
  const size_t mask = capacity - 1;
  for (const uint64_t key : old) {
    if (key == 0) continue;
    size_t i = key & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = key;
  }
}

}  // namespace dos
