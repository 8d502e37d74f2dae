// Parsing a git index: the header, the entries, the extensions, and the
// split index's shared part.
#include "platform/git_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/big_endian.h"
#include "platform/byte_words.h"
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
constexpr size_t kChunk = size_t{1} << 16;
// The most one entry may take; a longer name makes the index unreadable.
constexpr size_t kLargestEntry = size_t{1} << 24;
constexpr size_t kLongestVarint = 10;

bool Fail(std::string& problem, std::string text) {
  problem = std::move(text);
  return false;
}

// Whether the bytes from from to end, at most seven and with eight
// readable bytes before end, are all NUL: one word read, not a loop.
bool AllNul(const char* from, const char* end) {
  const size_t count = static_cast<size_t>(end - from);
  if (count == 0) return true;
  const uint64_t word = LoadWord(end - 8);
  const unsigned unused = 8 * static_cast<unsigned>(8 - count);
  if constexpr (std::endian::native == std::endian::little) return (word >> unused) == 0;
  return (word << unused) == 0;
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

// A window onto the stream: the bytes from the reading position on, read
// in as they are asked for.
class Window {
 public:
  explicit Window(ByteStream& in) : in_(in), buffer_(kChunk, '\0') {}

  // Makes n bytes from the position readable, unless the file ends (or
  // fails) first; answers how many are. Most often they already are.
  size_t Fill(size_t n) { return end_ - pos_ >= n ? end_ - pos_ : ReadOn(n); }
  const char* At() const { return buffer_.data() + pos_; }
  void Advance(size_t n) { pos_ += n; }
  // Where n bytes from the position hold a NUL, reading on as needed.
  bool FindNul(size_t from, size_t& at) {
    for (size_t want = from + kChunk;; want *= 2) {
      const size_t have = Fill(want);
      if (have > from) {
        const void* nul = std::memchr(At() + from, '\0', have - from);
        if (nul != nullptr) {
          at = static_cast<size_t>(static_cast<const char*>(nul) - At());
          return true;
        }
        from = have;
      }
      if (have < want) return false;
    }
  }
  // Copies the next n bytes to out (or fewer, at the end: false).
  bool Take(size_t n, std::string& out) {
    out.clear();
    while (out.size() < n) {
      const size_t have = Fill(std::min(n - out.size(), kChunk));
      if (have == 0) return false;
      const size_t used = std::min(have, n - out.size());
      out.append(At(), used);
      Advance(used);
    }
    return true;
  }
  bool Skip(uint64_t n) {
    while (n > 0) {
      const size_t have = Fill(static_cast<size_t>(std::min<uint64_t>(n, kChunk)));
      if (have == 0) return false;
      const size_t used = static_cast<size_t>(std::min<uint64_t>(have, n));
      Advance(used);
      n -= used;
    }
    return true;
  }
  bool Failed() const { return failed_; }

 private:
  // Out of line, so that Fill itself is inlined where it is asked.
  [[gnu::noinline]] size_t ReadOn(size_t n) {
    while (end_ - pos_ < n && !ended_) {
      if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
      }
      if (buffer_.size() < n) {
        if (n > kLargestEntry) break;
        buffer_.resize(std::max(n, buffer_.size() * 2));
      }
      size_t got = 0;
      failed_ = !in_.Read(buffer_.data() + end_, buffer_.size() - end_, got);
      ended_ = failed_ || got == 0;
      end_ += got;
    }
    return end_ - pos_;
  }

  ByteStream& in_;
  std::string buffer_;  // [pos_, end_) read and not yet used
  size_t pos_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

class EntryReader {
 public:
  EntryReader(Window& window, size_t hashSize, uint32_t version)
      : window_(window), hashSize_(hashSize), version_(version) {}

  // Reads the next entry and moves past it.
  bool Next(GitIndexEntry& entry, std::string& problem);

 private:
  bool ReadFlags(size_t& at, uint32_t& nameLength, std::string& problem);
  bool ReadPaddedName(size_t at, uint32_t nameLength, size_t& size, std::string& problem);
  bool ReadCompressedName(size_t at, uint32_t nameLength, size_t& size, std::string& problem);

  Window& window_;
  size_t hashSize_;
  uint32_t version_;
  std::string name_;  // the last entry's name
  bool first_ = true;
};

bool EntryReader::ReadFlags(size_t& at, uint32_t& nameLength, std::string& problem) {
  const uint32_t flags = ReadBig16(window_.At() + at);
  at += 2;
  nameLength = flags & kNameMask;
  if ((flags & kExtendedFlag) == 0) return true;
  if (version_ < 3) return Fail(problem, "extended flags in a version 2 entry");
  if (window_.Fill(at + 2) < at + 2) return Fail(problem, "the entries run past the end");
  const uint32_t extended = ReadBig16(window_.At() + at);
  at += 2;
  if ((extended & ~kKnownExtendedFlags) != 0) {
    return Fail(problem, "unknown extended entry flags");
  }
  return true;
}

bool EntryReader::ReadPaddedName(size_t at, uint32_t nameLength, size_t& size,
                                 std::string& problem) {
  size_t length = nameLength;
  if (nameLength == kNameMask) {
    size_t nul = 0;
    if (!window_.FindNul(at, nul)) return Fail(problem, "an entry's name runs past the end");
    length = nul - at;
    if (length < kNameMask) return Fail(problem, "an entry's name is shorter than its length");
  }
  // 1 to 8 NULs pad the entry to a multiple of eight bytes.
  size = (at + length + 8) & ~size_t{7};
  if (window_.Fill(size) < size) return Fail(problem, "the entries run past the end");
  const char* name = window_.At() + at;
  // The name's first NUL is the one its length gives, and NULs fill the
  // rest of the entry.
  if (std::memchr(name, '\0', length + 1) != name + length) {
    return Fail(problem, "an entry's name does not match its length");
  }
  if (!AllNul(name + length + 1, window_.At() + size)) {
    return Fail(problem, "an entry's padding is not NUL");
  }
  const std::string_view read(name, length);
  if (!first_ && read < name_) return Fail(problem, "the entries are out of order");
  // The string keeps its room from entry to entry: a copy, no allocation.
  name_.resize(length);
  std::memcpy(name_.data(), name, length);
  return true;
}

bool EntryReader::ReadCompressedName(size_t at, uint32_t nameLength, size_t& size,
                                     std::string& problem) {
  const size_t have = window_.Fill(at + kLongestVarint);
  const char* field = window_.At() + at;
  uint64_t strip = 0;
  if (!ReadVarint(field, window_.At() + have, strip)) {
    return Fail(problem, "an entry's name field is malformed");
  }
  // The first name is taken whole, as if the one before it were empty.
  if (first_) strip = 0;
  if (strip > name_.size()) return Fail(problem, "an entry strips more than the name before it");
  const size_t kept = name_.size() - static_cast<size_t>(strip);
  const size_t suffixAt = static_cast<size_t>(field - window_.At());
  size_t nul = 0;
  if (!window_.FindNul(suffixAt, nul)) return Fail(problem, "an entry's name runs past the end");
  const std::string_view suffix(window_.At() + suffixAt, nul - suffixAt);
  const size_t length = kept + suffix.size();
  if (nameLength == kNameMask ? length < kNameMask : length != nameLength) {
    return Fail(problem, "an entry's name does not match its length");
  }
  if (!first_ && suffix < std::string_view(name_).substr(kept)) {
    return Fail(problem, "the entries are out of order");
  }
  name_.resize(kept);
  name_.append(suffix);
  size = nul + 1;
  return true;
}

bool EntryReader::Next(GitIndexEntry& entry, std::string& problem) {
  const size_t fixed = kStatSize + hashSize_ + 2;
  if (window_.Fill(fixed) < fixed) return Fail(problem, "the entries run past the end");
  entry.mode = ReadBig32(window_.At() + 24);
  size_t at = kStatSize + hashSize_;
  uint32_t nameLength = 0;
  if (!ReadFlags(at, nameLength, problem)) return false;
  size_t size = 0;
  const bool named = version_ >= 4 ? ReadCompressedName(at, nameLength, size, problem)
                                   : ReadPaddedName(at, nameLength, size, problem);
  if (!named) return false;
  const bool endsInSlash = !name_.empty() && name_.back() == '/';
  if (!ValidMode(entry.mode, endsInSlash)) return Fail(problem, "an entry has no valid mode");
  entry.path = name_;
  entry.sparseDirectory = endsInSlash;
  first_ = false;
  window_.Advance(size);
  return true;
}

bool ReadExtension(Window& window, std::string_view signature, uint32_t size,
                   GitIndexFile& file, std::string& problem) {
  if (signature == "link") {
    std::string data;
    if (!window.Take(size, data)) return Fail(problem, "the extensions run past the end");
    if (data.size() < file.hashSize) return Fail(problem, "the link extension is too short");
    file.linked = true;
    file.sharedHash = data.substr(0, file.hashSize);
    file.linkBitmaps = data.substr(file.hashSize);
    return true;
  }
  // Sparse directory entries are read with the entries themselves; an
  // extension whose signature begins with a capital is optional.
  const bool known = signature == "sdir" || (signature[0] >= 'A' && signature[0] <= 'Z');
  if (!known) return Fail(problem, "the index needs an extension this reader does not know");
  if (!window.Skip(size)) return Fail(problem, "the extensions run past the end");
  return true;
}

// The extensions, up to the checksum that must end the file.
bool ReadExtensions(Window& window, GitIndexFile& file, std::string& problem) {
  while (true) {
    const size_t have = window.Fill(8 + file.hashSize);
    if (window.Failed()) return Fail(problem, "the index cannot be read");
    if (have < 8 + file.hashSize) {
      if (have != file.hashSize) return Fail(problem, "the extensions run past the end");
      file.checksum.assign(window.At(), file.hashSize);
      return true;
    }
    const std::string signature(window.At(), 4);
    const uint32_t size = ReadBig32(window.At() + 4);
    window.Advance(8);
    if (!ReadExtension(window, signature, size, file, problem)) return false;
  }
}

bool ReadHeader(Window& window, uint64_t fileSize, size_t hashSize, GitIndexFile& file,
                std::string& problem) {
  if (window.Fill(kHeaderSize) < kHeaderSize || fileSize < kHeaderSize + hashSize) {
    return Fail(problem, window.Failed() ? "the index cannot be read" : "the index is too short");
  }
  const char* header = window.At();
  if (std::memcmp(header, "DIRC", 4) != 0) return Fail(problem, "the index has no index signature");
  file.version = ReadBig32(header + 4);
  if (file.version < 2 || file.version > 4) {
    return Fail(problem, "the index has a version this reader does not know");
  }
  file.entryCount = ReadBig32(header + 8);
  file.hashSize = hashSize;
  const uint64_t room = fileSize - kHeaderSize - hashSize;
  if (file.entryCount > room / SmallestIndexEntry(hashSize)) {
    return Fail(problem, "the index counts more entries than it holds");
  }
  window.Advance(kHeaderSize);
  return true;
}

}  // namespace

