// Parsing a git index: the header, the entries, the extensions, and the
// split index's shared part.
#include "platform/git_index.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/big_endian.h"
#include "platform/ewah_bitmap.h"

namespace dos {
namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kStatSize = 40;  // ctime, mtime, dev, ino, mode, uid, gid, size
constexpr uint32_t kNameMask = 0x0FFF;
constexpr uint32_t kExtendedFlag = 0x4000;
constexpr uint32_t kKnownExtendedFlags = 0x6000;  // skip-worktree, intent-to-add
constexpr uint32_t kTypeRegular = 0100000;
constexpr uint32_t kTypeLink = 0120000;
constexpr uint32_t kTypeGitlink = 0160000;
constexpr uint32_t kTypeDirectory = 0040000;

// The least an entry can take: its fixed part, a one-byte name field and
// its NUL (version 4), or the fixed part padded (versions 2 and 3).
size_t SmallestEntry(size_t hashSize) { return kStatSize + hashSize + 4; }

bool Fail(std::string& problem, std::string text) {
  problem = std::move(text);
  return false;
}

bool ValidMode(uint32_t mode, bool endsInSlash) {
  if ((mode & ~0177777u) != 0) return false;
  const uint32_t type = mode & 0170000u;
  if (endsInSlash) return type == kTypeDirectory;
  return type == kTypeRegular || type == kTypeLink || type == kTypeGitlink;
}

// The offset encoding of version 4's name field (as git encodes offsets in
// packs): seven bits a byte, most significant first, each continuation
// adding one. False when it overflows or runs past end.
bool ReadVarint(const char*& at, const char* end, uint64_t& value) {
  if (at >= end) return false;
  unsigned char c = static_cast<unsigned char>(*at++);
  value = c & 127;
  while (c & 128) {
    if (at >= end || value >= (uint64_t{1} << 56)) return false;
    c = static_cast<unsigned char>(*at++);
    value = ((value + 1) << 7) | (c & 127);
  }
  return true;
}

class EntryReader {
 public:
  EntryReader(std::string_view bytes, size_t hashSize, uint32_t version)
      : bytes_(bytes), hashSize_(hashSize), version_(version),
        end_(bytes.data() + bytes.size() - hashSize) {}

  // Reads the entry at pos and moves pos past it.
  bool Next(size_t& pos, GitIndexEntry& entry, std::string& problem);

 private:
  bool ReadFlags(const char*& at, uint32_t& nameLength, std::string& problem);
  bool ReadPaddedName(const char* start, const char*& at, uint32_t nameLength,
                      std::string_view& name, std::string& problem);
  bool ReadCompressedName(const char*& at, uint32_t nameLength,
                          std::string_view& name, std::string& problem);

