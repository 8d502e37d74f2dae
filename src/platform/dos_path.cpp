// DOS path helpers: 8.3 wildcard matching, the path split, path expansion
// against the current directories, and the file search along PATH.
#include "platform/dos_path.h"

#include <algorithm>
#include <vector>

#include "platform/dos.h"

namespace dos {
namespace {

// Turns DOS paths and names into comparable or absolute forms by working on plain byte strings;
// the disk is asked only through a Dos object, for the current directory and for file attributes.
// Matching pads name and pattern to the same fixed-width fields and compares them byte by byte.
// Expansion gathers components on a stack and writes them out behind a drive root. The search
// builds candidate paths and probes them in order, the bare name first.
constexpr size_t kBaseWidth = 8;
constexpr size_t kExtWidth = 3;
constexpr size_t kMaxSplitDir = 67;
constexpr size_t kMaxSplitName = 8;
// Counts the dot, so ".TXT" just fits.
constexpr size_t kMaxSplitExt = 4;

// One part of a pattern in the fixed-width form DOS compares: "*" becomes
// "?" up to the width, missing characters are blanks.
std::string PatternField(std::string_view part, size_t width) {
  std::string field(width, ' ');
  for (size_t i = 0; i < part.size() && i < width; ++i) {
    if (part[i] == '*') {
      for (size_t j = i; j < width; ++j) field[j] = '?';
      break;
    }
    field[i] = UpCaseAscii(part[i]);
  }
  return field;
}

// One part of a name in fixed-width form; false when it does not fit.
bool NameField(std::string_view part, size_t width, std::string& field) {
  // Refused rather than cut, since a shortened name could match a pattern meant for another file.
  if (part.size() > width) return false;
  field = std::string(part) + std::string(width - part.size(), ' ');
  return true;
}

// Both strings must have the same width. A "?" also matches a padding blank, which is how it can
// stand for no character at the end.
bool FieldsMatch(const std::string& name, const std::string& pattern) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

}  // namespace

std::string UpCaseAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpCaseAscii(c);
  return result;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  size_t cut = pattern.find_last_of("\\:");
  if (cut != std::string_view::npos) pattern.remove_prefix(cut + 1);

  size_t patternDot = pattern.find('.');
  std::string_view patternBase = pattern.substr(0, patternDot);
  std::string_view patternExt = patternDot == std::string_view::npos
                                    ? std::string_view()
                                    : pattern.substr(patternDot + 1);

  // "." and ".." are all name: "*.*" and "*" match them, "*.BAK" does not.
  std::string_view nameBase = name;
  std::string_view nameExt;
  if (!IsDotEntry(name)) {
    size_t nameDot = name.find('.');
    nameBase = name.substr(0, nameDot);
    if (nameDot != std::string_view::npos) nameExt = name.substr(nameDot + 1);
  }

  std::string base, ext;
  if (!NameField(UpCaseAscii(nameBase), kBaseWidth, base)) return false;
  if (!NameField(UpCaseAscii(nameExt), kExtWidth, ext)) return false;
  return FieldsMatch(base, PatternField(patternBase, kBaseWidth)) &&
         FieldsMatch(ext, PatternField(patternExt, kExtWidth));
}

SplitPath SplitDosPath(std::string_view path) {
  SplitPath split;
  size_t cut = path.find_last_of("\\:");
  size_t nameStart = cut == std::string_view::npos ? 0 : cut + 1;
  // Each part is cut on its own, so the three joined give the path back only if none was over its
  // limit. "C:\WORK\NOTE.TXT" gives "C:\WORK\", "NOTE" and ".TXT".
  split.dir = std::string(path.substr(0, nameStart).substr(0, kMaxSplitDir));
  std::string_view rest = path.substr(nameStart);
  size_t dot = rest.find('.');
  split.name = std::string(rest.substr(0, dot).substr(0, kMaxSplitName));
  if (dot != std::string_view::npos) {
    split.ext = std::string(rest.substr(dot).substr(0, kMaxSplitExt));
  }
  return split;
}

