// The DOS view of one host directory: exact names and aliases, the entries'
// attributes, times and sizes, and the one-pass read of a directory.
#include "platform/dos_view.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos.h"
#include "platform/host_errno.h"

namespace dos {
namespace {

constexpr char kNotAllowed = 0;  // a character the page lacks; no host name has NUL
constexpr size_t kBaseWidth = 8;
constexpr size_t kExtWidth = 3;
constexpr size_t kAliasBasis = 6;
constexpr uint32_t kFirstDosTime = 0x00210000;  // 1 January 1980 00:00:00
constexpr uint32_t kLastDosTime = 0xFF9FBF7D;   // 31 December 2107 23:59:58

// The bytes that DOS names allow, as a table: every byte of every name
// read is looked up here.
constexpr std::array<bool, 256> MakeAllowedTable() {
  std::array<bool, 256> allowed{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    allowed[byte] = byte >= 0x80 || (byte >= 'A' && byte <= 'Z') ||
                    (byte >= '0' && byte <= '9');
  }
  for (char c : std::string_view("`!#$%&'()-@^_{}~")) {
    allowed[static_cast<uint8_t>(c)] = true;
  }
  return allowed;
}
constexpr std::array<bool, 256> kAllowedInName = MakeAllowedTable();

bool AllowedInName(uint8_t byte) { return kAllowedInName[byte]; }

}  // namespace

std::string HostNameToDos(std::string_view host, CodePage cp) {
  std::string bytes(host);
  bool ascii = true;
  for (char& c : bytes) {
    if (static_cast<uint8_t>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (ascii) return bytes;
  bytes.clear();
  size_t pos = 0;
  while (pos < host.size()) {
    char32_t ch = 0;
    uint8_t byte = 0;
    if (DecodeUtf8(host, pos, ch) && UnicodeToCodePage(cp, ch, byte) &&
        byte != 0) {
      bytes += static_cast<char>(DosUpCase(cp, byte));
    } else {
      bytes += kNotAllowed;
    }
  }
  return bytes;
}

bool IsValidDosName(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > kBaseWidth) return false;
  if (dot != std::string_view::npos) {
    const std::string_view ext = name.substr(dot + 1);
    if (ext.empty() || ext.size() > kExtWidth) return false;
    if (ext.find('.') != std::string_view::npos) return false;
  }
  for (char c : name) {
    if (c != '.' && !AllowedInName(static_cast<uint8_t>(c))) return false;
  }
  return true;
}

namespace {

std::string ReplaceNotAllowed(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (!AllowedInName(static_cast<uint8_t>(c))) c = '_';
  }
  return out;
}

// The basis and the extension of an alias: blanks dropped, leading dots
// dropped, the last dot splits, the other dots dropped.
void AliasParts(std::string_view name, std::string& basis, std::string& ext) {
  std::string kept;
  for (char c : name) {
    if (c != ' ') kept += c;
  }
  const size_t first = kept.find_first_not_of('.');
  kept.erase(0, first == std::string::npos ? kept.size() : first);
  const size_t last = kept.rfind('.');
  std::string rawBasis = kept.substr(0, last);
  rawBasis.erase(std::remove(rawBasis.begin(), rawBasis.end(), '.'),
                 rawBasis.end());
  basis = ReplaceNotAllowed(rawBasis);
  ext = last == std::string::npos
            ? std::string()
            : ReplaceNotAllowed(std::string_view(kept).substr(last + 1, kExtWidth));
  if (basis.empty()) basis.push_back('_');
}

std::string MakeAlias(const std::string& basis, const std::string& ext,
                      unsigned number) {
  const std::string digits = std::to_string(number);
  const size_t room = digits.size() < kBaseWidth ? kBaseWidth - 1 - digits.size() : 0;
  std::string alias = basis.substr(0, std::min(room, kAliasBasis));
  alias += '~';
  alias += digits;
  if (!ext.empty()) alias += '.' + ext;
  return alias;
}

// DOS names in an order that keeps every name with the same name part
// together: the dot sorts before every character of a name.
bool DosNameLess(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t x = a[i] == '.' ? 1 : static_cast<uint8_t>(a[i]);
    const uint8_t y = b[i] == '.' ? 1 : static_cast<uint8_t>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::string_view NamePartOf(std::string_view dosName) {
  return dosName.substr(0, dosName.find('.'));
}

bool IsPseudoFsType(std::string_view type) {
  static constexpr std::string_view kTypes[] = {
      "proc",   "sysfs",      "devtmpfs", "devpts",    "cgroup",
      "cgroup2", "debugfs",   "tracefs",  "securityfs", "pstore",
      "bpf",    "configfs",   "mqueue",   "hugetlbfs", "binfmt_misc",
      "fusectl", "autofs"};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

bool IsPseudoDevice(const std::vector<uint64_t>& devices, uint64_t dev) {
  return std::binary_search(devices.begin(), devices.end(), dev);
}

}  // namespace

std::vector<std::string> AssignDosNames(
    const std::vector<std::string_view>& hostNames, CodePage cp) {
  return AssignMoreDosNames(hostNames, cp, {});
}

namespace {

// What ExactAsciiName needs of each byte, in one table lookup: its
// upper-case form and whether it is a small letter, a capital, a dot, or
// not allowed in an exact ASCII name (bytes from 80h up included).
enum : uint8_t { kSmall = 1, kCapital = 2, kDot = 4, kNotExact = 8 };
struct NameByte {
  char upper;
  uint8_t flags;
};
constexpr std::array<NameByte, 256> MakeNameBytes() {
  std::array<NameByte, 256> bytes{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    NameByte& b = bytes[byte];
    b.upper = static_cast<char>(byte);
    if (byte >= 'a' && byte <= 'z') {
      b.upper = static_cast<char>(byte - 'a' + 'A');
      b.flags = kSmall;
    } else if (byte >= 'A' && byte <= 'Z') {
      b.flags = kCapital;
    } else if (byte == '.') {
      b.flags = kDot;
    } else if (byte >= 0x80 || !kAllowedInName[byte]) {
      b.flags = kNotExact;
    }
  }
  return bytes;
}
constexpr std::array<NameByte, 256> kNameBytes = MakeNameBytes();

// The upper-cased host name when it is plain ASCII and a valid DOS name,
// in one pass (what HostNameToDos and IsValidDosName give for it); small
// and capital tell whether it held such letters.
bool ExactAsciiName(std::string_view host, std::string& name, bool& small,
                    bool& capital) {
  const size_t length = host.size();
  if (length == 0 || length > kBaseWidth + 1 + kExtWidth) return false;
  name.resize(length);  // written in place; left unused when not exact
  char* upper = name.data();
  uint8_t flags = 0;
  size_t dot = 0;
  for (size_t i = 0; i < length; ++i) {
    const NameByte& b = kNameBytes[static_cast<uint8_t>(host[i])];
    upper[i] = b.upper;
    if ((b.flags & kDot) && (flags & kDot)) return false;  // a second dot
    if (b.flags & kDot) dot = i;
    flags |= b.flags;
  }
  if (flags & kNotExact) return false;
  if (flags & kDot) {
    if (dot < 1 || dot > kBaseWidth || length - dot - 1 < 1 ||
        length - dot - 1 > kExtWidth) {
      return false;
    }
  } else if (length > kBaseWidth) {
    return false;
  }
  small = small || (flags & kSmall);
  capital = capital || (flags & kCapital);
  return true;
}

// The common directory, done without sorting: ASCII names that are valid
// DOS names once upper-cased and that cannot upper-case alike, because
// none of them has a capital or none has a small letter. Every name is
// then exact. False when the set is not of that kind.
bool AllNamesExact(const std::vector<std::string_view>& hostNames,
                   std::vector<std::string>& names) {
  bool small = false;
  bool capital = false;
  names.resize(hostNames.size());
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (!ExactAsciiName(hostNames[i], names[i], small, capital)) return false;
    if (small && capital) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> AssignMoreDosNames(
    const std::vector<std::string_view>& hostNames, CodePage cp,
    std::vector<std::string> reserved) {
  std::vector<std::string> names;
  if (reserved.empty() && AllNamesExact(hostNames, names)) return names;
  std::sort(reserved.begin(), reserved.end());
  const size_t count = hostNames.size();
  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  if (!std::is_sorted(hostNames.begin(), hostNames.end())) {
    std::sort(order.begin(), order.end(), [&hostNames](uint32_t a, uint32_t b) {
      return hostNames[a] < hostNames[b];
    });
  }
  auto isReserved = [&reserved](std::string_view name) {
    return std::binary_search(reserved.begin(), reserved.end(), name);
  };

  // Exact names: of host names that upper-case alike, the first in byte
  // order keeps the name. Candidates sorted stably by name group them.
  names.assign(count, std::string());
  std::vector<uint32_t> candidates;
  candidates.reserve(count);
  for (uint32_t i : order) {
    names[i] = HostNameToDos(hostNames[i], cp);  // kept for the alias pass
    if (IsValidDosName(names[i]) && !isReserved(names[i])) candidates.push_back(i);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&names](uint32_t a, uint32_t b) { return names[a] < names[b]; });
  std::vector<bool> exact(count, false);
  std::vector<std::string_view> exactNames;  // sorted; never changed below
  exactNames.reserve(candidates.size());
  for (uint32_t i : candidates) {
    if (!exactNames.empty() && exactNames.back() == names[i]) continue;
    exact[i] = true;
    exactNames.push_back(names[i]);
  }
  if (exactNames.size() == count) return names;

  // Aliases. The numbers below the last one given for a basis and
  // extension were all taken then and stay taken, so each search starts
  // after it.
  std::unordered_set<std::string> aliases;
  std::unordered_map<std::string, unsigned> lastNumber;
  auto taken = [&](const std::string& name) {
    return std::binary_search(exactNames.begin(), exactNames.end(), name) ||
           isReserved(name) || aliases.count(name) != 0;
  };
  for (uint32_t i : order) {
    if (exact[i]) continue;
    std::string basis, ext;
    AliasParts(names[i], basis, ext);
    unsigned& last = lastNumber[basis.substr(0, kAliasBasis) + '.' + ext];
    unsigned number = last + 1;
    std::string alias = MakeAlias(basis, ext, number);
    while (taken(alias)) alias = MakeAlias(basis, ext, ++number);
    last = number;
    aliases.insert(alias);
    names[i] = std::move(alias);
  }
  return names;
}

uint32_t PackDosTime(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm local;
  if (::localtime_r(&t, &local) == nullptr) {
    return seconds < 0 ? kFirstDosTime : kLastDosTime;
  }
  const int year = local.tm_year + 1900;
  if (year < 1980) return kFirstDosTime;
  if (year > 2107) return kLastDosTime;
  const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) |
                                              ((local.tm_mon + 1) << 5) |
                                              local.tm_mday);
  const uint32_t time = static_cast<uint32_t>((local.tm_hour << 11) |
                                              (local.tm_min << 5) |
                                              (local.tm_sec / 2));
  return (date << 16) | time;
}

namespace {

void DescribeKind(const struct stat& st, std::string_view hostName,
                  EntryKind& kind, uint8_t& attr, int64_t& size) {
  const bool dotName = !hostName.empty() && hostName[0] == '.';
  size = 0;
  if (S_ISDIR(st.st_mode)) {
    kind = EntryKind::kDirectory;
    attr = kDirectory | (dotName ? kHidden : 0);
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

}  // namespace

EntryIdentity IdentityOf(const struct stat& st) {
  EntryIdentity id;
  id.dev = static_cast<uint64_t>(st.st_dev);
  id.ino = static_cast<uint64_t>(st.st_ino);
  id.type = static_cast<uint8_t>((st.st_mode & S_IFMT) >> 12);
  id.size = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  id.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
               st.st_mtim.tv_nsec;
  return id;
}

void DescribeEntry(const struct stat& st, std::string_view hostName,
                   ViewEntry& entry) {
  entry.time = PackDosTime(st.st_mtim.tv_sec);
  DescribeKind(st, hostName, entry.kind, entry.attr, entry.size);
  entry.readOnlyLifted = entry.readOnlyLifted && st.st_nlink > 1;
  if (entry.readOnlyLifted) entry.attr = static_cast<uint8_t>(entry.attr & ~kReadOnly);
}

std::vector<uint64_t> PseudoFsDevices(std::string_view mountInfo) {
  std::vector<uint64_t> devices;
  size_t start = 0;
  while (start < mountInfo.size()) {
    size_t end = mountInfo.find('\n', start);
    if (end == std::string_view::npos) end = mountInfo.size();
    const std::string_view line = mountInfo.substr(start, end - start);
    start = end + 1;
    // "36 35 98:0 /root /mount/point options [optional...] - type source ..."
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (pos < line.size()) {
      const size_t next = line.find(' ', pos);
      const size_t stop = next == std::string_view::npos ? line.size() : next;
      if (stop > pos) fields.push_back(line.substr(pos, stop - pos));
      pos = stop + 1;
    }
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 3 || dash == fields.end() || dash + 1 == fields.end()) {
      continue;
    }
    if (!IsPseudoFsType(*(dash + 1))) continue;
    const std::string numbers(fields[2]);
    unsigned major = 0, minor = 0;
    if (std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2) continue;
    devices.push_back(static_cast<uint64_t>(makedev(major, minor)));
  }
  std::sort(devices.begin(), devices.end());
  devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
  return devices;
}

// ---- DirView ----

DirView::DirView(const struct stat& dirStat, std::vector<ViewEntry> entries)
    : dev_(dirStat.st_dev),
      ino_(dirStat.st_ino),
      mtime_(dirStat.st_mtim),
      time_(PackDosTime(dirStat.st_mtim.tv_sec)),
      entries_(std::move(entries)),
      sortedCount_(entries_.size()) {}

void DirView::MakeIndex() const {
  if (indexed_) return;
  byDos_.resize(entries_.size());
  std::iota(byDos_.begin(), byDos_.end(), 0);
  std::sort(byDos_.begin(), byDos_.end(), [this](uint32_t a, uint32_t b) {
    return DosNameLess(entries_[a].dosName, entries_[b].dosName);
  });
  indexed_ = true;
}

bool DirView::SameDirectory(const struct stat& dirStat) const {
  return static_cast<uint64_t>(dirStat.st_dev) == dev_ &&
         static_cast<uint64_t>(dirStat.st_ino) == ino_;
}

bool DirView::Matches(const struct stat& dirStat) const {
  return SameDirectory(dirStat) && dirStat.st_mtim.tv_sec == mtime_.tv_sec &&
         dirStat.st_mtim.tv_nsec == mtime_.tv_nsec;
}

void DirView::Touch(const struct stat& dirStat) {
  mtime_ = dirStat.st_mtim;
  time_ = PackDosTime(dirStat.st_mtim.tv_sec);
}

size_t DirView::FindDos(std::string_view dosName) const {
  MakeIndex();
  auto first = std::lower_bound(
      byDos_.begin(), byDos_.end(), dosName,
      [this](uint32_t index, std::string_view name) {
        return DosNameLess(entries_[index].dosName, name);
      });
  for (; first != byDos_.end() && entries_[*first].dosName == dosName; ++first) {
    if (!entries_[*first].removed) return *first;
  }
  return kNone;
}

size_t DirView::FindHost(std::string_view hostName) const {
  const auto sortedEnd = entries_.begin() + static_cast<std::ptrdiff_t>(sortedCount_);
  auto found = std::lower_bound(
      entries_.begin(), sortedEnd, hostName,
      [](const ViewEntry& entry, std::string_view name) {
        return entry.hostName < name;
      });
  for (; found != sortedEnd && found->hostName == hostName; ++found) {
    if (!found->removed) return static_cast<size_t>(found - entries_.begin());
  }
  for (size_t i = sortedCount_; i < entries_.size(); ++i) {
    if (!entries_[i].removed && entries_[i].hostName == hostName) return i;
  }
  return kNone;
}

void DirView::WithNamePart(std::string_view namePart,
                           std::vector<uint32_t>& out) const {
  MakeIndex();
  out.clear();
  auto it = std::lower_bound(
      byDos_.begin(), byDos_.end(), namePart,
      [this](uint32_t index, std::string_view name) {
        return DosNameLess(entries_[index].dosName, name);
      });
  for (; it != byDos_.end() && NamePartOf(entries_[*it].dosName) == namePart;
       ++it) {
    if (!entries_[*it].removed) out.push_back(*it);
  }
  if (sortedCount_ == entries_.size()) {
    std::sort(out.begin(), out.end());
  } else {
    std::sort(out.begin(), out.end(), [this](uint32_t a, uint32_t b) {
      return entries_[a].hostName < entries_[b].hostName;
    });
  }
}

bool DirView::ListingOrder(std::vector<uint32_t>& order) const {
  order.clear();
  if (sortedCount_ == entries_.size()) return false;
  order.resize(entries_.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
    return entries_[a].hostName < entries_[b].hostName;
  });
  return true;
}

size_t DirView::Add(ViewEntry entry) {
  entries_.push_back(std::move(entry));
  const uint32_t index = static_cast<uint32_t>(entries_.size() - 1);
  if (indexed_) {
    auto at = std::upper_bound(
        byDos_.begin(), byDos_.end(), index, [this](uint32_t a, uint32_t b) {
          return DosNameLess(entries_[a].dosName, entries_[b].dosName);
        });
    byDos_.insert(at, index);
  }
  return index;
}

// ---- Reading a directory ----

namespace {

// One entry as read, before the view is made: its name in the names of the
// read (no string of its own) and what its lstat gave. Sorting these small
// records, and making each ViewEntry once in its place, keeps the read free
// of per-entry allocations and moves.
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
  for (size_t i = 0; i < 8; ++i) {
    key = (key << 8) | (i < name.size() ? static_cast<uint8_t>(name[i]) : 0u);
  }
  return key;
}

// Every entry of the directory with its attributes, in the order read:
// the directory's records straight from getdents64, each entry looked at
// with fstatat relative to the directory.
int ReadEntries(int dirFd, bool rewind,
                const std::vector<uint64_t>& pseudoDevices, DirRead& read) {
  if (rewind && ::lseek(dirFd, 0, SEEK_SET) < 0) return DosCodeOf(errno);
  alignas(struct dirent64) char buffer[32 * 1024];
  // Files of a directory often share their modification second (a copy,
  // an unpacked archive): the local time of the last one is kept, as the
  // time zone cannot change during one read.
  int64_t lastSeconds = 0;
  uint32_t lastTime = PackDosTime(lastSeconds);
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
    read.entries.reserve(read.entries.size() + records);  // no regrowth
    read.names.reserve(read.names.size() + static_cast<size_t>(got));
    for (ssize_t pos = 0; pos < got;) {
      const auto* record = reinterpret_cast<const struct dirent64*>(buffer + pos);
      pos += record->d_reclen;
      const std::string_view name = record->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      if (::fstatat(dirFd, record->d_name, &st,
                    AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
        if (errno == ENOENT) continue;  // gone since the directory was read
        return errno == ENOMEM ? kNotEnoughMemory : kAccessDenied;
      }
      if (IsPseudoDevice(pseudoDevices, static_cast<uint64_t>(st.st_dev))) continue;
      if (st.st_mtim.tv_sec != lastSeconds) {
        lastSeconds = st.st_mtim.tv_sec;
        lastTime = PackDosTime(lastSeconds);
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

}  // namespace

int ReadDirView(int dirFd, const struct stat& dirStat, CodePage cp,
                const std::vector<uint64_t>& pseudoDevices,
                std::shared_ptr<DirView>& view, bool freshHandle) {
  DirRead read;
  const int code = ReadEntries(dirFd, !freshHandle, pseudoDevices, read);
  if (code != kOk) return code;
  // Sorted by host name through the first eight bytes of each as one
  // number, which settles nearly every comparison without a string compare.
  std::sort(read.entries.begin(), read.entries.end(),
            [&read](const ReadEntry& a, const ReadEntry& b) {
              if (a.sortKey != b.sortKey) return a.sortKey < b.sortKey;
              return read.NameOf(a) < read.NameOf(b);
            });
  std::vector<ViewEntry> entries(read.entries.size());
  // The DOS names straight into the entries when every name is exact (the
  // common directory, see ExactAsciiName), else by the whole assignment.
  bool small = false;
  bool capital = false;
  bool exact = true;
  for (size_t i = 0; i < entries.size(); ++i) {
    MakeViewEntry(read, read.entries[i], entries[i]);
    exact = exact && ExactAsciiName(entries[i].hostName, entries[i].dosName,
                                    small, capital) && !(small && capital);
  }
  if (!exact) {
    std::vector<std::string_view> hostNames;
    hostNames.reserve(entries.size());
    for (const ViewEntry& entry : entries) hostNames.push_back(entry.hostName);
    std::vector<std::string> dosNames = AssignDosNames(hostNames, cp);
    for (size_t i = 0; i < entries.size(); ++i) {
      entries[i].dosName = std::move(dosNames[i]);
    }
  }
  view = std::make_shared<DirView>(dirStat, std::move(entries));
  return kOk;
}

int RefreshDirView(int dirFd, const struct stat& dirStat, CodePage cp,
                   const std::vector<uint64_t>& pseudoDevices, DirView& view) {
  DirRead read;
  const int code = ReadEntries(dirFd, true, pseudoDevices, read);
  if (code != kOk) return code;
  std::vector<ViewEntry> entries(read.entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    MakeViewEntry(read, read.entries[i], entries[i]);
  }
  std::unordered_map<std::string_view, size_t> now;
  now.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) now.emplace(entries[i].hostName, i);

  // Entries still there keep their names; gone ones keep theirs reserved.
  std::vector<bool> known(entries.size(), false);
  std::vector<std::string> taken;
  for (size_t i = 0; i < view.Size(); ++i) {
    ViewEntry& old = view.At(i);
    taken.push_back(old.dosName);
    if (old.removed) continue;
    auto found = now.find(old.hostName);
    if (found == now.end() || known[found->second]) {
      view.Remove(i);
      continue;
    }
    const ViewEntry& fresh = entries[found->second];
    old.kind = fresh.kind;
    old.attr = fresh.attr;
    old.time = fresh.time;
    old.size = fresh.size;
    known[found->second] = true;
  }

  std::vector<ViewEntry> added;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!known[i]) added.push_back(std::move(entries[i]));
  }
  std::sort(added.begin(), added.end(), HostNameLess);
  std::vector<std::string_view> hostNames;
  for (const ViewEntry& entry : added) hostNames.push_back(entry.hostName);
  std::vector<std::string> dosNames = AssignMoreDosNames(hostNames, cp, std::move(taken));
  for (size_t i = 0; i < added.size(); ++i) {
    added[i].dosName = std::move(dosNames[i]);
    view.Add(std::move(added[i]));
  }
  view.Touch(dirStat);
  return kOk;
}

}  // namespace dos
