// The DOS view of one host directory: exact names and aliases, the entries'
// attributes, times and sizes, and the one-pass read of a directory.
#include "platform/dos_view.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <numeric>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos.h"
#include "platform/linux/host_errno.h"

namespace dos {
namespace {

constexpr char kNotAllowed = 0;  // a character the page lacks; no host name has NUL
constexpr size_t kBaseWidth = 8;
constexpr size_t kExtWidth = 3;
constexpr uint32_t kFirstDosTime = 0x00210000;  // 1 January 1980 00:00:00
constexpr uint32_t kLastDosTime = 0xFF9FBF7D;   // 31 December 2107 23:59:58

// What each byte is in a name, in one table lookup: its upper-case form
// (ASCII letters only; the code page's own letters are DosUpCase's) and
// its class. Every byte of every name read is looked up here.
enum : uint8_t { kSmall = 1, kCapital = 2, kDot = 4, kHigh = 8, kBarred = 16 };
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
    } else if (byte >= 0x80) {
      b.flags = kHigh;
    } else if (!(byte >= '0' && byte <= '9')) {
      b.flags = kBarred;
    }
  }
  // Besides letters, digits and bytes from 80h up, DOS names allow these.
  for (char c : std::string_view("`!#$%&'()-@^_{}~")) {
    bytes[static_cast<uint8_t>(c)].flags = 0;
  }
  return bytes;
}
constexpr std::array<NameByte, 256> kNameBytes = MakeNameBytes();

// A byte that a DOS name may hold (a dot only as its separator).
bool AllowedInName(uint8_t byte) {
  return (kNameBytes[byte].flags & (kSmall | kDot | kBarred)) == 0;
}

// One pass over a name: the classes of its bytes together, how many dots
// it has and where the last one is. upper, when given, receives the name
// with its ASCII letters upper-cased (as many bytes as the name has).
struct NameScan {
  uint8_t flags = 0;
  size_t dots = 0;
  size_t dot = 0;
};
NameScan ScanName(std::string_view name, char* upper) {
  NameScan scan;
  for (size_t i = 0; i < name.size(); ++i) {
    const NameByte& b = kNameBytes[static_cast<uint8_t>(name[i])];
    if (upper) upper[i] = b.upper;
    if (b.flags & kDot) {
      ++scan.dots;
      scan.dot = i;
    }
    scan.flags |= b.flags;
  }
  return scan;
}

// NAME or NAME.EXT, 1 to 8 and 1 to 3 characters.
bool HasDosShape(size_t length, const NameScan& scan) {
  if (scan.dots == 0) return length >= 1 && length <= kBaseWidth;
  const size_t ext = length - scan.dot - 1;
  return scan.dots == 1 && scan.dot >= 1 && scan.dot <= kBaseWidth &&
         ext >= 1 && ext <= kExtWidth;
}

// The upper-cased host name when it is plain ASCII and a valid DOS name
// (what HostNameToDos and IsValidDosName give for it), in one pass; small
// and capital tell whether it held such letters.
bool ExactAsciiName(std::string_view host, std::string& name, bool& small,
                    bool& capital) {
  const size_t length = host.size();
  if (length == 0 || length > kBaseWidth + 1 + kExtWidth) return false;
  name.resize(length);  // written in place; left unused when not exact
  const NameScan scan = ScanName(host, name.data());
  if ((scan.flags & (kHigh | kBarred)) || !HasDosShape(length, scan)) return false;
  small = small || (scan.flags & kSmall);
  capital = capital || (scan.flags & kCapital);
  return true;
}

// The names of the common directory, given without sorting: ASCII names
// that are valid DOS names once upper-cased and that cannot upper-case
// alike, because none of them has a capital or none has a small letter.
// Every name of such a directory is exact; Take is false as soon as the
// directory is not of that kind.
class AllExact {
 public:
  bool Take(std::string_view host, std::string& name) {
    return ExactAsciiName(host, name, small_, capital_) && !(small_ && capital_);
  }

 private:
  bool small_ = false;
  bool capital_ = false;
};

bool AllNamesExact(const std::vector<std::string_view>& hostNames,
                   std::vector<std::string>& names) {
  AllExact exact;
  names.resize(hostNames.size());
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (!exact.Take(hostNames[i], names[i])) return false;
  }
  return true;
}

}  // namespace

std::string HostNameToDos(std::string_view host, CodePage cp) {
  std::string bytes(host);
  const NameScan scan = ScanName(host, bytes.data());
  if (!(scan.flags & kHigh)) return bytes;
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
  const NameScan scan = ScanName(name, nullptr);
  return !(scan.flags & (kSmall | kBarred)) && HasDosShape(name.size(), scan);
}