bool ParseGitIndex(ByteStream& stream, size_t hashSize, GitIndexFile& file,
                   GitIndexVisitor& visitor, std::string& problem) {
  file = GitIndexFile{};
  Window window(stream);
  if (!ReadHeader(window, stream.Size(), hashSize, file, problem)) return false;
  visitor.OnCount(file.entryCount);
  EntryReader reader(window, hashSize, file.version);
  GitIndexEntry entry{};
  for (uint32_t i = 0; i < file.entryCount; ++i) {
    if (!reader.Next(entry, problem)) {
      if (window.Failed()) problem = "the index cannot be read";
      return false;
    }
    entry.position = i;
    visitor.OnEntry(entry);
  }
  return ReadExtensions(window, file, problem);
}

bool ParseGitIndex(std::string_view bytes, size_t hashSize, GitIndexFile& file,
                   GitIndexVisitor& visitor, std::string& problem) {
  MemoryStream stream(bytes);
  return ParseGitIndex(stream, hashSize, file, visitor, problem);
}

namespace {

// Adds what an index lists to a set: its named entries (but those that a
// delete bitmap removes), and each sparse directory entry as the subtree
// it stands for. Entries whose names a split index left empty (they
// replace entries of its shared index) are counted; the order of names
// keeps them before every named one.
class PathCollector : public GitIndexVisitor {
 public:
  explicit PathCollector(PathSet& paths, const EwahBitmap* deleted = nullptr)
      : paths_(paths), deleted_(deleted ? *deleted : none_), deletes_(deleted != nullptr) {}

