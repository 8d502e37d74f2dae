// Which paths a git index lists, read from the bytes of its file as git's
// documented format lays them out: versions 2 to 4 (4 with prefix-compressed
// names), extended flags (intent-to-add and skip-worktree entries are listed
// like any other), sparse directory entries (a directory whose every path
// is listed), and the split index (the "link" extension: a shared index
// with its delete and replace bitmaps). Other extensions are passed by
// their size; an unknown one that git requires to be understood makes the
// index unreadable, as git refuses it.
//
// The trailing checksum is not verified: SHA-1 (or SHA-256) over the whole
// file would cost more than reading it, and git replaces an index by
// renaming a complete new one, so a torn file is not what a reader meets.
// A truncated or garbled file is found by its structure instead: the entry
// count against the bytes, each entry's name length, NUL and padding, its
// mode, the names' order, the extensions' sizes adding up to the checksum,
// and a shared index's checksum against the hash that names it.
//
// The file is read front to back through a window of 64 KiB (more only for
// an entry that needs more), so reading costs the set and no copy of the
// file, however many entries it lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_source.h"
#include "platform/path_set.h"

namespace dos {

constexpr size_t kSha1Size = 20;
constexpr size_t kSha256Size = 32;

// One entry as the parser hands it on.
struct GitIndexEntry {
  std::string_view path;  // valid during the call only
  uint32_t mode;
  uint32_t position;      // its place in the file, from 0
  bool sparseDirectory;   // mode 040000, path ending in "/"
};

class GitIndexVisitor {
 public:
  virtual ~GitIndexVisitor() = default;
  // The entry count, once the header has been read (at most one entry for
  // every SmallestIndexEntry bytes of the file).
  virtual void OnCount(uint32_t /*entries*/) {}
  virtual void OnEntry(const GitIndexEntry& entry) = 0;
};

// What an index file says besides its entries.
struct GitIndexFile {
  uint32_t version = 0;
  uint32_t entryCount = 0;
  size_t hashSize = 0;
  std::string checksum;      // the trailing hash, raw bytes
  bool linked = false;       // it has a "link" extension: a split index
  std::string sharedHash;    // the link's hash of its shared index, raw
  std::string linkBitmaps;   // the link's delete and replace bitmaps, raw
};

// The least bytes an entry takes: the fixed part, a name field of one byte
// and its NUL (version 4), or the fixed part padded (versions 2 and 3).
constexpr size_t SmallestIndexEntry(size_t hashSize) { return 40 + hashSize + 4; }

// Parses an index whose object names and checksum are hashSize bytes,
// from the stream's current position, handing every entry to visitor in
// order. Answers false and says why in problem when the bytes are not one
// whole, well-formed index; the visitor may then have seen entries before
// the fault was found.
bool ParseGitIndex(ByteStream& stream, size_t hashSize, GitIndexFile& file,
                   GitIndexVisitor& visitor, std::string& problem);
bool ParseGitIndex(std::string_view bytes, size_t hashSize, GitIndexFile& file,
                   GitIndexVisitor& visitor, std::string& problem);

// The shared indexes of split indexes, by the hexadecimal form of the hash
// that names them ("sharedindex.<hex>" beside the index).
class SharedIndexSource {
 public:
  virtual ~SharedIndexSource() = default;
  // The shared index, opened; false when it is missing or cannot be read.
  virtual bool OpenShared(std::string_view hexHash,
                          std::unique_ptr<ByteStream>& stream) = 0;
};

// Adds to paths every path that an index lists, reading its shared index
// through shared when it is split. A repository's hash (SHA-1 or SHA-256)
// is told by the layout that reads (the stream is rewound to try the
// second). False, with why in problem, when the index or its shared index
// cannot be read whole; paths is then to be thrown away (it may hold part
// of what was read).
bool ReadGitIndexPaths(ByteStream& index, SharedIndexSource& shared,
                       PathSet& paths, std::string& problem);

}  // namespace dos
