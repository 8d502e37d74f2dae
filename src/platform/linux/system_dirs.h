// The installed system's directories: the directories of the host's root
// that hold what the package manager and the system put there (/usr, /etc,
// /boot, ..., every directory of /var but /var/tmp). They are not the
// user's junk: the layer never lists them from above, the program's home
// is never taken inside one, and a run with no drive map does not start in
// one (nor in version-control metadata).
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Is name a system directory of the host's root directory ("usr", "etc",
// "lib64", ...)? "var" is not: its directories are, except "tmp".
bool IsSystemRootName(std::string_view name);

// Is name a system directory of /var (every one but "tmp")?
bool IsSystemVarName(std::string_view name);

// Does the absolute, link-free host path lie at or below a system
// directory of hostRoot (the host's root directory: "/" in the program)?
// "/var" itself does not; "/var/tmp" and what lies below it do not.
bool IsSystemPath(std::string_view hostRoot, std::string_view path);

// A directory by device and inode.
struct DirId {
  uint64_t dev = 0;
  uint64_t ino = 0;
  auto operator<=>(const DirId&) const = default;
};

// The system directories as they stand in hostRoot, by device and inode
// (a link stands for none: it is never entered), sorted; so a bind mount
// of the root shows the same directories.
std::vector<DirId> SystemDirIds(const std::string& hostRoot);

// With no drive map, the drive is the directory the run starts in: one in
// the installed system or in version-control metadata is no choice the
// user made. False, with the one line to show in error, when startDir (an
// absolute directory) lies at or below a system directory of hostRoot, by
// device and inode, or at or below a version-control directory (.git, a
// bare repository, ...).
bool MayStartIn(const std::string& hostRoot, const std::string& startDir,
                std::string& error);

}  // namespace dos
