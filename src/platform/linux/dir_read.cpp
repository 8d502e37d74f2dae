// The one-pass read of a host directory: its records straight from
// getdents64, each entry looked at with fstatat, named by the name view.
#include "platform/linux/dir_read.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/linux/dos_time.h"
#include "platform/linux/host_errno.h"

namespace dos {

namespace {

// One entry as read, before the view is made: its name in the names of the
// read (no string of its own) and what its lstat gave. Making each
// ViewEntry once in its sorted place keeps the read free of per-entry
// allocations and moves.
struct ReadEntry {
  uint64_t sortKey;  // the first eight bytes of the name (SortKey)
  uint32_t nameAt;
  uint32_t nameLength;
  EntryKind kind;
  uint8_t attr;
  uint8_t type;  // st_mode's file type, shifted down
  uint32_t time;
  int64_t size;
  uint64_t dev;
  uint64_t ino;
  int64_t mtimeNs;
};

struct DirRead {
  std::string names;
  std::vector<ReadEntry> entries;
  std::string_view NameOf(const ReadEntry& entry) const {
    return std::string_view(names).substr(entry.nameAt, entry.nameLength);
  }
};

// The first eight bytes of a name as a number that orders as the bytes do
// (a shorter name comes first, as no name holds a NUL byte).
uint64_t SortKey(std::string_view name) {
  uint64_t key = 0;
  if (name.size() >= 8) {
    std::memcpy(&key, name.data(), 8);
    if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
    return key;
  }
  for (size_t i = 0; i < 8; ++i) {
    key = (key << 8) | (i < name.size() ? static_cast<uint8_t>(name[i]) : 0u);
  }
  return key;
}

// Makes room for at least size elements, at least doubling the room held.
template <typename Container>
void ReserveGrowing(Container& c, size_t size) {
  if (size > c.capacity()) c.reserve(std::max(size, 2 * c.capacity()));
}

// Every entry of the directory with its attributes, in the order read:
// the directory's records straight from getdents64, each entry looked at
// with fstatat relative to the directory. vanished: a name read was gone
// by the time it was looked at.
int ReadEntriesOnce(int dirFd, const struct stat& dirStat, bool rewind,
                    MountTable& mounts, DirRead& read, bool& vanished) {
  if (rewind && ::lseek(dirFd, 0, SEEK_SET) < 0) return DosCodeOf(errno);
  alignas(struct dirent64) char buffer[32 * 1024];
  // Files of a directory often share their modification second (a copy,
  // an unpacked archive): the local time of the last one is kept, as the
  // time zone cannot change during one read.
  DosTimePacker packer;
  bool packed = false;
  int64_t lastSeconds = 0;
  uint32_t lastTime = 0;
  while (true) {
    const ssize_t got = ::getdents64(dirFd, buffer, sizeof buffer);
    if (got == 0) return kOk;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno == ENOMEM ? kNotEnoughMemory : kAccessDenied;
    }
    size_t records = 0;
    for (ssize_t pos = 0; pos < got; ++records) {
      pos += reinterpret_cast<const struct dirent64*>(buffer + pos)->d_reclen;
    }
    // Room for the batch, grown geometrically: a huge directory is read in
    // hundreds of batches, and growing by one batch each time would copy
    // everything read so far at every batch.
    ReserveGrowing(read.entries, read.entries.size() + records);
    ReserveGrowing(read.names, read.names.size() + static_cast<size_t>(got));
    for (ssize_t pos = 0; pos < got;) {
      const auto* record = reinterpret_cast<const struct dirent64*>(buffer + pos);
      pos += record->d_reclen;
      const std::string_view name = record->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      if (::fstatat(dirFd, record->d_name, &st,
                    AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
        if (errno == ENOENT) {  // gone since the directory was read
          vanished = true;
          continue;
        }
        return errno == ENOMEM ? kNotEnoughMemory : kAccessDenied;
      }
      // A mount point; one of a kernel pseudo file system is no disk.
      if (st.st_dev != dirStat.st_dev &&
          mounts.IsPseudo(static_cast<uint64_t>(st.st_dev))) {
        continue;
      }
      if (!packed || st.st_mtim.tv_sec != lastSeconds) {
        packed = true;
        lastSeconds = st.st_mtim.tv_sec;
        lastTime = packer.Pack(lastSeconds);
      }
      ReadEntry& entry = read.entries.emplace_back();
      entry.sortKey = SortKey(name);
      entry.nameAt = static_cast<uint32_t>(read.names.size());
      entry.nameLength = static_cast<uint32_t>(name.size());
      read.names.append(name);
      entry.time = lastTime;
      DescribeKind(st, name, entry.kind, entry.attr, entry.size);
      const EntryIdentity id = IdentityOf(st);
      entry.type = id.type;
      entry.dev = id.dev;
      entry.ino = id.ino;
      entry.mtimeNs = id.mtimeNs;
    }
  }
}

// The entries as ReadEntriesOnce gives them. A name that vanished between
// the read of the records and the look at it is a directory changing under
// the read: renamed, it went under its old name and may have come back
// under a new one already passed, and the view would hold neither (a
// directory with a subdirectory taken for empty). The read is made again
// from the start, a few times at most; then the last one stands.
int ReadEntries(int dirFd, const struct stat& dirStat, bool rewind,
                MountTable& mounts, DirRead& read) {
  constexpr int kMostReads = 4;
  for (int reads = 1;; ++reads) {
    bool vanished = false;
    const int code = ReadEntriesOnce(dirFd, dirStat, rewind || reads > 1, mounts, read,
                                     vanished);
    if (code != kOk || !vanished || reads == kMostReads) return code;
    read.names.clear();
    read.entries.clear();
  }
}

// A record of the sort: the entry's sort key and where it was read.
struct SortItem {
  uint64_t key;
  uint32_t at;
};

// The buffers of one read, kept by each thread from one directory to the
// next, so that a read allocates only what its view keeps; those that a
// big directory grew are let go after it, so that no thread holds more
// than a small directory's worth.
struct ReadBuffers {
  static constexpr size_t kKeptEntries = 512;
  DirRead read;
  std::vector<SortItem> sorted;
  std::vector<std::string_view> hostNames;
  void Clear() {
    read.names.clear();
    read.entries.clear();
    sorted.clear();
    hostNames.clear();
  }
  void TrimAfterUse() {
    if (read.entries.capacity() > kKeptEntries) *this = ReadBuffers();
  }
};

ReadBuffers& ThreadReadBuffers() {
  thread_local ReadBuffers buffers;
  return buffers;
}

void MakeViewEntry(const DirRead& read, const ReadEntry& from, ViewEntry& entry) {
  entry.hostName.assign(read.NameOf(from));
  entry.kind = from.kind;
  entry.attr = from.attr;
  entry.time = from.time;
  entry.size = from.size;
  entry.shown = {from.dev, from.ino, from.mtimeNs, from.size, from.type};
}

bool HostNameLess(const ViewEntry& a, const ViewEntry& b) {
  return a.hostName < b.hostName;
}

// The read and the view, in the thread's buffers.
int MakeView(int dirFd, const struct stat& dirStat, CodePage cp,
             MountTable& mounts, std::shared_ptr<DirView>& view,
             bool freshHandle, ReadBuffers& buffers) {
  DirRead& read = buffers.read;
  const int code = ReadEntries(dirFd, dirStat, !freshHandle, mounts, read);
  if (code != kOk) return code;
  // Sorted by host name through the first eight bytes of each as one
  // number, which settles nearly every comparison without a string compare;
  // small records of key and place are sorted, not the entries themselves.
  std::vector<SortItem>& sorted = buffers.sorted;
  sorted.resize(read.entries.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    sorted[i] = {read.entries[i].sortKey, static_cast<uint32_t>(i)};
  }
  std::sort(sorted.begin(), sorted.end(),
            [&read](const SortItem& a, const SortItem& b) {
              if (a.key != b.key) return a.key < b.key;
              return read.NameOf(read.entries[a.at]) < read.NameOf(read.entries[b.at]);
            });
  std::vector<ViewEntry> entries = TakeEntryVector();
  entries.resize(read.entries.size());
  std::vector<std::string_view>& hostNames = buffers.hostNames;
  hostNames.resize(read.entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const ReadEntry& from = read.entries[sorted[i].at];
    MakeViewEntry(read, from, entries[i]);
    hostNames[i] = read.NameOf(from);
  }
  std::vector<std::string> dosNames = AssignDosNames(hostNames, cp);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].dosName = std::move(dosNames[i]);
  }
  view = std::make_shared<DirView>(dirStat, std::move(entries));
  return kOk;
}

}  // namespace