  std::string_view bytes_;
  size_t hashSize_;
  uint32_t version_;
  const char* end_;            // where the entries and extensions end
  std::string_view previous_;  // the last name (versions 2 and 3)
  std::string expanded_;       // the last name (version 4)
  bool first_ = true;
};

bool EntryReader::ReadFlags(const char*& at, uint32_t& nameLength,
                            std::string& problem) {
  const uint32_t flags = ReadBig16(at);
  at += 2;
  nameLength = flags & kNameMask;
  if ((flags & kExtendedFlag) == 0) return true;
  if (version_ < 3) return Fail(problem, "extended flags in a version 2 entry");
  if (end_ - at < 2) return Fail(problem, "the entries run past the end");
  const uint32_t extended = ReadBig16(at);
  at += 2;
  if ((extended & ~kKnownExtendedFlags) != 0) {
    return Fail(problem, "unknown extended entry flags");
  }
  return true;
}

bool EntryReader::ReadPaddedName(const char* start, const char*& at,
                                 uint32_t nameLength, std::string_view& name,
                                 std::string& problem) {
  const size_t room = static_cast<size_t>(end_ - at);
  size_t length = nameLength;
  if (nameLength == kNameMask) {
    const void* nul = std::memchr(at, '\0', room);
    if (nul == nullptr) return Fail(problem, "an entry's name runs past the end");
    length = static_cast<size_t>(static_cast<const char*>(nul) - at);
    if (length < kNameMask) return Fail(problem, "an entry's name is shorter than its length");
  } else if (length >= room || at[length] != '\0' ||
             std::memchr(at, '\0', length) != nullptr) {
    return Fail(problem, "an entry's name does not match its length");
  }
  // 1 to 8 NULs pad the entry to a multiple of eight bytes.
  const size_t entrySize = ((at - start) + length + 8) & ~size_t{7};
  if (entrySize > static_cast<size_t>(end_ - start)) {
    return Fail(problem, "the entries run past the end");
  }
  for (const char* pad = at + length; pad < start + entrySize; ++pad) {
    if (*pad != '\0') return Fail(problem, "an entry's padding is not NUL");
  }
  name = std::string_view(at, length);
  if (!first_ && name < previous_) return Fail(problem, "the entries are out of order");
  previous_ = name;
  at = start + entrySize;
  return true;
}

bool EntryReader::ReadCompressedName(const char*& at, uint32_t nameLength,
                                     std::string_view& name,
                                     std::string& problem) {
  uint64_t strip = 0;
  if (!ReadVarint(at, end_, strip)) return Fail(problem, "an entry's name field is malformed");
  // The first name is taken whole, as if the one before it were empty.
  if (first_) strip = 0;
  if (strip > expanded_.size()) return Fail(problem, "an entry strips more than the name before it");
  const size_t kept = expanded_.size() - static_cast<size_t>(strip);
  const void* nul = std::memchr(at, '\0', static_cast<size_t>(end_ - at));
  if (nul == nullptr) return Fail(problem, "an entry's name runs past the end");
  const std::string_view suffix(at, static_cast<size_t>(static_cast<const char*>(nul) - at));
  const size_t length = kept + suffix.size();
  if (nameLength == kNameMask ? length < kNameMask : length != nameLength) {
    return Fail(problem, "an entry's name does not match its length");
  }
  if (!first_ && suffix < std::string_view(expanded_).substr(kept)) {
    return Fail(problem, "the entries are out of order");
  }
  expanded_.resize(kept);
  expanded_.append(suffix);
  name = expanded_;
  at = suffix.data() + suffix.size() + 1;
  return true;
}

bool EntryReader::Next(size_t& pos, GitIndexEntry& entry, std::string& problem) {
  const char* start = bytes_.data() + pos;
  const size_t fixed = kStatSize + hashSize_ + 2;
  if (static_cast<size_t>(end_ - start) < fixed) {
    return Fail(problem, "the entries run past the end");
  }
  entry.mode = ReadBig32(start + 24);
  const char* at = start + kStatSize + hashSize_;
  uint32_t nameLength = 0;
  if (!ReadFlags(at, nameLength, problem)) return false;
  const bool named = version_ >= 4
                         ? ReadCompressedName(at, nameLength, entry.path, problem)
                         : ReadPaddedName(start, at, nameLength, entry.path, problem);
  if (!named) return false;
  const bool endsInSlash = !entry.path.empty() && entry.path.back() == '/';
  if (!ValidMode(entry.mode, endsInSlash)) return Fail(problem, "an entry has no valid mode");
  entry.sparseDirectory = endsInSlash;
  first_ = false;
  pos = static_cast<size_t>(at - bytes_.data());
  return true;
}

bool ReadExtension(std::string_view data, std::string_view signature,
                   GitIndexFile& file, std::string& problem) {
  if (signature == "link") {
    if (data.size() < file.hashSize) return Fail(problem, "the link extension is too short");
    file.linked = true;
    file.sharedHash = data.substr(0, file.hashSize);
    file.linkBitmaps = data.substr(file.hashSize);
    return true;
  }
  // Sparse directory entries: read with the entries themselves.
  if (signature == "sdir") return true;
  if (signature[0] >= 'A' && signature[0] <= 'Z') return true;  // optional
  return Fail(problem, "the index needs an extension this reader does not know");
}

bool ReadExtensions(std::string_view bytes, size_t pos, GitIndexFile& file,
                    std::string& problem) {
  const size_t end = bytes.size() - file.hashSize;
  while (pos < end) {
    if (end - pos < 8) return Fail(problem, "the extensions run past the end");
    const std::string_view signature = bytes.substr(pos, 4);
    const size_t size = ReadBig32(bytes.data() + pos + 4);
    pos += 8;
    if (size > end - pos) return Fail(problem, "the extensions run past the end");
    if (!ReadExtension(bytes.substr(pos, size), signature, file, problem)) return false;
    pos += size;
  }
  file.checksum = bytes.substr(end);
  return true;
}

bool ReadHeader(std::string_view bytes, size_t hashSize, GitIndexFile& file,
                std::string& problem) {
  if (bytes.size() < kHeaderSize + hashSize) return Fail(problem, "the index is too short");
  if (bytes.substr(0, 4) != "DIRC") return Fail(problem, "the index has no index signature");
  file.version = ReadBig32(bytes.data() + 4);
  if (file.version < 2 || file.version > 4) {
    return Fail(problem, "the index has a version this reader does not know");
  }
  file.entryCount = ReadBig32(bytes.data() + 8);
  file.hashSize = hashSize;
  const size_t room = bytes.size() - kHeaderSize - hashSize;
  if (file.entryCount > room / SmallestEntry(hashSize)) {
    return Fail(problem, "the index counts more entries than it holds");
  }
  return true;
}

}  // namespace

bool ParseGitIndex(std::string_view bytes, size_t hashSize, GitIndexFile& file,
                   GitIndexVisitor& visitor, std::string& problem) {
  file = GitIndexFile{};
  if (!ReadHeader(bytes, hashSize, file, problem)) return false;
  visitor.OnCount(file.entryCount);
  EntryReader reader(bytes, hashSize, file.version);
  size_t pos = kHeaderSize;
  GitIndexEntry entry{};
  for (uint32_t i = 0; i < file.entryCount; ++i) {
    if (!reader.Next(pos, entry, problem)) return false;
    entry.position = i;
    visitor.OnEntry(entry);
  }
  return ReadExtensions(bytes, pos, file, problem);
}

