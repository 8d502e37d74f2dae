// The DOS names of big and colliding directories against a plain reference
// naming written from the rules alone (exact names first in byte order,
// then each alias of its own hash, then the next free value, level by
// level): the names are in users' VELMOR.CFG files, so a faster naming must
// give the same names, byte for byte, at any size.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos_names.h"

namespace {

using dos::CodePage;

// ---- The reference: the rules, written plainly ----

bool AllowedAliasChar(char c) {
  const auto byte = static_cast<uint8_t>(c);
  if (byte >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("`!#$%&'()-@^_{}~").find(c) != std::string_view::npos;
}

// Up to width alias characters of a part of a host name: its DOS form,
// blanks and dots dropped, what DOS does not allow as "_".
std::string AliasChars(std::string_view part, CodePage cp, size_t width) {
  std::string out;
  for (char c : dos::HostNameToDos(part, cp)) {
    if (out.size() == width) break;
    if (c == ' ' || c == '.') continue;
    out += AllowedAliasChar(c) ? c : '_';
  }
  return out;
}

struct Shape {
  std::string part;  // four characters at most
  std::string ext;   // three at most
  uint32_t hash = 0;
};

Shape ShapeOf(std::string_view host, CodePage cp) {
  const size_t first = host.find_first_not_of(". ");
  const size_t last = host.rfind('.');
  const size_t dot = first != std::string_view::npos && last != std::string_view::npos &&
                             last > first
                         ? last
                         : std::string_view::npos;
  const std::string_view stem = host.substr(0, dot);
  Shape shape;
  shape.part = AliasChars(stem, cp, 4);
  if (shape.part.empty()) shape.part = "_";
  bool whole = true;
  if (dot != std::string_view::npos) {
    const std::string_view hostExt = host.substr(dot + 1);
    shape.ext = AliasChars(hostExt, cp, 4);
    const bool cut = shape.ext.size() > 3;
    if (cut) {
      shape.ext.resize(3);
      shape.ext[2] = '_';
    }
    whole = !cut && dos::HostNameToDos(hostExt, cp) == shape.ext;
  }
  shape.hash = dos::Fnv1a(whole ? stem : host);
  return shape;
}

constexpr size_t kPart[] = {4, 3, 2, 1};
constexpr size_t kDigits[] = {3, 4, 5, 6};
constexpr uint32_t kValues[] = {46656u, 1679616u, 60466176u, 2176782336u};

std::string AliasOf(const Shape& shape, size_t level, uint32_t value) {
  std::string digits(kDigits[level], '0');
  for (size_t i = digits.size(); i-- > 0; value /= 36) {
    digits[i] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[value % 36];
  }
  std::string alias = shape.part.substr(0, kPart[level]) + "~" + digits;
  if (!shape.ext.empty()) alias += "." + shape.ext;
  return alias;
}

std::vector<std::string> ReferenceNames(const std::vector<std::string>& hosts, CodePage cp,
                                        const std::vector<std::string>& reserved = {}) {
  const std::set<std::string> held(reserved.begin(), reserved.end());
  std::vector<size_t> order(hosts.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&hosts](size_t a, size_t b) { return hosts[a] < hosts[b]; });
  std::vector<std::string> names(hosts.size());
  std::unordered_set<std::string> given;
  std::vector<bool> named(hosts.size(), false);
  for (size_t i : order) {
    const std::string form = dos::HostNameToDos(hosts[i], cp);
    if (dos::IsValidDosName(form) && held.count(form) == 0 && given.insert(form).second) {
      names[i] = form;
      named[i] = true;
    }
  }
  auto taken = [&](const std::string& name) {
    return given.count(name) != 0 || held.count(name) != 0;
  };
  std::vector<size_t> pushed;
  for (size_t i : order) {
    if (named[i]) continue;
    const Shape shape = ShapeOf(hosts[i], cp);
    const std::string alias = AliasOf(shape, 0, shape.hash % kValues[0]);
    if (taken(alias)) {
      pushed.push_back(i);
      continue;
    }
    names[i] = alias;
    given.insert(alias);
  }
  std::set<std::string> full;  // level and alias start whose values are all taken
  for (size_t i : pushed) {
    const Shape shape = ShapeOf(hosts[i], cp);
    for (size_t level = 0; level < 4 && names[i].empty(); ++level) {
      const std::string key = std::to_string(level) + AliasOf(shape, level, 0);
      if (full.count(key) != 0) continue;
      const uint32_t start = shape.hash % kValues[level] + (level == 0 ? 1 : 0);
      for (uint32_t step = 0; step < kValues[level]; ++step) {
        const std::string alias = AliasOf(shape, level, (start + step) % kValues[level]);
        if (taken(alias)) continue;
        names[i] = alias;
        given.insert(alias);
        break;
      }
      if (names[i].empty()) full.insert(key);
    }
  }
  return names;
}

// ---- Random directories ----

// Names of the shapes users give, drawn so that aliases collide: few
// stems, dots and blanks, mixed case, Cyrillic and invalid UTF-8, names
// that look like aliases, and every one unique.
std::vector<std::string> RandomDirectory(std::mt19937& rng, size_t count) {
  static const char* const kStems[] = {"notes",  "Notes", "NOTES", "My Document", "a+b",
                                       "f",      "F",     "report.final", ".hidden",
                                       "\xD0\x9E\xD1\x82\xD1\x87\xD0\xB5\xD1\x82",
                                       "\xFF\xFE", "NOTE~", " x", "con", "..."};
  static const char* const kExts[] = {"",    ".txt", ".TXT", ".bak", ".Bak", ".tmpl", ".c",
                                      ".swp", ".$$$", ".d\xD0\xBE\xD0\xBA", ".~1", ".", ". "};
  std::uniform_int_distribution<size_t> stem(0, std::size(kStems) - 1);
  std::uniform_int_distribution<size_t> ext(0, std::size(kExts) - 1);
  std::uniform_int_distribution<int> number(0, static_cast<int>(count) * 2);
  std::set<std::string> names;
  while (names.size() < count) {
    std::string name = kStems[stem(rng)];
    if (rng() % 3 != 0) name += std::to_string(number(rng));
    name += kExts[ext(rng)];
    names.insert(name);
  }
  std::vector<std::string> out(names.begin(), names.end());
  std::shuffle(out.begin(), out.end(), rng);
  return out;
}

std::vector<std::string_view> Views(const std::vector<std::string>& names) {
  return std::vector<std::string_view>(names.begin(), names.end());
}

TEST(DosNamesAgainstTheRules, RandomDirectoriesOfEverySize) {
  std::mt19937 rng(28);
  for (size_t count : {1u, 2u, 7u, 60u, 500u, 4000u, 30000u}) {
    for (CodePage cp : {CodePage::k437, CodePage::k866}) {
      SCOPED_TRACE(count);
      const std::vector<std::string> hosts = RandomDirectory(rng, count);
      EXPECT_EQ(dos::AssignDosNames(Views(hosts), cp), ReferenceNames(hosts, cp));
    }
  }
}

TEST(DosNamesAgainstTheRules, NamesJoiningADirectoryAvoidTheReservedOnes) {
  std::mt19937 rng(29);
  for (size_t count : {10u, 300u, 5000u}) {
    SCOPED_TRACE(count);
    const std::vector<std::string> first = RandomDirectory(rng, count);
    const std::vector<std::string> reserved = dos::AssignDosNames(Views(first), CodePage::k437);
    std::vector<std::string> later = RandomDirectory(rng, count);
    std::erase_if(later, [&first](const std::string& name) {
      return std::find(first.begin(), first.end(), name) != first.end();
    });
    EXPECT_EQ(dos::AssignMoreDosNames(Views(later), CodePage::k437, reserved),
              ReferenceNames(later, CodePage::k437, reserved));
  }
}

// More names with one alias start and extension than the first level has
// values (46,656): the first level fills and the rest go on at the next.
TEST(DosNamesAgainstTheRules, AHugeDirectoryOfOneAliasStartFillsALevel) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 47000; ++i) hosts.push_back("notes" + std::to_string(i) + ".txt.swp");
  std::shuffle(hosts.begin(), hosts.end(), std::mt19937(30));
  const std::vector<std::string> names = dos::AssignDosNames(Views(hosts), CodePage::k437);
  EXPECT_EQ(names, ReferenceNames(hosts, CodePage::k437));
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.size() == 12 && n[4] == '~'; }),
            46656);
}

}  // namespace
