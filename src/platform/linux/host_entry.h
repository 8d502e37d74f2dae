// One host entry as the DOS view shows it: its kind, attribute byte,
// packed time and size from its lstat, and the identity that a change is
// held to.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

enum class EntryKind : uint8_t { kDirectory, kFile, kLink, kSpecial };

// What tells one host file from another, and one state of it from the next:
// an entry replaced, renamed over, grown or written since differs.
struct EntryIdentity {
  uint64_t dev = 0;
  uint64_t ino = 0;  // 0: never listed (an entry the program made)
  int64_t mtimeNs = 0;
  int64_t size = 0;   // as the entry's size: 0 but for files and links
  uint8_t type = 0;   // st_mode's file type, shifted down
  bool operator==(const EntryIdentity&) const = default;
};
EntryIdentity IdentityOf(const struct stat& st);

struct ViewEntry {
  std::string hostName;
  std::string dosName;
  EntryKind kind = EntryKind::kFile;
  uint8_t attr = 0;
  uint32_t time = 0;
  int64_t size = 0;
  bool removed = false;  // removed by the program since the listing
  // The program has cleared the read-only mark of a file that other links
  // share: the mode stays on disk, the entry shows it cleared.
  bool readOnlyLifted = false;
  // The entry as the listing gave it: set by the read of the directory and
  // by each listing that looks at it again, and left as it is by the
  // layer's other looks, so that a change is held to what was shown.
  EntryIdentity shown;
};

// Does the entry still hold what the listing showed (same device, inode,
// type, size and modification time)? Always for one the program made.
bool StillAsShown(const ViewEntry& entry, const struct stat& st);

// Fills kind, attr, time and size from the entry's lstat: a directory is
// 10h, a regular file 20h (01h more when the owner write bit is clear), both
// 02h more for a name that begins with "."; a symbolic link is an archive
// file of the link's own size; a FIFO, socket or device is a system file of
// size 0. A read-only mark that the program lifted stays lifted while other
// links remain. The shown identity is not touched.
void DescribeEntry(const struct stat& st, std::string_view hostName,
                   ViewEntry& entry);

// The kind, attribute byte and size of an entry from its lstat alone, as
// DescribeEntry gives them.
void DescribeKind(const struct stat& st, std::string_view hostName,
                  EntryKind& kind, uint8_t& attr, int64_t& size);

}  // namespace dos
