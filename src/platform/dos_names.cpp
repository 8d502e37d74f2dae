// The DOS names of host names: exact names and aliases.
#include "platform/dos_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <unordered_set>

namespace dos {
namespace {

constexpr char kNotAllowed = 0;  // a character the page lacks; no host name has NUL
constexpr size_t kBaseWidth = 8;
constexpr size_t kExtWidth = 3;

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

// Is a scanned name a valid DOS name once its ASCII letters are upper-cased:
// the rule that both IsValidDosName and the exact fast path apply.
bool ValidOnceUpperCased(size_t length, const NameScan& scan) {
  return !(scan.flags & kBarred) && HasDosShape(length, scan);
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
  if ((scan.flags & kHigh) || !ValidOnceUpperCased(length, scan)) return false;
  small = small || (scan.flags & kSmall);
  capital = capital || (scan.flags & kCapital);
  return true;
}

// The names of the common directory: ASCII names that are valid DOS names
// once upper-cased, no two of which upper-case alike. Every name of such a
// directory is exact. Names that cannot upper-case alike (none has a capital
// or none has a small letter) need no compare; otherwise the upper-cased
// names are sorted and compared side by side once.
bool AllNamesExact(const std::vector<std::string_view>& hostNames,
                   std::vector<std::string>& names) {
  bool small = false;
  bool capital = false;
  names.resize(hostNames.size());
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (!ExactAsciiName(hostNames[i], names[i], small, capital)) return false;
  }
  if (!(small && capital)) return true;
  std::vector<std::string_view> sorted(names.begin(), names.end());
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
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
  return !(scan.flags & kSmall) && ValidOnceUpperCased(name.size(), scan);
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

// The aliases given so far in one directory, as views of the names they
// were given to: an open-addressing table made once for the directory, so
// that no alias costs an allocation of its own.
class AliasSet {
 public:
  explicit AliasSet(size_t most) {
    size_t size = 16;
    while (size < 2 * most + 1) size *= 2;
    slots_.assign(size, std::string_view());
  }
  bool Contains(std::string_view name) const {
    for (size_t at = Home(name);; at = (at + 1) & (slots_.size() - 1)) {
      if (slots_[at].data() == nullptr) return false;
      if (slots_[at] == name) return true;
    }
  }
  // name must outlive the set and not be in it.
  void Insert(std::string_view name) {
    size_t at = Home(name);
    while (slots_[at].data() != nullptr) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = name;
  }

 private:
  size_t Home(std::string_view name) const {
    return std::hash<std::string_view>{}(name) & (slots_.size() - 1);
  }
  std::vector<std::string_view> slots_;
};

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
  AliasSet aliases(count);
  auto taken = [&](const std::string& name) {
    return aliases.Contains(name) ||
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
    names[i] = std::move(alias);
    aliases.Insert(names[i]);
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
        names[i] = std::move(alias);
        aliases.Insert(names[i]);
        found = true;
      }
      if (found) break;
      full.insert(key);
    }
  }
  return names;
}


}  // namespace dos
