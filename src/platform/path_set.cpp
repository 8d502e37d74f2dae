// The hashed path set: component hashes, the open-addressed table.
#include "platform/path_set.h"

#include <algorithm>
#include <bit>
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

// How many bytes two texts share from their start, eight at a time.
size_t CommonPrefix(std::string_view a, std::string_view b) {
  const size_t most = std::min(a.size(), b.size());
  size_t common = 0;
  while (common + 8 <= most) {
    const uint64_t differ = LoadWord(a.data() + common) ^ LoadWord(b.data() + common);
    if (differ != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return common + static_cast<size_t>(std::countr_zero(differ)) / 8;
      }
      break;
    }
    common += 8;
  }
  while (common < most && a[common] == b[common]) ++common;
  return common;
}

// Where the last "/" of a path is (npos: none), eight bytes at a time
// from the end: an index's paths are long, their last names short.
size_t LastSlash(std::string_view path) {
  size_t end = path.size();
  while (end >= 8) {
    const uint64_t word = LoadWord(path.data() + end - 8) ^ (kEveryByte * '/');
    if (((word - kEveryByte) & ~word & kHighBits) != 0) break;  // a "/" among them
    end -= 8;
  }
  while (end > 0) {
    if (path[--end] == '/') return end;
  }
  return std::string_view::npos;
}

// Calls take(component) for each component of a path, from the top; none
// for the empty path.
template <typename Take>
void EachComponent(std::string_view path, Take&& take) {
  if (path.empty()) return;
  for (size_t start = 0;;) {
    const size_t slash = path.find('/', start);
    take(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return;
    start = slash + 1;
  }
}

}  // namespace

PathSet::PathSet(bool foldCase) : seed_(RandomSeed()), foldCase_(foldCase) {}

// Eight bytes at a time; the last word is the name's last eight bytes
// (overlapping the word before), and a name of less than eight is read as
// two overlapping halves or, below four, as its first, middle and last
// bytes. With the length in the seed these words tell every name apart,
// and no byte past the name is read.
uint64_t PathSet::NameHash(std::string_view name) const {
  const char* at = name.data();
  const size_t size = name.size();
  uint64_t h = seed_ ^ (size * kMulA);
  auto take = [&](uint64_t word) {
    if (foldCase_) word = FoldWord(word);
    h = RotateLeft(h ^ (word * kMulB), 29) * kMulA;
  };
  if (size >= 8) {
    for (size_t i = 0; i + 8 < size; i += 8) take(LoadWord(at + i));
    take(LoadWord(at + size - 8));
  } else if (size >= 4) {
    uint32_t low, high;
    std::memcpy(&low, at, 4);
    std::memcpy(&high, at + size - 4, 4);
    take((uint64_t{high} << 32) | low);
  } else if (size > 0) {
    const auto byte = [&](size_t i) { return uint64_t{static_cast<unsigned char>(at[i])}; };
    take(byte(0) | (byte(size / 2) << 8) | (byte(size - 1) << 16));
  } else {
    take(0);
  }
  return h;
}

uint64_t PathSet::ChildKey(uint64_t parent, std::string_view name) const {
  return NonZero(Mix(parent * kMulB + NameHash(name)));
}

uint64_t PathSet::RootKey() const { return NonZero(Mix(seed_)); }

uint64_t PathSet::KeyOf(std::string_view path) const {
  uint64_t key = RootKey();
  EachComponent(path, [&](std::string_view name) { key = ChildKey(key, name); });
  return key;
}

PathScope PathSet::Root() const {
  PathScope root{RootKey(), false};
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
  EachComponent(path, [&](std::string_view name) { scope = Enter(scope, name); });
  return scope;
}

bool PathSet::Contains(std::string_view path) const {
  if (path.empty()) return Root().covered;
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return Contains(Root(), path);
  return Contains(ScopeOf(path.substr(0, slash)), path.substr(slash + 1));
}

// Paths mostly come in order (an index, a list), each in the directory of
// the one before: the keys of the last path's directories are kept, and
// only what differs is hashed again.
void PathSet::Add(std::string_view path) {
  const size_t slash = LastSlash(path);
  const std::string_view dir = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  AddKey(ChildKey(DirectoryKey(dir), name));
}

// The key waits in waiting_ while the next path is read, and its slot is
// fetched meanwhile: filling the table costs no wait on memory.
void PathSet::AddKey(uint64_t key) {
  if (waiting_ != 0) Insert(waiting_);
  waiting_ = key;
#if defined(__GNUC__)
  if (!slots_.empty()) __builtin_prefetch(&slots_[key & (slots_.size() - 1)], 1);
#endif
}

uint64_t PathSet::DirectoryKey(std::string_view dir) {
  if (dir.empty()) {
    lastKeys_.clear();
    lastDir_.clear();
    return RootKey();
  }
  if (dir == lastDir_) return lastKeys_.back().key;  // most often so
  // A kept directory serves when dir begins with it, up to a "/" of dir's.
  const size_t common = CommonPrefix(dir, lastDir_);
  while (!lastKeys_.empty()) {
    const size_t end = lastKeys_.back().end;
    if (end <= common && (end == dir.size() || dir[end] == '/')) break;
    lastKeys_.pop_back();
  }
  size_t start = lastKeys_.empty() ? 0 : lastKeys_.back().end + 1;
  uint64_t key = lastKeys_.empty() ? RootKey() : lastKeys_.back().key;
  while (start <= dir.size()) {
    const size_t end = std::min(dir.find('/', start), dir.size());
    key = ChildKey(key, dir.substr(start, end - start));
    lastKeys_.push_back({end, key});
    start = end + 1;
  }
  lastDir_.assign(dir);
  return key;
}

void PathSet::AddSubtree(std::string_view path) {
  const uint64_t key = KeyOf(path);
  Insert(key);
  Insert(NonZero(key ^ kSubtreeMark));
  hasSubtrees_ = true;
}

void PathSet::Clear() {
  std::vector<uint64_t>().swap(slots_);
  waiting_ = 0;
  lastKeys_.clear();
  lastDir_.clear();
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
  if (key == waiting_) return true;
  return InTable(key);
}

bool PathSet::InTable(uint64_t key) const {
  if (slots_.empty()) return false;
  const size_t mask = slots_.size() - 1;
  for (size_t i = key & mask;; i = (i + 1) & mask) {
    if (slots_[i] == key) return true;
    if (slots_[i] == 0) return false;
  }
}

void PathSet::Insert(uint64_t key) {
  if ((count_ + 1) * 5 > slots_.size() * 4) Reserve(1);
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
