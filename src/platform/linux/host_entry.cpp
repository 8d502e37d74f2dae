// One host entry as the DOS view shows it.
#include "platform/linux/host_entry.h"

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/linux/dos_time.h"

namespace dos {

// Turns one entry's stat into what the DOS side sees of it and into the identity a later change is
// held to. DescribeEntry passes through DescribeKind, so the two cannot disagree on kind,
// attributes or size. StillAsShown compares the identity stored in the entry with a fresh
// IdentityOf. No function here makes a host call or writes the stored identity: the caller brings
// the stat.
void DescribeKind(const struct stat& st, std::string_view hostName,
                  EntryKind& kind, uint8_t& attr, int64_t& size) {
  const bool dotName = !hostName.empty() && hostName[0] == '.';
  size = 0;
  if (S_ISDIR(st.st_mode)) {
    kind = EntryKind::kDirectory;
    attr = kDirectory |
           (dotName || IsVersionControlDir(hostName) ? kHidden : 0);
  } else if (S_ISREG(st.st_mode)) {
    kind = EntryKind::kFile;
    attr = kArchive | ((st.st_mode & S_IWUSR) ? 0 : kReadOnly) |
           (dotName ? kHidden : 0);
    size = static_cast<int64_t>(st.st_size);
  } else if (S_ISLNK(st.st_mode)) {
    kind = EntryKind::kLink;
    attr = kArchive;
    size = static_cast<int64_t>(st.st_size);
  } else {
    kind = EntryKind::kSpecial;
    attr = kSystem;
  }
}

EntryIdentity IdentityOf(const struct stat& st) {
  EntryIdentity id;
  id.dev = static_cast<uint64_t>(st.st_dev);
  id.ino = static_cast<uint64_t>(st.st_ino);
  // The type sits in the mode's top four bits: a regular file's 8000h becomes 8, a directory's
  // 4000h becomes 4.
  id.type = static_cast<uint8_t>((st.st_mode & S_IFMT) >> 12);
  id.size = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  id.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
               st.st_mtim.tv_nsec;
  return id;
}

bool StillAsShown(const ViewEntry& entry, const struct stat& st) {
  return entry.shown.ino == 0 || entry.shown == IdentityOf(st);
}

void DescribeEntry(const struct stat& st, std::string_view hostName,
                   ViewEntry& entry) {
  entry.time = DosTimePacker().Pack(st.st_mtim.tv_sec);
  DescribeKind(st, hostName, entry.kind, entry.attr, entry.size);
  // The lift ends for good once the link count falls to 1. With mode 0444, two links show 20h
  // while lifted; one link shows 21h again.
  entry.readOnlyLifted = entry.readOnlyLifted && st.st_nlink > 1;
  if (entry.readOnlyLifted) entry.attr = static_cast<uint8_t>(entry.attr & ~kReadOnly);
}

}  // namespace dos
