// The DOS names of host names: exact names and aliases.
#include "platform/dos_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "platform/byte_words.h"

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

bool IsHostNameUpperCased(std::string_view hostName, std::string_view dosName) {
  if (hostName.size() != dosName.size()) return false;
  for (size_t i = 0; i < hostName.size(); ++i) {
    const NameByte& b = kNameBytes[static_cast<uint8_t>(hostName[i])];
    if ((b.flags & kHigh) || b.upper != dosName[i]) return false;
  }
  return true;
}

bool UpperCaseAlike(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (kNameBytes[static_cast<uint8_t>(a[i])].upper !=
        kNameBytes[static_cast<uint8_t>(b[i])].upper)
      return false;
  }
  return true;
}

std::string HostPathText(std::string_view hostPath, CodePage cp) {
  std::string text;
  text.reserve(hostPath.size());
  size_t pos = 0;
  while (pos < hostPath.size()) {
    char32_t ch = 0;
    uint8_t byte = 0;
    const bool known = DecodeUtf8(hostPath, pos, ch);
    if (known && ch < 0x80) {
      byte = static_cast<uint8_t>(ch);
    } else if (!known || !UnicodeToCodePage(cp, ch, byte)) {
      byte = '?';
    }
    text += static_cast<char>(byte);
  }
  return text;
}

bool IsVersionControlDir(std::string_view hostName) {
  static constexpr std::string_view kNames[] = {".git", ".hg", ".svn", ".bzr",
                                                "_darcs"};
  return std::find(std::begin(kNames), std::end(kNames), hostName) !=
         std::end(kNames);
}

// ---- Aliases ----