int ReadDirView(int dirFd, const struct stat& dirStat, CodePage cp,
                MountTable& mounts, std::shared_ptr<DirView>& view,
                bool freshHandle) {
  ReadBuffers& buffers = ThreadReadBuffers();
  buffers.Clear();
  const int code = MakeView(dirFd, dirStat, cp, mounts, view, freshHandle, buffers);
  buffers.TrimAfterUse();
  return code;
}

int RefreshDirView(int dirFd, const struct stat& dirStat, CodePage cp,
                   MountTable& mounts, DirView& view) {
  DirRead read;
  const int code = ReadEntries(dirFd, dirStat, true, mounts, read);
  if (code != kOk) return code;
  std::vector<ViewEntry> entries(read.entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    MakeViewEntry(read, read.entries[i], entries[i]);
  }
  std::unordered_map<std::string_view, size_t> now;
  now.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) now.emplace(entries[i].hostName, i);

  // Entries still there keep their names; gone ones keep theirs reserved,
  // for a host name that comes back.
  std::vector<bool> known(entries.size(), false);
  std::vector<std::string> taken;
  std::unordered_map<std::string_view, std::string_view> gone;
  for (size_t i = 0; i < view.Size(); ++i) {
    ViewEntry& old = view.At(i);
    taken.push_back(old.dosName);
    auto found = now.find(old.hostName);
    if (!old.removed && found != now.end() && !known[found->second]) {
      const ViewEntry& fresh = entries[found->second];
      old.kind = fresh.kind;
      old.attr = fresh.attr;
      old.time = fresh.time;
      old.size = fresh.size;
      known[found->second] = true;
      continue;
    }
    view.Remove(i);
    gone.insert_or_assign(old.hostName, old.dosName);
  }

  // A host name that had a name in this view gets it again; the others get
  // names that no entry of the view has had.
  std::vector<ViewEntry> added;
  std::vector<ViewEntry> back;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (known[i]) continue;
    auto had = gone.find(entries[i].hostName);
    if (had != gone.end()) {
      entries[i].dosName = std::string(had->second);
      back.push_back(std::move(entries[i]));
    } else {
      added.push_back(std::move(entries[i]));
    }
  }
  std::sort(added.begin(), added.end(), HostNameLess);
  std::vector<std::string_view> hostNames;
  for (const ViewEntry& entry : added) hostNames.push_back(entry.hostName);
  std::vector<std::string> dosNames = AssignMoreDosNames(hostNames, cp, std::move(taken));
  for (size_t i = 0; i < added.size(); ++i) {
    added[i].dosName = std::move(dosNames[i]);
    back.push_back(std::move(added[i]));
  }
  std::sort(back.begin(), back.end(), HostNameLess);
  for (ViewEntry& entry : back) view.Add(std::move(entry));
  view.Touch(dirStat);
  return kOk;
}


}  // namespace dos
