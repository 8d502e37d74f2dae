// DOS path helpers shared by the layer's implementations and the program:
// wildcard matching of 8.3 names, the path split, path expansion and the
// file search along PATH. Paths are code-page bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace dos {

// Folds a to z to A to Z, leaves every other byte unchanged.
inline char UpCaseAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string UpCaseAscii(std::string_view text);
// An ASCII letter, as a drive letter is.
inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Does the 8.3 name match the DOS wildcard pattern (the last component of a
// search pattern, such as *.*, FOO.* or *.BAK)? Compared as DOS does: the
// name and the extension part separately, "?" any one character or none at
// the end, "*" the rest of the part.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// The DOS path split: directory through the last "\" or ":" (at most
// 67 kept), name up to the next "." (at most 8), extension from it (at most 4).
struct SplitPath {
  std::string dir;
  std::string name;
  std::string ext;
};
SplitPath SplitDosPath(std::string_view path);

// Splits an 8.3 entry name into its name and its extension (with the dot),
// as views into entryName.
void SplitEntryName(std::string_view entryName, std::string_view& name,
                    std::string_view& ext);

// Path expansion as DOS expands file names: a missing drive becomes the
// current drive, a relative path is taken from that drive's current
// directory, "." and ".." are resolved, a to z are upper-cased and a trailing
// "\" remains. The current drive and directories are those of dos. Empty
// when the path is malformed (a ":" anywhere but after a leading letter).
std::string ExpandPath(Dos& dos, std::string_view path);
// The same expansion with the current drive and the current directories
// ("C:\" or "C:\WORK", by drive letter) given by the caller.
std::string ExpandPathFrom(
    std::string_view path, char currentDrive,
    const std::function<std::string(char)>& currentDirectoryOf);

// The file search: name if that file (not a directory) is in the current
// directory, else the first PATH entry + "\" (unless it ends in "\" or ":")
// + name that exists as a file on dos, else empty.
std::string FileSearch(Dos& dos, std::string_view name,
                       std::string_view pathValue);

}  // namespace dos
