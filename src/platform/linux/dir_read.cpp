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

// A directory as read: the records of its host names (HostName) in one
// store, as getdents64 gave them, and then its entries in the same order,
// each looked at with fstatat, its host name in the store. The names are
// all read before the first entry is made, so that the entries take
// exactly the room they need and the store no longer moves.
struct DirRead {
  std::vector<char> names;
  size_t count = 0;  // names in the store
  std::vector<ViewEntry> entries;
  void Clear() {
    names.clear();
    count = 0;
    entries.clear();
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

// Makes room for at least size elements, at least doubling the room held:
// a huge directory is read in hundreds of batches, and growing by one batch
// each time would copy everything read so far at every batch.
template <typename Container>
void ReserveGrowing(Container& c, size_t size) {
  if (size > c.capacity()) c.reserve(std::max(size, 2 * c.capacity()));
}

// The host names of the directory's records straight from getdents64, into
// the store of read.
int ReadNames(int dirFd, bool rewind, DirRead& read) {
  if (rewind && ::lseek(dirFd, 0, SEEK_SET) < 0) return DosCodeOf(errno);
  alignas(struct dirent64) char buffer[32 * 1024];
  while (true) {
    const ssize_t got = ::getdents64(dirFd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno == ENOMEM ? kNotEnoughMemory : kAccessDenied;
    }
    // A record takes no more room in the store than in the buffer.
    ReserveGrowing(read.names, read.names.size() + static_cast<size_t>(got));
    for (ssize_t pos = 0; pos < got;) {
      const auto* record = reinterpret_cast<const struct dirent64*>(buffer + pos);
      pos += record->d_reclen;
      const std::string_view name = record->d_name;
      if (name == "." || name == "..") continue;
      const size_t at = read.names.size();
      read.names.resize(at + HostName::RecordSize(name.size()));
      HostName::WriteRecord(read.names.data() + at, name);
      ++read.count;
    }
  }
  // The store stays with the view: what the doubling left unused goes.
  if (read.names.capacity() > read.names.size() + read.names.size() / 4 + 256) {
    read.names.shrink_to_fit();
  }
  return kOk;
}

// Every entry of the directory with its attributes, in the order read:
// the names first, then each entry looked at with fstatat relative to the
// directory. vanished: a name read was gone by the time it was looked at.
int ReadEntriesOnce(int dirFd, const struct stat& dirStat, bool rewind,
                    MountTable& mounts, DirRead& read, bool& vanished) {
  int code = ReadNames(dirFd, rewind, read);
  if (code != kOk) return code;
  read.entries.reserve(read.count);
  // Files of a directory often share their modification second (a copy,
  // an unpacked archive): the local time of the last one is kept, as the
  // time zone cannot change during one read.
  DosTimePacker packer;
  bool packed = false;
  int64_t lastSeconds = 0;
  uint32_t lastTime = 0;
  const char* record = read.names.data();
  for (size_t i = 0; i < read.count; ++i) {
    const HostName name = HostName::OfRecord(record);
    record += HostName::RecordSize(name.size());
    struct stat st;
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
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
    ViewEntry& entry = read.entries.emplace_back();
    entry.hostName = name;
    entry.time = lastTime;
    DescribeKind(st, name, entry.kind, entry.attr, entry.size);
    entry.shown = IdentityOf(st);
  }
  return kOk;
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
    read.Clear();
  }
}

// A record of the sort: the entry's sort key and where it was read.
struct SortItem {
  uint64_t key;
  uint32_t at;
};

// The buffers of one read that the view does not keep, kept by each
// thread from one directory to the next; those that a big directory grew
// are let go after it, so that no thread holds more than a small
// directory's worth.
struct ReadBuffers {
  static constexpr size_t kKept = 512;
  std::vector<SortItem> sorted;
  std::vector<std::string_view> hostNames;
  void TrimAfterUse() {
    if (sorted.capacity() > kKept || hostNames.capacity() > kKept) *this = ReadBuffers();
  }
};

ReadBuffers& ThreadReadBuffers() {
  thread_local ReadBuffers buffers;
  return buffers;
}

// The entries in the byte order of their host names: the sort key and
// place of each are sorted (the first eight bytes of a name as one number
// settle nearly every comparison), then the entries are moved into their
// places, each once.
void SortByHostName(std::vector<ViewEntry>& entries, std::vector<SortItem>& sorted) {
  sorted.resize(entries.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    sorted[i] = {SortKey(entries[i].hostName), static_cast<uint32_t>(i)};
  }
  std::sort(sorted.begin(), sorted.end(),
            [&entries](const SortItem& a, const SortItem& b) {
              if (a.key != b.key) return a.key < b.key;
              return entries[a.at].hostName.View() < entries[b.at].hostName.View();
            });
  // Position i takes the entry read at sorted[i].at: followed cycle by
  // cycle, each place marked done as it is filled.
  constexpr uint32_t kDone = static_cast<uint32_t>(-1);
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (sorted[i].at == kDone) continue;
    const ViewEntry first = entries[i];
    size_t to = i;
    while (true) {
      const uint32_t from = sorted[to].at;
      sorted[to].at = kDone;
      if (from == i) {
        entries[to] = first;
        break;
      }
      entries[to] = entries[from];
      to = from;
    }
  }
}