  void OnCount(uint32_t entries) override { paths_.Reserve(entries); }
  void OnEntry(const GitIndexEntry& entry) override {
    if (entry.path.empty()) {
      ++unnamed_;
      return;
    }
    if (deletes_ && deleted_.IsSet(entry.position)) return;
    if (entry.sparseDirectory) {
      paths_.AddSubtree(entry.path.substr(0, entry.path.size() - 1));
    } else {
      paths_.Add(entry.path);
    }
  }
  uint32_t Unnamed() const { return unnamed_; }

 private:
  EwahBitmap none_;
  PathSet& paths_;
  EwahBitmap::Cursor deleted_;
  bool deletes_;  // a bitmap was given (none: nothing to look up)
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
// the shared index. A link with no bitmaps changes nothing.
bool ReadLinkBitmaps(std::string_view raw, EwahBitmap& deleted, EwahBitmap& replaced,
                     std::string& problem) {
  if (raw.empty()) return true;
  const size_t deleteSize = deleted.Read(raw);
  if (deleteSize == 0) return Fail(problem, "the split index's delete bitmap is malformed");
  raw.remove_prefix(deleteSize);
  const size_t replaceSize = replaced.Read(raw);
  if (replaceSize == 0) return Fail(problem, "the split index's replace bitmap is malformed");
  if (replaceSize != raw.size()) return Fail(problem, "the link extension has bytes after its bitmaps");
  return true;
}

bool ReadSharedPaths(const GitIndexFile& split, uint32_t unnamed, SharedIndexSource& source,
                     PathSet& paths, std::string& problem) {
  EwahBitmap deleted, replaced;
  if (!ReadLinkBitmaps(split.linkBitmaps, deleted, replaced, problem)) return false;
  // Each replaced entry of the shared index takes the next unnamed entry of
  // the split index, in order; every later entry is added by name.
  if (replaced.SetBits() != unnamed) {
    return Fail(problem, "the split index's replacements do not match its entries");
  }
  std::unique_ptr<ByteStream> stream;
  if (!source.OpenShared(HexOf(split.sharedHash), stream)) {
    return Fail(problem, "the split index's shared index cannot be read");
  }
  GitIndexFile shared;
  PathCollector collector(paths, &deleted);
  if (!ParseGitIndex(*stream, split.hashSize, shared, collector, problem)) return false;
  if (shared.linked || collector.Unnamed() != 0) {
    return Fail(problem, "the shared index is itself split");
  }
  if (shared.checksum != split.sharedHash) {
    return Fail(problem, "the shared index is not the one the split index names");
  }
  if (!deleted.AllBelow(shared.entryCount)) {
    return Fail(problem, "the split index deletes entries its shared index does not have");
  }
  if (!replaced.AllBelow(shared.entryCount)) {
    return Fail(problem, "the split index replaces entries its shared index does not have");
  }
  return true;
}

bool ReadWithHash(ByteStream& index, size_t hashSize, SharedIndexSource& shared,
                  PathSet& paths, bool& parsed, std::string& problem) {
  GitIndexFile file;
  PathCollector collector(paths);
  parsed = ParseGitIndex(index, hashSize, file, collector, problem);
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

bool ReadGitIndexPaths(ByteStream& index, SharedIndexSource& shared, PathSet& paths,
                       std::string& problem) {
  bool parsed = false;
  if (ReadWithHash(index, kSha1Size, shared, paths, parsed, problem)) return true;
  if (parsed || !index.Rewind()) return false;
  // Not an index of SHA-1 names: perhaps one of SHA-256 names.
  std::string sha256Problem;
  paths.Clear();
  if (ReadWithHash(index, kSha256Size, shared, paths, parsed, sha256Problem)) return true;
  if (parsed) problem = sha256Problem;
  return false;
}

}  // namespace dos
