// Files that nobody sees until they are complete: the unnamed or hidden new
// file, its move into place, and the recognition of leftovers.
#include "platform/linux/unseen_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos.h"
#include "platform/linux/beneath_root.h"
#include "platform/linux/host_errno.h"

namespace dos {

std::string HiddenName(const std::string& stem, unsigned attempt) {
  return stem + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
}

int MakeUnseenFile(int dirFd, const std::string& stem, mode_t mode,
                   std::string& name, int& fd) {
  name.clear();
  fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0) return kOk;
  for (unsigned attempt = 0; fd < 0; ++attempt) {
    name = HiddenName(stem, attempt);
    fd = ::openat(dirFd, name.c_str(), kWriteFlags | O_CREAT | O_EXCL, mode);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
      name.clear();
      return DosCodeOf(errno);
    }
  }
  return kOk;
}

namespace {

// Gives the unnamed file fd the name name in dirFd: through the handle
// itself, or (without the privilege that needs) through /proc.
bool LinkUnnamed(int fd, int dirFd, const std::string& name) {
  if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

int PutInPlace(int dirFd, int fd, const std::string& stem, std::string& named,
               const std::string& target) {
  if (named.empty()) {
    if (LinkUnnamed(fd, dirFd, target)) return kOk;
    if (errno != EEXIST) return DosCodeOf(errno);
    // The target exists: a hidden name for the moment of the rename.
    for (unsigned attempt = 0; named.empty(); ++attempt) {
      const std::string name = HiddenName(stem, attempt);
      if (LinkUnnamed(fd, dirFd, name)) {
        named = name;
      } else if (errno != EEXIST || attempt >= 100) {
        return DosCodeOf(errno);
      }
    }
  }
  if (::renameat(dirFd, named.c_str(), dirFd, target.c_str()) != 0) {
    return DosCodeOf(errno);
  }
  named.clear();
  return kOk;
}

bool IsLeftoverOf(std::string_view name, std::string_view stem) {
  if (name.size() <= stem.size() + 4 || name.substr(0, stem.size()) != stem ||
      name.substr(name.size() - 4) != ".tmp") {
    return false;
  }
  std::string_view rest = name.substr(stem.size(), name.size() - stem.size() - 4);
  const size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot + 1 == rest.size()) return false;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (i != dot && (rest[i] < '0' || rest[i] > '9')) return false;
  }
  if (dot > 9) return false;
  const long pid = std::stol(std::string(rest.substr(0, dot)));
  // Its writer is still at work when that process lives.
  return pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace dos