bool IsVersionControlDir(std::string_view hostName) {
  static constexpr std::string_view kNames[] = {".git", ".hg", ".svn", ".bzr",
                                                "_darcs"};
  return std::find(std::begin(kNames), std::end(kNames), hostName) !=
         std::end(kNames);
}

// ---- Aliases ----

namespace {

// The shapes of an alias, from the one that every alias has while there is
// room (level 0: four characters, "~", three base-36 digits) to the ones
// that take over only when a directory holds more than 46,656 names with
// the same start and extension: one character fewer and one digit more
// each. Aliases of different levels never look alike.
constexpr size_t kLevels = 4;
constexpr size_t kPartWidth[kLevels] = {4, 3, 2, 1};
constexpr size_t kDigits[kLevels] = {3, 4, 5, 6};
constexpr uint32_t kValues[kLevels] = {36u * 36 * 36, 36u * 36 * 36 * 36,
                                       36u * 36 * 36 * 36 * 36,
                                       36u * 36 * 36 * 36 * 36 * 36};

uint32_t Fnv1a(std::string_view bytes) {
  uint32_t h = 2166136261u;
  for (char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

// The dot at which an alias splits a host name: the last one that has
// something besides dots and blanks before it; npos when there is none.
size_t KeptDot(std::string_view host) {
  size_t kept = std::string_view::npos;
  bool leading = true;
  for (size_t i = 0; i < host.size(); ++i) {
    if (host[i] == '.') {
      if (!leading) kept = i;
    } else if (host[i] != ' ') {
      leading = false;
    }
  }
  return kept;
}

// A part of a host name as alias characters: in DOS form, blanks and dots
// dropped, characters that DOS names do not allow as "_", at most width.
std::string AliasChars(std::string_view hostPart, CodePage cp, size_t width) {
  std::string chars;
  for (char c : HostNameToDos(hostPart, cp)) {
    if (chars.size() == width) break;
    if (c == ' ' || c == '.') continue;
    chars += AllowedInName(static_cast<uint8_t>(c)) ? c : '_';
  }
  return chars;
}

// What an alias is made of, from the host name alone: its name part (the
// widest one; the levels cut it), extension, and the hash of its stem.
struct AliasShape {
  std::string part;
  std::string ext;
  uint32_t hash = 0;
};

AliasShape ShapeOf(std::string_view host, CodePage cp) {
  const size_t dot = KeptDot(host);
  const std::string_view stem = host.substr(0, dot);
  AliasShape shape;
  shape.hash = Fnv1a(stem);
  shape.part = AliasChars(stem, cp, kPartWidth[0]);
  if (shape.part.empty()) shape.part = "_";
  if (dot != std::string_view::npos) {
    shape.ext = AliasChars(host.substr(dot + 1), cp, kExtWidth);
  }
  return shape;
}

// Writes value as the digits base 36 of an alias that has room for them
// from at on.
void SetDigits(std::string& alias, size_t at, size_t digits, uint32_t value) {
  static constexpr char kBase36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (size_t i = digits; i-- > 0; value /= 36) alias[at + i] = kBase36[value % 36];
}

// The alias of a shape at a level with the value; digitsAt receives where
// its digits begin.
std::string MakeAlias(const AliasShape& shape, size_t level, uint32_t value,
                      size_t& digitsAt) {
  std::string alias = shape.part.substr(0, kPartWidth[level]);
  alias += '~';
  digitsAt = alias.size();
  alias.append(kDigits[level], '0');
  SetDigits(alias, digitsAt, kDigits[level], value);
  if (!shape.ext.empty()) alias += '.' + shape.ext;
  return alias;
}

// The name part of an alias at a level with its extension: the values of
// one such key are what its aliases compete for.
std::string LevelKey(const AliasShape& shape, size_t level) {
  return std::to_string(level) + shape.part.substr(0, kPartWidth[level]) + '.' +
         shape.ext;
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

}  // namespace

std::vector<std::string> AssignDosNames(
    const std::vector<std::string_view>& hostNames, CodePage cp) {
  return AssignMoreDosNames(hostNames, cp, {});
}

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
    names[i] = HostNameToDos(hostNames[i], cp);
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

  // Aliases: each name takes the alias of its own hash unless an exact or
  // reserved name, or a name before it in byte order, has it already; those
  // that cannot then take the next free value, in byte order, so that a
  // name's alias depends on others only when their aliases collide.
  std::unordered_set<std::string> aliases;
  auto taken = [&](const std::string& name) {
    return aliases.count(name) != 0 ||
           std::binary_search(exactNames.begin(), exactNames.end(), name) ||
           isReserved(name);
  };
  std::vector<std::pair<uint32_t, AliasShape>> pushed;
  size_t digitsAt = 0;
  for (uint32_t i : order) {
    if (exact[i]) continue;
    AliasShape shape = ShapeOf(hostNames[i], cp);
    std::string alias = MakeAlias(shape, 0, shape.hash % kValues[0], digitsAt);
    if (taken(alias)) {
      pushed.emplace_back(i, std::move(shape));
      continue;
    }
    aliases.insert(alias);
    names[i] = std::move(alias);
  }
  // A key whose values are all taken passes its names to the next level.
  std::unordered_set<std::string> full;
  for (auto& [i, shape] : pushed) {
    for (size_t level = 0; level < kLevels; ++level) {
      const std::string key = LevelKey(shape, level);
      if (full.count(key) != 0) continue;
      const uint32_t values = kValues[level];
      const uint32_t start = shape.hash % values + (level == 0 ? 1 : 0);
      std::string alias = MakeAlias(shape, level, 0, digitsAt);
      bool found = false;
      for (uint32_t step = 0; step < values && !found; ++step) {
        SetDigits(alias, digitsAt, kDigits[level], (start + step) % values);
        if (taken(alias)) continue;
        aliases.insert(alias);
        names[i] = std::move(alias);
        found = true;
      }
      if (found) break;
      full.insert(key);
    }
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

namespace {

bool IsPseudoFsType(std::string_view type) {
  static constexpr std::string_view kTypes[] = {
      "proc",   "sysfs",      "devtmpfs", "devpts",    "cgroup",
      "cgroup2", "debugfs",   "tracefs",  "securityfs", "pstore",
      "bpf",    "configfs",   "mqueue",   "hugetlbfs", "binfmt_misc",
      "fusectl", "autofs"};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

}  // namespace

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

// ---- Mounts ----

namespace {

// The type of the file system that dirFd lies on, or -1.
int64_t FileSystemType(int dirFd) {
  struct statfs fs;
  if (dirFd < 0 || ::fstatfs(dirFd, &fs) != 0) return -1;
  return static_cast<int64_t>(fs.f_type);
}

std::string ReadMountInfo(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

MountTable::MountTable(std::string mountInfoFile)
    : file_(std::move(mountInfoFile)) {}

void MountTable::Reload() {
  const std::vector<uint64_t> pseudo = PseudoFsDevices(ReadMountInfo(file_));
  for (auto& [dev, known] : known_) {
    known.pseudo = std::binary_search(pseudo.begin(), pseudo.end(), dev);
  }
  for (uint64_t dev : pseudo) known_.try_emplace(dev, Known{true, -1});
}

bool MountTable::IsPseudo(uint64_t dev, int dirFd) {
  auto found = known_.find(dev);
  const int64_t type = FileSystemType(dirFd);
  // A device number seen before may have passed to a new mount since: a
  // directory of another type than the one seen on it asks the table again.
  if (found == known_.end() || (dirFd >= 0 && found->second.type != type)) {
    Reload();
    found = known_.try_emplace(dev, Known{false, -1}).first;
  }
  if (dirFd >= 0) found->second.type = type;
  return found->second.pseudo;
}

bool MountTable::MayList(int dirFd, uint64_t dev, uint64_t rootDev,
                         bool stayOnRootFs) {
  if (dev == rootDev) return true;
  return !stayOnRootFs && !IsPseudo(dev, dirFd);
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
int ReadEntries(int dirFd, const struct stat& dirStat, bool rewind,
                MountTable& mounts, DirRead& read) {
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
      // A mount point; one of a kernel pseudo file system is no disk.
      if (st.st_dev != dirStat.st_dev &&
          mounts.IsPseudo(static_cast<uint64_t>(st.st_dev))) {
        continue;
      }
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
                MountTable& mounts, std::shared_ptr<DirView>& view,
                bool freshHandle) {
  DirRead read;
  const int code = ReadEntries(dirFd, dirStat, !freshHandle, mounts, read);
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
  // common directory, see AllExact), else by the whole assignment.
  AllExact allExact;
  bool exact = true;
  for (size_t i = 0; i < entries.size(); ++i) {
    MakeViewEntry(read, read.entries[i], entries[i]);
    exact = exact && allExact.Take(entries[i].hostName, entries[i].dosName);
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
