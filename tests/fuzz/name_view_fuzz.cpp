// Fuzzes the DOS names of a host directory: the input, split at its NUL
// bytes, is the set of host names in one directory (empty names, "." and
// "..", names with "/" and repeats are dropped, as no directory holds them).
// Whatever the names, every DOS name must be a valid upper-case 8.3 name,
// unique in the directory, a host name that is already a valid DOS name
// must keep it unless a smaller host name took it, and the assignment must
// not depend on the order in which the names come. An alias is made from
// its own host name: a name that has the alias it would have alone keeps it
// in every part of the directory that holds it, whatever else comes or goes.
// Names that join the directory later must avoid every name handed out
// before them, so that no DOS name passes from one file to another while
// the program looks on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/dos_names.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool AllowedInDosName(uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80)
    return true;
  return std::string_view("`!#$%&'()-@^_{}~").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

// NAME or NAME.EXT, 1 to 8 and 1 to 3 allowed characters, upper case.
bool Valid83(std::string_view name, dos::CodePage cp) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos) {
    const std::string_view ext = name.substr(dot + 1);
    if (ext.empty() || ext.size() > 3) return false;
    if (ext.find('.') != std::string_view::npos) return false;
  }
  for (const char ch : name) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c == '.') continue;
    if (!AllowedInDosName(c) || dos::DosUpCase(cp, c) != c) return false;
  }
  return true;
}

std::vector<std::string> HostNames(std::string_view input) {
  std::set<std::string> names;
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    std::string name(input.substr(start, end - start));
    if (!name.empty() && name != "." && name != ".." &&
        name.find('/') == std::string::npos && name.size() <= 255)
      names.insert(name);
    start = end + 1;
  }
  return {names.begin(), names.end()};
}

std::map<std::string, std::string> Assign(const std::vector<std::string>& names,
                                          dos::CodePage cp) {
  const std::vector<std::string_view> views(names.begin(), names.end());
  const std::vector<std::string> dosNames = dos::AssignDosNames(views, cp);
  Check(dosNames.size() == names.size());
  std::map<std::string, std::string> byHost;
  for (size_t i = 0; i < names.size(); ++i) byHost[names[i]] = dosNames[i];
  return byHost;
}

void CheckView(const std::vector<std::string>& sorted, dos::CodePage cp) {
  const std::map<std::string, std::string> assigned = Assign(sorted, cp);
  std::set<std::string> taken;
  for (const auto& [host, dosName] : assigned) {
    Check(Valid83(dosName, cp));
    Check(dos::IsValidDosName(dosName));
    Check(taken.insert(dosName).second);
  }
  // A valid name keeps itself unless a smaller host name has the same one.
  std::set<std::string> exactTaken;
  for (const std::string& host : sorted) {
    const std::string upper = dos::HostNameToDos(host, cp);
    if (!dos::IsValidDosName(upper)) continue;
    if (exactTaken.insert(upper).second) Check(assigned.at(host) == upper);
  }
  // The same set in other orders gives the same names.
  std::vector<std::string> reversed(sorted.rbegin(), sorted.rend());
  Check(Assign(reversed, cp) == assigned);
  if (sorted.size() > 2) {
    std::vector<std::string> rotated = sorted;
    std::rotate(rotated.begin(), rotated.begin() + rotated.size() / 3,
                rotated.end());
    std::swap(rotated.front(), rotated.back());
    Check(Assign(rotated, cp) == assigned);
  }
}

// The alias that a host name has in a directory of its own.
std::string AliasAlone(const std::string& host, dos::CodePage cp) {
  const std::vector<std::string_view> one{host};
  return dos::AssignDosNames(one, cp)[0];
}

void CheckOwnAliases(const std::vector<std::string>& sorted, dos::CodePage cp) {
  const std::map<std::string, std::string> all = Assign(sorted, cp);
  std::vector<std::string> part;
  for (size_t i = 0; i < sorted.size(); i += 2) part.push_back(sorted[i]);
  const std::map<std::string, std::string> fewer = Assign(part, cp);
  for (const std::string& host : part) {
    const std::string alone = AliasAlone(host, cp);
    if (all.at(host) == alone) Check(fewer.at(host) == alone);
    // An alias has the name part and extension of its own host name.
    const std::string& name = all.at(host);
    // The alias's own "~" is the last one of its name part: the host name
    // may bring others before it.
    const size_t tilde = alone.rfind('~', alone.find('.'));
    if (dos::IsValidDosName(dos::HostNameToDos(host, cp)) ||
        tilde == std::string::npos || name == dos::HostNameToDos(host, cp)) {
      continue;
    }
    Check(name.size() == alone.size());
    Check(name.compare(0, tilde + 1, alone, 0, tilde + 1) == 0);
    Check(name.compare(tilde + 4, std::string::npos, alone, tilde + 4) == 0);
  }
}

void CheckJoining(const std::vector<std::string>& sorted, dos::CodePage cp) {
  std::vector<std::string> first, later;
  for (size_t i = 0; i < sorted.size(); ++i)
    (i % 2 ? later : first).push_back(sorted[i]);
  const std::vector<std::string_view> firstViews(first.begin(), first.end());
  const std::vector<std::string> firstNames = dos::AssignDosNames(firstViews, cp);
  const std::vector<std::string_view> laterViews(later.begin(), later.end());
  const std::vector<std::string> laterNames =
      dos::AssignMoreDosNames(laterViews, cp, firstNames);
  Check(laterNames.size() == later.size());
  std::set<std::string> all(firstNames.begin(), firstNames.end());
  Check(all.size() == firstNames.size());
  for (const std::string& name : laterNames) {
    Check(Valid83(name, cp));
    Check(all.insert(name).second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> names = HostNames(input);
  CheckView(names, dos::CodePage::k437);
  CheckView(names, dos::CodePage::k866);
  CheckOwnAliases(names, dos::CodePage::k437);
  CheckJoining(names, dos::CodePage::k437);
  return 0;
}