bool HostNameLess(const ViewEntry& a, const ViewEntry& b) {
  return a.hostName.View() < b.hostName.View();
}

// The read and the view, in the thread's buffers.
int MakeView(int dirFd, const struct stat& dirStat, CodePage cp,
             MountTable& mounts, std::shared_ptr<DirView>& view,
             bool freshHandle, ReadBuffers& buffers) {
  DirRead read;
  read.entries = TakeEntryVector();
  const int code = ReadEntries(dirFd, dirStat, !freshHandle, mounts, read);
  if (code != kOk) return code;
  std::vector<ViewEntry>& entries = read.entries;
  SortByHostName(entries, buffers.sorted);
  // A big directory's sort records go before the naming's buffers come.
  buffers.TrimAfterUse();
  if (!entries.empty()) {
    std::vector<std::string_view>& hostNames = buffers.hostNames;
    hostNames.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) hostNames[i] = entries[i].hostName;
    AssignDosNamesTo(hostNames, cp, DosNameSlots{&entries[0].dosName, sizeof(ViewEntry)});
  }
  view = std::make_shared<DirView>(dirStat, std::move(entries), std::move(read.names));
  return kOk;
}

}  // namespace

int ReadDirView(int dirFd, const struct stat& dirStat, CodePage cp,
                MountTable& mounts, std::shared_ptr<DirView>& view,
                bool freshHandle) {
  ReadBuffers& buffers = ThreadReadBuffers();
  const int code = MakeView(dirFd, dirStat, cp, mounts, view, freshHandle, buffers);
  buffers.TrimAfterUse();
  return code;
}

int RefreshDirView(int dirFd, const struct stat& dirStat, CodePage cp,
                   MountTable& mounts, DirView& view) {
  DirRead read;
  const int code = ReadEntries(dirFd, dirStat, true, mounts, read);
  if (code != kOk) return code;
  std::vector<ViewEntry>& entries = read.entries;
  std::unordered_map<std::string_view, size_t> now;
  now.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) now.emplace(entries[i].hostName, i);

  // Entries still there keep their names; gone ones keep theirs reserved,
  // for a host name that comes back.
  std::vector<bool> known(entries.size(), false);
  std::vector<std::string> taken;
  std::unordered_map<std::string_view, DosName> gone;
  for (size_t i = 0; i < view.Size(); ++i) {
    ViewEntry& old = view.At(i);
    taken.push_back(old.dosName.str());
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
      entries[i].dosName = had->second;
      back.push_back(entries[i]);
    } else {
      added.push_back(entries[i]);
    }
  }
  std::sort(added.begin(), added.end(), HostNameLess);
  std::vector<std::string_view> hostNames;
  for (const ViewEntry& entry : added) hostNames.push_back(entry.hostName);
  std::vector<std::string> dosNames = AssignMoreDosNames(hostNames, cp, std::move(taken));
  for (size_t i = 0; i < added.size(); ++i) {
    added[i].dosName.assign(dosNames[i]);
    back.push_back(added[i]);
  }
  std::sort(back.begin(), back.end(), HostNameLess);
  // The names are copied into the view's own store: read's goes.
  for (const ViewEntry& entry : back) view.Add(entry, entry.hostName);
  view.Touch(dirStat);
  return kOk;
}

}  // namespace dos
