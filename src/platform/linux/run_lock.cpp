// The directories a run holds, by flock, and the process holding one that
// this run could not take.
#include "platform/linux/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace dos {
namespace {

std::string ReadWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process name that /proc gives a process, without its line end;
// empty when it has gone.
std::string ProcessName(pid_t pid) {
  std::string name = ReadWhole("/proc/" + std::to_string(pid) + "/comm");
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return name;
}

// "process 4711 (velmor)", or "another run" when the holder is not known.
std::string HolderText(const char* locksFile, uint64_t dev, uint64_t ino) {
  const pid_t pid = FlockHolderIn(ReadWhole(locksFile), dev, ino);
  if (pid <= 0) return "another run";
  const std::string name = ProcessName(pid);
  return "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
}

}  // namespace

pid_t FlockHolderIn(std::string_view locks, uint64_t dev, uint64_t ino) {
  // A line: "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF", device
  // numbers in hexadecimal, the inode in decimal; a waiter's line has "->"
  // after its number and holds nothing.
  std::istringstream lines{std::string(locks)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string number, kind, mode, access, where;
    long long pid = 0;
    if (!(words >> number >> kind) || kind != "FLOCK") continue;
    if (!(words >> mode >> access >> pid >> where)) continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (makedev(major, minor) == dev && inode == ino) return pid > 0 ? pid : 0;
  }
  return 0;
}

RunLocks::~RunLocks() {
  for (const Held& held : held_) ::close(held.fd);
}

bool RunLocks::Take(const std::string& dir, std::string_view what, std::string& error,
                    const char* locksFile) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    const int err = errno;
    error = std::string(what) + " cannot be locked: " + std::strerror(err);
    if (fd >= 0) ::close(fd);
    return false;
  }
  for (const Held& held : held_) {
    if (held.dev == st.st_dev && held.ino == st.st_ino) {
      ::close(fd);  // a second flock of this run's own would meet the first
      return true;
    }
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EINTR) continue;
    error = std::string(what) +
            (err == EWOULDBLOCK
                 ? " is in use by " + HolderText(locksFile, st.st_dev, st.st_ino) +
                       ": one run at a time"
                 : std::string(" cannot be locked: ") + std::strerror(err));
    ::close(fd);
    return false;
  }
  held_.push_back({fd, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
  return true;
}

}  // namespace dos
