// The installed system's directories, by name and by device and inode
// below the host's root, and the start directory of a run with no map.
#include "platform/linux/system_dirs.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>

#include "platform/dos_names.h"
#include "platform/git_protection.h"

namespace dos {
namespace {

// Both loops over this table skip "var", whose subdirectories count one by one. The size must
// match the names given: a spare element would be an empty name, which is also what the root
// itself yields as its first component.
constexpr std::array<std::string_view, 15> kRootNames = {
    "usr", "etc",  "boot",  "opt",   "srv",    "run", "snap", "nix",
    "lib", "lib32", "lib64", "libx32", "bin", "sbin", "var"};

// The next component of path from pos (no leading "/"), and pos moved past it.
std::string_view NextComponent(std::string_view path, size_t& pos) {
  while (pos < path.size() && path[pos] == '/') ++pos;
  const size_t end = path.find('/', pos);
  const std::string_view part =
      path.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  // At the end of the path pos stays at its size, so further calls return an empty part.
  // "/var//log" from 0 gives "var" (pos 4), then "log" (pos 9), then "".
  pos = end == std::string_view::npos ? path.size() : end;
  return part;
}

std::string Joined(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// The directory's device and inode, when path is a directory itself (not
// a link to one).
bool DirIdOf(const std::string& path, DirId& id) {
  struct stat st;
  // lstat keeps a link from counting: where /bin links to usr/bin it adds no id, and a start
  // directory there is caught at usr on the way up.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

}  // namespace

bool IsSystemRootName(std::string_view name) {
  for (std::string_view known : kRootNames) {
    if (known != "var" && known == name) return true;
  }
  return false;
}

bool IsSystemVarName(std::string_view name) { return !name.empty() && name != "tmp"; }

bool IsSystemPath(std::string_view hostRoot, std::string_view path) {
  while (hostRoot.size() > 1 && hostRoot.back() == '/') hostRoot.remove_suffix(1);
  // With "/" made empty, the test below finds the separator at index 0. For the root "/srv/a" that
  // test rejects "/srv/ab/usr", whose character at 6 is "b".
  if (hostRoot == "/") hostRoot = "";
  if (path.substr(0, hostRoot.size()) != hostRoot) return false;
  if (path.size() > hostRoot.size() && path[hostRoot.size()] != '/') return false;
  size_t pos = hostRoot.size();
  const std::string_view top = NextComponent(path, pos);
  if (IsSystemRootName(top)) return true;
  if (top != "var") return false;
  // "/var" alone leaves an empty component here, which is no system name; "/var/log/x" is judged
  // by "log".
  return IsSystemVarName(NextComponent(path, pos));
}

std::vector<DirId> SystemDirIds(const std::string& hostRoot) {
  std::vector<DirId> ids;
  DirId id;
  for (std::string_view name : kRootNames) {
    if (name != "var" && DirIdOf(Joined(hostRoot, name), id)) ids.push_back(id);
  }
  const std::string var = Joined(hostRoot, "var");
  if (DIR* dir = ::opendir(var.c_str())) {
    while (const struct dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == ".." || !IsSystemVarName(name)) continue;
      if (DirIdOf(Joined(var, name), id)) ids.push_back(id);
    }
    ::closedir(dir);
  }
  // MayStartIn looks the ids up with binary_search, which needs this order.
  std::sort(ids.begin(), ids.end());
  return ids;
}

bool MayStartIn(const std::string& hostRoot, const std::string& startDir,
                std::string& error) {
  char resolved[PATH_MAX];
  // Links are resolved first because the loop climbs by cutting the text at each slash; if that
  // fails, startDir is used as given.
  const std::string start = ::realpath(startDir.c_str(), resolved) ? resolved : startDir;
  const std::vector<DirId> system = SystemDirIds(hostRoot);
  StdFileSource files;
  // The start directory and each directory above it, up to the root.
  for (std::string dir = start; !dir.empty();) {
    const size_t slash = dir.find_last_of('/');
    const std::string_view name = std::string_view(dir).substr(slash + 1);
    DirId id;
    const bool isSystem =
        DirIdOf(dir, id) && std::binary_search(system.begin(), system.end(), id);
    // The id finds a system directory under another path, such as a bind mount; the path still
    // decides when no id could be read.
    if (isSystem || IsSystemPath(hostRoot, dir)) {
      error = "VELMOR_DRIVES: unset, and the current directory " + start +
              " lies in the installed system (" + dir +
              "); name it in a drive map to clean it";
      return false;
    }
    if (IsVersionControlDir(name) || IsGitDirAt(files, dir)) {
      error = "VELMOR_DRIVES: unset, and the current directory " + start +
              " lies in version-control metadata (" + dir + "), which is never cleaned";
      return false;
    }
    // From "/home/u" the loop tests "/home/u" and "/home" and ends here; "/" is tested only as the
    // start itself.
    if (slash == 0 || slash == std::string::npos) break;
    dir.resize(slash);
  }
  return true;
}

}  // namespace dos
