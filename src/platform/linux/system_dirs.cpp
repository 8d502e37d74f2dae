// The installed system's directories, by name below the host's root.
#include "platform/linux/system_dirs.h"

#include <array>

namespace dos {
namespace {

constexpr std::array<std::string_view, 15> kRootNames = {
    "usr", "etc",  "boot",  "opt",   "srv",    "run", "snap", "nix",
    "lib", "lib32", "lib64", "libx32", "bin", "sbin", "var"};

// The next component of path from pos (no leading "/"), and pos moved past it.
std::string_view NextComponent(std::string_view path, size_t& pos) {
  while (pos < path.size() && path[pos] == '/') ++pos;
  const size_t end = path.find('/', pos);
  const std::string_view part =
      path.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  pos = end == std::string_view::npos ? path.size() : end;
  return part;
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
  if (hostRoot == "/") hostRoot = "";
  if (path.substr(0, hostRoot.size()) != hostRoot) return false;
  if (path.size() > hostRoot.size() && path[hostRoot.size()] != '/') return false;
  size_t pos = hostRoot.size();
  const std::string_view top = NextComponent(path, pos);
  if (IsSystemRootName(top)) return true;
  if (top != "var") return false;
  return IsSystemVarName(NextComponent(path, pos));
}

}  // namespace dos