namespace {

// Adds what an index lists to a set: its named entries, and each sparse
// directory entry as the subtree it stands for. Entries whose names a
// split index left empty (they replace entries of its shared index) are
// counted; none may follow a named one.
class PathCollector : public GitIndexVisitor {
 public:
  PathCollector(PathSet& paths, const std::vector<uint32_t>* deleted = nullptr)
      : paths_(paths), deleted_(deleted) {}

  void OnCount(uint32_t entries) override { paths_.Reserve(entries); }
  void OnEntry(const GitIndexEntry& entry) override {
    if (entry.path.empty()) {
      ++unnamed_;
      return;
    }
    if (IsDeleted(entry.position)) return;
    if (entry.sparseDirectory) {
      paths_.AddSubtree(entry.path.substr(0, entry.path.size() - 1));
    } else {
      paths_.Add(entry.path);
    }
  }
  uint32_t Unnamed() const { return unnamed_; }

 private:
  // The deleted positions come in ascending order, as the entries do.
  bool IsDeleted(uint32_t position) {
    if (deleted_ == nullptr) return false;
    while (next_ < deleted_->size() && (*deleted_)[next_] < position) ++next_;
    return next_ < deleted_->size() && (*deleted_)[next_] == position;
  }

  PathSet& paths_;
  const std::vector<uint32_t>* deleted_;
  size_t next_ = 0;
  uint32_t unnamed_ = 0;
};

std::string HexOf(std::string_view raw) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// The delete and replace bitmaps of a link extension, each bit an entry of
// the shared index (limit of them). A link with no bitmaps changes nothing.
bool ReadLinkBitmaps(std::string_view raw, uint32_t limit,
                     std::vector<uint32_t>& deleted,
                     std::vector<uint32_t>& replaced, std::string& problem) {
  if (raw.empty()) return true;
  const size_t deleteSize = ReadEwahBitmap(raw, limit, deleted);
  if (deleteSize == 0) return Fail(problem, "the split index's delete bitmap is malformed");
  raw.remove_prefix(deleteSize);
  const size_t replaceSize = ReadEwahBitmap(raw, limit, replaced);
  if (replaceSize == 0) return Fail(problem, "the split index's replace bitmap is malformed");
  if (replaceSize != raw.size()) return Fail(problem, "the link extension has bytes after its bitmaps");
  return true;
}

bool ReadSharedPaths(const GitIndexFile& split, uint32_t unnamed,
                     SharedIndexSource& source, PathSet& paths,
                     std::string& problem) {
  std::string bytes;
  if (!source.ReadShared(HexOf(split.sharedHash), bytes)) {
    return Fail(problem, "the split index's shared index cannot be read");
  }
  GitIndexFile shared;
  if (!ReadHeader(bytes, split.hashSize, shared, problem)) return false;
  std::vector<uint32_t> deleted, replaced;
  if (!ReadLinkBitmaps(split.linkBitmaps, shared.entryCount, deleted, replaced, problem)) {
    return false;
  }
  // Each replaced entry of the shared index takes the next unnamed entry of
  // the split index, in order; every later entry is added by name.
  if (replaced.size() != unnamed) {
    return Fail(problem, "the split index's replacements do not match its entries");
  }
  PathCollector collector(paths, &deleted);
  if (!ParseGitIndex(bytes, split.hashSize, shared, collector, problem)) return false;
  if (shared.linked || collector.Unnamed() != 0) {
    return Fail(problem, "the shared index is itself split");
  }
  if (shared.checksum != split.sharedHash) {
    return Fail(problem, "the shared index is not the one the split index names");
  }
  return true;
}

bool ReadWithHash(std::string_view bytes, size_t hashSize,
                  SharedIndexSource& shared, PathSet& paths,
                  bool& parsed, std::string& problem) {
  GitIndexFile file;
  PathCollector collector(paths);
  parsed = ParseGitIndex(bytes, hashSize, file, collector, problem);
  if (!parsed) return false;
  const bool needsShared =
      file.linked && file.sharedHash.find_first_not_of('\0') != std::string::npos;
  if (!needsShared) {
    if (collector.Unnamed() != 0) return Fail(problem, "an entry of the index has no name");
    return true;
  }
  return ReadSharedPaths(file, collector.Unnamed(), shared, paths, problem);
}

}  // namespace

bool ReadGitIndexPaths(std::string_view bytes, SharedIndexSource& shared,
                       PathSet& paths, std::string& problem) {
  bool parsed = false;
  if (ReadWithHash(bytes, kSha1Size, shared, paths, parsed, problem)) return true;
  if (parsed) return false;
  // Not an index of SHA-1 names: perhaps one of SHA-256 names.
  std::string sha256Problem;
  paths.Clear();
  if (ReadWithHash(bytes, kSha256Size, shared, paths, parsed, sha256Problem)) return true;
  if (parsed) problem = sha256Problem;
  return false;
}

}  // namespace dos