void SplitEntryName(std::string_view entryName, std::string_view& name,
                    std::string_view& ext) {
  // A DOS name has a dozen bytes at most: looked at one by one.
  size_t dot = std::string_view::npos;
  // "." and ".." stay whole as the name, with an empty extension.
  if (!IsDotEntry(entryName)) {
    for (size_t i = 0; i < entryName.size(); ++i) {
      if (entryName[i] == '.') {
        dot = i;
        break;
      }
    }
  }
  name = entryName.substr(0, dot);
  ext = dot == std::string_view::npos ? std::string_view()
                                      : entryName.substr(dot);
}

std::string ExpandPathFrom(
    std::string_view path, char currentDrive,
    const std::function<std::string(char)>& currentDirectoryOf) {
  char drive = UpCaseAscii(currentDrive);
  size_t colon = path.find(':');
  if (colon != std::string_view::npos) {
    // The only colon allowed is the second byte, after a letter; an empty result tells the caller
    // that the path is malformed.
    if (colon != 1 || !IsLetter(path[0])) return {};
    if (path.find(':', colon + 1) != std::string_view::npos) return {};
    drive = UpCaseAscii(path[0]);
    path.remove_prefix(2);
  }

  // The components as views into path and current, upper-cased only as
  // the result is built: no string for each of them.
  std::vector<std::string_view> parts;
  auto addComponents = [&parts](std::string_view text) {
    size_t start = 0;
    // The bound is inclusive so that an empty text or a trailing "\" ends with one empty part,
    // which is dropped below.
    while (start <= text.size()) {
      size_t end = text.find('\\', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view part = text.substr(start, end - start);
      if (part == "..") {
        // At the root there is nothing to pop, so ".." stays there: "\..\A" gives "C:\A".
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
  };
  // Declared out here because parts holds views into it until the result is built.
  std::string current;
  // "C:NOTE" is relative too: with the drive removed, no leading "\" is left. An absolute path
  // never asks for the current directory.
  if (path.empty() || path[0] != '\\') current = currentDirectoryOf(drive);
  // Room for every component at once: one allocation, not one per doubling.
  parts.reserve(static_cast<size_t>(std::count(path.begin(), path.end(), '\\') +
                                    std::count(current.begin(), current.end(), '\\')) +
                1);
  // "C:\WORK": the components after the root.
  if (current.size() > 3) addComponents(std::string_view(current).substr(3));
  // Must follow the current directory's components, so that a leading ".." pops the last of those:
  // "..\B" from "C:\WORK" gives "C:\B".
  addComponents(path);

  std::string result{drive, ':', '\\'};
  result.reserve(3 + path.size() + current.size() + 1);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += '\\';
    const size_t at = result.size();
    result.append(parts[i]);
    for (size_t k = at; k < result.size(); ++k) result[k] = UpCaseAscii(result[k]);
  }
  // With no components the result is already "C:\", and another "\" would double it.
  if (!parts.empty() && !path.empty() && path.back() == '\\') result += '\\';
  return result;
}

std::string ExpandPath(Dos& dos, std::string_view path) {
  return ExpandPathFrom(path, dos.CurrentDrive(), [&dos](char drive) {
    return dos.GetCurrentDirectory(drive);
  });
}

std::string FileSearch(Dos& dos, std::string_view name,
                       std::string_view pathValue) {
  auto isFile = [&dos](const std::string& candidate) {
    uint8_t attr = 0;
    // A failed query counts as not found, so the search goes on to the next candidate.
    return dos.GetAttributes(candidate, attr) == kOk &&
           (attr & (kDirectory | kVolume)) == 0;
  };
  if (name.empty()) return {};
  if (isFile(std::string(name))) return std::string(name);

  size_t start = 0;
  while (start < pathValue.size()) {
    size_t end = pathValue.find(';', start);
    if (end == std::string_view::npos) end = pathValue.size();
    std::string dir(pathValue.substr(start, end - start));
    start = end + 1;
    // Skips the gap in "A;;B"; back() below needs a string that is not empty.
    if (dir.empty()) continue;
    std::string candidate = dir;
    // An entry "D:" gives "D:EDIT.COM", relative to that drive's current directory; a "\" added
    // here would make it the root instead.
    if (candidate.back() != '\\' && candidate.back() != ':') candidate += '\\';
    candidate += name;
    if (isFile(candidate)) return candidate;
  }
  return {};
}

}  // namespace dos
