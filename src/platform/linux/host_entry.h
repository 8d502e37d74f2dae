// One host entry as the DOS view shows it: its kind, attribute byte,
// packed time and size from its lstat, and the identity that a change is
// held to.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/dos_names.h"

namespace dos {

enum class EntryKind : uint8_t { kDirectory, kFile, kLink, kSpecial };

// What tells one host file from another, and one state of it from the next:
// an entry replaced, renamed over, grown or written since differs.
// Packed in 32 bytes: a size takes 56 bits (no file system gives more).
struct EntryIdentity {
  uint64_t dev = 0;
  uint64_t ino = 0;  // 0: never listed (an entry the program made)
  int64_t mtimeNs = 0;
  int64_t size : 56 = 0;  // as the entry's size: 0 but for files and links
  uint8_t type = 0;       // st_mode's file type, shifted down
  bool operator==(const EntryIdentity&) const = default;
};

// A host name kept in a view's store of names: its bytes, a NUL after them
// and their count in the two bytes before them (a record that WriteRecord
// makes), so that an entry holds one pointer for its name.
class HostName {
 public:
  // The room a record of a name of this length takes.
  static constexpr size_t RecordSize(size_t length) { return length + 3; }
  // Writes name's record at record (RecordSize(name.size()) bytes).
  static void WriteRecord(char* record, std::string_view name) {
    const auto length = static_cast<uint16_t>(name.size());
    std::memcpy(record, &length, 2);
    std::memcpy(record + 2, name.data(), name.size());
    record[2 + name.size()] = '\0';
  }
  // The name of the record at record.
  static HostName OfRecord(const char* record) { return HostName(record + 2); }

  HostName() : HostName(kEmptyRecord + 2) {}
  const char* c_str() const { return data_; }
  const char* data() const { return data_; }
  size_t size() const {
    uint16_t length;
    std::memcpy(&length, data_ - 2, 2);
    return length;
  }
  bool empty() const { return size() == 0; }
  std::string_view View() const { return std::string_view(data_, size()); }
  operator std::string_view() const { return View(); }
  std::string str() const { return std::string(View()); }
  friend bool operator==(const HostName& a, std::string_view b) { return a.View() == b; }
  friend std::ostream& operator<<(std::ostream& out, const HostName& name) {
    return out << name.View();
  }

 private:
  static constexpr char kEmptyRecord[3] = {0, 0, 0};
  explicit HostName(const char* data) : data_(data) {}
  const char* data_;
};
EntryIdentity IdentityOf(const struct stat& st);

// 72 bytes: a directory of 200,000 entries holds 14 MB of them, and its
// host names in one store beside.
struct ViewEntry {
  HostName hostName;  // in the store of its view (DirView::Add)
  DosName dosName;
  EntryKind kind = EntryKind::kFile;
  uint8_t attr = 0;
  bool removed = false;  // removed by the program since the listing
  // The program has cleared the read-only mark of a file that other links
  // share: the mode stays on disk, the entry shows it cleared.
  bool readOnlyLifted = false;
  uint32_t time = 0;
  int64_t size = 0;
  // The entry as the listing gave it: set by the read of the directory and
  // by each listing that looks at it again, and left as it is by the
  // layer's other looks, so that a change is held to what was shown.
  EntryIdentity shown;
};
static_assert(sizeof(EntryIdentity) == 32 && sizeof(ViewEntry) == 72);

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