uint32_t Fnv1a(std::string_view bytes) {
  uint32_t h = 2166136261u;
  for (char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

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
constexpr size_t kNameWidth = kBaseWidth + 1 + kExtWidth;

// The dot at which an alias splits a host name: the last one that has
// something besides dots and blanks before it; npos when there is none.
size_t KeptDot(std::string_view host) {
  const size_t first = host.find_first_not_of(". ");  // neither dot nor blank
  const size_t last = host.rfind('.');
  return first != std::string_view::npos && last != std::string_view::npos &&
                 last > first
             ? last
             : std::string_view::npos;
}

// Appends one DOS-form character of a host name to alias characters:
// blanks and dots dropped, characters that DOS names do not allow as "_".
void AddAliasChar(char c, char* out, size_t& size) {
  if (c == ' ' || c == '.') return;
  out[size++] = AllowedInName(static_cast<uint8_t>(c)) ? c : '_';
}

// A part of a host name as at most width alias characters, written to out;
// returns how many. Plain ASCII is upper-cased byte by byte, as
// HostNameToDos would; any other part goes through HostNameToDos.
size_t AliasChars(std::string_view hostPart, CodePage cp, size_t width, char* out) {
  size_t size = 0;
  size_t i = 0;
  for (; i < hostPart.size() && size < width; ++i) {
    const NameByte& b = kNameBytes[static_cast<uint8_t>(hostPart[i])];
    if (b.flags & kHigh) break;
    AddAliasChar(b.upper, out, size);
  }
  if (i == hostPart.size() || size == width) return size;
  size = 0;
  for (char c : HostNameToDos(hostPart, cp)) {
    if (size == width) break;
    AddAliasChar(c, out, size);
  }
  return size;
}

// Whether a name holds a byte from 80h up, eight bytes at a time.
bool HasHighByte(std::string_view name) {
  size_t at = 0;
  for (; at + 8 <= name.size(); at += 8) {
    if (LoadWord(name.data() + at) & kHighBits) return true;
  }
  for (; at < name.size(); ++at) {
    if (static_cast<uint8_t>(name[at]) >= 0x80) return true;
  }
  return false;
}

// What an alias is made of, from the host name alone: its name part (the
// widest one; the levels cut it), extension, and the hash of its stem.
struct AliasShape {
  char part[kPartWidth[0]];
  char ext[kExtWidth];
  uint8_t partSize = 0;
  uint8_t extSize = 0;
  uint32_t hash = 0;
};

// Is ext, as alias characters, the host extension upper-cased and nothing
// else: no character dropped, replaced or cut?
bool IsWholeExtension(std::string_view hostExt, CodePage cp, const char* ext,
                      size_t size) {
  const std::string_view chars(ext, size);
  if (HasHighByte(hostExt)) return HostNameToDos(hostExt, cp) == chars;
  if (hostExt.size() != size) return false;
  for (size_t i = 0; i < size; ++i) {
    if (kNameBytes[static_cast<uint8_t>(hostExt[i])].upper != ext[i]) return false;
  }
  return true;
}

// The alias's extension of a host extension, into shape; whether it is the
// whole host extension. One longer than three characters keeps its first
// two and ends in "_", so that a cut extension never passes for the whole
// one it begins with (deployment.tmpl is no .TMP file).
bool TakeAliasExtension(std::string_view hostExt, CodePage cp,
                        AliasShape& shape) {
  char chars[kExtWidth + 1];
  size_t size = AliasChars(hostExt, cp, kExtWidth + 1, chars);
  const bool cut = size > kExtWidth;
  if (cut) {
    size = kExtWidth;
    chars[kExtWidth - 1] = '_';
  }
  std::copy_n(chars, size, shape.ext);
  shape.extSize = static_cast<uint8_t>(size);
  return !cut && IsWholeExtension(hostExt, cp, chars, size);
}

// The stem hashed is the part before the kept dot when the alias keeps the
// whole extension, else the whole name: names that differ only in what
// their extensions lost (my notes.bak, my notes.bak~) hash apart.
AliasShape ShapeOf(std::string_view host, CodePage cp) {
  const size_t dot = KeptDot(host);
  const std::string_view stem = host.substr(0, dot);
  AliasShape shape;
  shape.partSize =
      static_cast<uint8_t>(AliasChars(stem, cp, kPartWidth[0], shape.part));
  if (shape.partSize == 0) shape.part[shape.partSize++] = '_';
  const bool whole = dot == std::string_view::npos ||
                     TakeAliasExtension(host.substr(dot + 1), cp, shape);
  shape.hash = Fnv1a(whole ? stem : host);
  return shape;
}

// One alias being tried, in place.
struct Alias {
  char bytes[kNameWidth];
  size_t size = 0;
  size_t digitsAt = 0;  // where its digits begin
  size_t digits = 0;
  std::string_view View() const { return std::string_view(bytes, size); }
  // Writes value as the alias's digits, base 36.
  void SetDigits(uint32_t value) {
    static constexpr char kBase36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (size_t i = digits; i-- > 0; value /= 36) {
      bytes[digitsAt + i] = kBase36[value % 36];
    }
  }
};

// The alias of a shape at a level with the value.
Alias MakeAlias(const AliasShape& shape, size_t level, uint32_t value) {
  Alias alias;
  const size_t part = std::min<size_t>(shape.partSize, kPartWidth[level]);
  std::copy_n(shape.part, part, alias.bytes);
  alias.bytes[part] = '~';
  alias.digitsAt = part + 1;
  alias.digits = kDigits[level];
  alias.size = alias.digitsAt + alias.digits;
  alias.SetDigits(value);
  if (shape.extSize != 0) {
    alias.bytes[alias.size++] = '.';
    std::copy_n(shape.ext, shape.extSize, alias.bytes + alias.size);
    alias.size += shape.extSize;
  }
  return alias;
}

// The name part of an alias at a level with its extension: the values of
// one such key are what its aliases compete for.
std::string LevelKey(const AliasShape& shape, size_t level) {
  std::string key = std::to_string(level);
  key.append(shape.part, std::min<size_t>(shape.partSize, kPartWidth[level]));
  key += '.';
  key.append(shape.ext, shape.extSize);
  return key;
}

// The names given so far in one directory (exact names and aliases), as
// the indices of the slots they were written to: an open-addressing table
// of four bytes a slot, made once for the directory, so that no name
// costs an allocation of its own.
class NameSet {
 public:
  // table is the set's storage, the caller's to keep between sets; names
  // are read from names.
  NameSet(size_t most, std::vector<uint32_t>& table, DosNameSlots names)
      : table_(table), names_(names) {
    size_t size = 16;
    while (size < 2 * most + 1) size *= 2;
    table_.assign(size, kFree);
  }
  bool Contains(std::string_view name) const { return Holds(SlotOf(name)); }
  // Where name is, or the free slot where it would go (one hash for a look
  // and the insertion that may follow it).
  size_t SlotOf(std::string_view name) const {
    size_t at = Home(name);
    while (table_[at] != kFree && NameAt(at) != name) at = Next(at);
    return at;
  }
  bool Holds(size_t slot) const { return table_[slot] != kFree; }
  // Puts the name of index in the free slot SlotOf gave for it.
  void Put(size_t slot, size_t index) { table_[slot] = static_cast<uint32_t>(index); }
  // Adds the name of index unless it is there. (It probes on its own:
  // through SlotOf and Put the naming costs about 1% more.)
  bool Insert(size_t index) {
    const std::string_view name = names_[index].View();
    size_t at = Home(name);
    for (; table_[at] != kFree; at = Next(at)) {
      if (NameAt(at) == name) return false;
    }
    table_[at] = static_cast<uint32_t>(index);
    return true;
  }

 private:
  static constexpr uint32_t kFree = static_cast<uint32_t>(-1);
  std::string_view NameAt(size_t slot) const { return names_[table_[slot]].View(); }
  // A hash of a short name from two loads of eight bytes (overlapping, or
  // of four for a name under eight), so that no load waits on the bytes
  // stored piecewise before it.
  size_t Home(std::string_view name) const {
    constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
    const char* p = name.data();
    const size_t n = name.size();
    uint64_t h = n * kMix;
    if (n >= 8) {
      for (size_t at = 0; at + 8 < n; at += 8) h = Mixed(h ^ LoadWord(p + at));
      h = Mixed(h ^ LoadWord(p + n - 8));
    } else if (n >= 4) {
      h = Mixed(h ^ (Load32(p) | uint64_t{Load32(p + n - 4)} << 32));
    } else if (n > 0) {
      h = Mixed(h ^ (uint8_t(p[0]) | uint8_t(p[n / 2]) << 8 | uint8_t(p[n - 1]) << 16));
    }
    return static_cast<size_t>(h ^ (h >> 32)) & (table_.size() - 1);
  }
  static uint32_t Load32(const char* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }
  static uint64_t Mixed(uint64_t h) {
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
  }
  size_t Next(size_t at) const { return (at + 1) & (table_.size() - 1); }
  std::vector<uint32_t>& table_;
  DosNameSlots names_;
};

// The values of one alias start (level, name part and extension) known to
// be taken, so that the search for the next free value from a start skips
// each of them once: a value's successor is the next value that may be
// free (kept for the values looked at only, with the paths halved as they
// are followed). The order of the search is the plain one, value after
// value: only what is known taken is passed at once.
class TakenValues {
 public:
  explicit TakenValues(uint32_t values) : values_(values) {}
  bool AllTaken() const { return taken_ == values_; }
  // The first value from start on, wrapping, not known to be taken; at
  // least one must be left.
  uint32_t NextCandidate(uint32_t start) {
    uint32_t at = start;
    while (true) {
      auto found = next_.find(at);
      if (found == next_.end()) return at;
      auto after = next_.find(found->second);
      if (after != next_.end()) found->second = after->second;  // halve the path
      at = found->second;
    }
  }
  void MarkTaken(uint32_t value) {
    next_.emplace(value, value + 1 == values_ ? 0 : value + 1);
    ++taken_;
  }

 private:
  uint32_t values_;
  uint32_t taken_ = 0;
  std::unordered_map<uint32_t, uint32_t> next_;
};

// The working buffers of one naming, kept by each thread from one
// directory to the next so that a naming allocates only the names it
// gives; those that a big directory grew are let go after it.
struct NamingBuffers {
  static constexpr size_t kKeptNames = 512;
  std::vector<uint32_t> order;
  std::vector<uint8_t> valid;  // a byte each: read once per name, often
  std::vector<uint8_t> exact;
  std::vector<uint32_t> table;
  void TrimAfterUse() {
    if (order.capacity() > kKeptNames) *this = NamingBuffers();
  }
};

NamingBuffers& ThreadNamingBuffers() {
  thread_local NamingBuffers buffers;
  return buffers;
}

// What the first pass learns of the names: which could keep their own name
// (the DOS form of each such name is in names), and whether their letters
// were of both cases or any was beyond ASCII.
struct ExactForms {
  std::vector<uint8_t>& valid;
  bool small = false;
  bool capital = false;
  bool high = false;
  size_t validCount = 0;
};

// The DOS form of every host name that is a valid DOS name once in the
// code page and upper-cased (no form is made for the others).
ExactForms FindExactForms(const std::vector<std::string_view>& hostNames,
                          CodePage cp, DosNameSlots names,
                          std::vector<uint8_t>& valid) {
  ExactForms forms{valid};
  forms.valid.assign(hostNames.size(), 0);
  char upper[kNameWidth];
  for (size_t i = 0; i < hostNames.size(); ++i) {
    const std::string_view host = hostNames[i];
    // Plain ASCII longer than a DOS name cannot be one.
    if (host.size() > kNameWidth && !HasHighByte(host)) continue;
    bool valid = false;
    const bool fits = host.size() <= kNameWidth;
    const NameScan scan = ScanName(host, fits ? upper : nullptr);
    if (scan.flags & kHigh) {
      forms.high = true;
      const std::string form = HostNameToDos(host, cp);
      valid = IsValidDosName(form);
      if (valid) names[i].assign(form);
    } else if (fits && ValidOnceUpperCased(host.size(), scan)) {
      names[i].assign(std::string_view(upper, host.size()));
      valid = true;
      forms.small = forms.small || (scan.flags & kSmall);
      forms.capital = forms.capital || (scan.flags & kCapital);
    }
    forms.valid[i] = valid;
    forms.validCount += valid;
  }
  return forms;
}

// The naming of AssignMoreDosNames, in the thread's buffers, written to
// names.
void AssignNames(const std::vector<std::string_view>& hostNames, CodePage cp,
                 std::vector<std::string> reserved, DosNameSlots names,
                 NamingBuffers& buffers) {
  const size_t count = hostNames.size();
  const ExactForms forms = FindExactForms(hostNames, cp, names, buffers.valid);
  // The common directory: every name valid, plain ASCII and of one case, so
  // that no two can upper-case alike.
  if (reserved.empty() && forms.validCount == count && !forms.high &&
      !(forms.small && forms.capital)) {
    return;
  }
  std::sort(reserved.begin(), reserved.end());
  std::vector<uint32_t>& order = buffers.order;
  order.resize(count);
  std::iota(order.begin(), order.end(), 0);
  if (!std::is_sorted(hostNames.begin(), hostNames.end())) {
    std::sort(order.begin(), order.end(), [&hostNames](uint32_t a, uint32_t b) {
      return hostNames[a] < hostNames[b];
    });
  }
  auto isReserved = [&reserved](std::string_view name) {
    return !reserved.empty() &&
           std::binary_search(reserved.begin(), reserved.end(), name);
  };

  // Exact names: of host names that upper-case alike, the first in byte
  // order keeps the name.
  NameSet given(count, buffers.table, names);
  std::vector<uint8_t>& exact = buffers.exact;
  exact.assign(count, 0);
  size_t exactCount = 0;
  for (uint32_t i : order) {
    if (forms.valid[i] && !isReserved(names[i].View()) && given.Insert(i)) {
      exact[i] = 1;
      ++exactCount;
    }
  }
  if (exactCount == count) return;

  // Aliases: each name takes the alias of its own hash unless an exact or
  // reserved name, or a name before it in byte order, has it already; those
  // that cannot then take the next free value, in byte order, so that a
  // name's alias depends on others only when their aliases collide.
  auto taken = [&](std::string_view name) {
    return given.Contains(name) || isReserved(name);
  };
  std::vector<std::pair<uint32_t, AliasShape>> pushed;
  for (uint32_t i : order) {
    if (exact[i]) continue;
    const AliasShape shape = ShapeOf(hostNames[i], cp);
    const Alias alias = MakeAlias(shape, 0, shape.hash % kValues[0]);
    const size_t slot = given.SlotOf(alias.View());
    if (given.Holds(slot) || isReserved(alias.View())) {
      pushed.emplace_back(i, shape);
      continue;
    }
    names[i].assign(alias.View());
    given.Put(slot, i);
  }
  // A name takes the first free value from its start on; a key whose values
  // are all taken passes its names to the next level.
  std::unordered_map<std::string, TakenValues> keys;
  for (const auto& [i, shape] : pushed) {
    for (size_t level = 0; level < kLevels; ++level) {
      const uint32_t values = kValues[level];
      TakenValues& known = keys.try_emplace(LevelKey(shape, level), values).first->second;
      const uint32_t start = (shape.hash % values + (level == 0 ? 1 : 0)) % values;
      Alias alias = MakeAlias(shape, level, 0);
      bool found = false;
      while (!found && !known.AllTaken()) {
        const uint32_t value = known.NextCandidate(start);
        alias.SetDigits(value);
        known.MarkTaken(value);  // by this name, or by another before it
        if (taken(alias.View())) continue;
        names[i].assign(alias.View());
        given.Insert(i);
        found = true;
      }
      if (found) break;
    }
  }
}

}  // namespace

std::vector<std::string> AssignDosNames(
    const std::vector<std::string_view>& hostNames, CodePage cp) {
  return AssignMoreDosNames(hostNames, cp, {});
}

void AssignDosNamesTo(const std::vector<std::string_view>& hostNames, CodePage cp,
                      DosNameSlots out) {
  NamingBuffers& buffers = ThreadNamingBuffers();
  AssignNames(hostNames, cp, {}, out, buffers);
  buffers.TrimAfterUse();
}

std::vector<std::string> AssignMoreDosNames(
    const std::vector<std::string_view>& hostNames, CodePage cp,
    std::vector<std::string> reserved) {
  std::vector<DosName> names(hostNames.size());
  NamingBuffers& buffers = ThreadNamingBuffers();
  AssignNames(hostNames, cp, std::move(reserved),
              DosNameSlots{names.data(), sizeof(DosName)}, buffers);
  buffers.TrimAfterUse();
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const DosName& name : names) out.emplace_back(name.View());
  return out;
}

}  // namespace dos
