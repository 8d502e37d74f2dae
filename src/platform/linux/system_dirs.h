// The installed system's directories: the directories of the host's root
// that hold what the package manager and the system put there (/usr, /etc,
// /boot, ..., every directory of /var but /var/tmp). They are not the
// user's junk: the layer never lists them from above, and the program's
// home is never taken inside one.
#pragma once

#include <string_view>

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

}  // namespace dos
