// The answer of the look at dpkg's records, kept between runs.
#include "platform/linux/installed_answer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace dos {
namespace {

std::string FileOf(const std::string& dir, uint64_t key) {
  char name[48];
  std::snprintf(name, sizeof name, "/installed-paths-%016" PRIx64, key);
  return dir + name;
}

// The line has a fixed length of 47 bytes, as the stamp is padded to 16 hex digits; KeptNoneFor
// compares against this same text, so a change of wording here makes earlier answers count as not
// kept.
std::string LineFor(uint64_t stamp) {
  char line[64];
  std::snprintf(line, sizeof line, "velmor installed paths 1 %016" PRIx64 " none\n", stamp);
  return line;
}

// mkdir -p of dir, 0700 for what it makes.
bool MakeDirs(const std::string& dir) {
  if (dir.empty() || dir[0] != '/') return false;
  // The search starts at 1 to pass over the root's slash: "/a/b" makes "/a", then, with no slash
  // left, "/a/b" itself.
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

bool KeptNoneFor(const std::string& dir, uint64_t key, uint64_t stamp) {
  if (dir.empty()) return false;
  const std::string path = FileOf(dir, key);
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, which the S_ISREG
  // test then turns away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // Only a regular file of this user's counts.
  struct stat st;
  // Larger than the 47-byte line, so that a file with extra bytes after it gives a longer count
  // and does not match.
  char text[64];
  ssize_t got = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
    got = ::read(fd, text, sizeof text);
  }
  ::close(fd);
  const std::string want = LineFor(stamp);
  return got == static_cast<ssize_t>(want.size()) &&
         std::memcmp(text, want.data(), want.size()) == 0;
}

void KeepNoneFor(const std::string& dir, uint64_t key, uint64_t stamp) {
  if (dir.empty() || !MakeDirs(dir)) return;
  const std::string path = FileOf(dir, key);
  // In the same directory as path, so that the rename stays within one file system and replaces
  // the old answer in one step.
  const std::string temporary = path + "." + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string line = LineFor(stamp);
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  // A failed close or a short write skips the rename, and path keeps what it had.
  if (::close(fd) == 0 && written && ::rename(temporary.c_str(), path.c_str()) == 0) return;
  ::unlink(temporary.c_str());
}

}  // namespace dos
