// The undo of a run: the journal read, the run's items put back.
#include "platform/linux/trash_undo.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/journal_undo.h"
#include "platform/linux/beneath_root.h"
#include "platform/linux/host_entry.h"
#include "platform/linux/trash.h"

namespace dos {
namespace {

// Reads a file line by line, and again from the start.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  bool Next(std::string& line) {
    while (true) {
      const size_t end = buffer_.find('\n', pos_);
      if (end != std::string::npos) {
        line.assign(buffer_, pos_, end - pos_);
        pos_ = end + 1;
        return true;
      }
      buffer_.erase(0, pos_);
      pos_ = 0;
      char chunk[65536];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A last line without its line end is a record cut short: not read.
        return false;
      }
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  bool Rewind() {
    buffer_.clear();
    pos_ = 0;
    return ::lseek(fd_, 0, SEEK_SET) == 0;
  }

 private:
  int fd_;
  std::string buffer_;
  size_t pos_ = 0;
};

// Opens an absolute path from "/" with no component a link.
int OpenNoLinks(const std::string& path, int flags) {
  const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0 || path == "/") return root;
  const int fd = OpenBeneath(root, path.substr(1), flags);
  const int err = errno;
  ::close(root);
  errno = err;
  return fd;
}

std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string Leaf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The original path that the info file's text names, made absolute from
// the directory its trash lies in.
bool InfoPath(const std::string& text, const std::string& trashDir, std::string& path) {
  const size_t at = text.find("\nPath=");
  if (text.compare(0, 12, "[Trash Info]") != 0 || at == std::string::npos) return false;
  const size_t start = at + 6;
  const size_t end = text.find('\n', start);
  std::string decoded;
  if (!PercentDecodePath(text.substr(start, end == std::string::npos ? end : end - start),
                         decoded) ||
      decoded.empty()) {
    return false;
  }
  if (decoded[0] == '/') {
    path = decoded;
    return true;
  }
  // Relative: to the top directory of a .Trash-$uid or .Trash/$uid, or to
  // the directory that holds the home trash.
  std::string base = Parent(trashDir);
  if (Leaf(base) == ".Trash") base = Parent(base);
  path = (base == "/" ? "" : base) + "/" + decoded;
  return true;
}

bool ReadSmallFile(int dirFd, const std::string& name, std::string& text) {
  const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[8192];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n < 0) return false;
  text.assign(buffer, static_cast<size_t>(n));
  return true;
}

// Is st the entry the journal recorded? sameFileOnly: the same device and
// inode will do (a directory back in place, whose time its entries moved).
bool Matches(const UndoItem& item, const struct stat& st, bool sameFileOnly = false) {
  if (!item.known) return false;
  const EntryIdentity id = IdentityOf(st);
  return id.dev == item.dev && id.ino == item.ino &&
         (sameFileOnly || (id.size == item.size && id.mtimeNs == item.mtimeNs));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Puts one item back; "" when it is back, else why not.
std::string Restore(const UndoItem& item, bool& already) {
  already = false;
  const std::string filesDir = Parent(item.trash);
  const std::string trashDir = Parent(filesDir);
  const std::string name = Leaf(item.trash);
  if (Leaf(filesDir) != "files" || name.empty()) return "not a path in a trash";
  Fd files(OpenNoLinks(filesDir, O_PATH | O_DIRECTORY));
  struct stat inTrash;
  if (files.get() < 0 ||
      ::fstatat(files.get(), name.c_str(), &inTrash, AT_SYMLINK_NOFOLLOW) != 0) {
    struct stat back;
    if (::lstat(item.host.c_str(), &back) == 0 && Matches(item, back, item.isDir)) {
      already = true;
      return "";
    }
    return "no longer in the trash";
  }
  Fd info(OpenNoLinks(trashDir + "/info", O_RDONLY | O_DIRECTORY));
  std::string text, named;
  if (info.get() < 0 || !ReadSmallFile(info.get(), name + ".trashinfo", text)) {
    return "its trash info is missing";
  }
  if (!InfoPath(text, trashDir, named) || named != item.host) {
    return "its trash info names another path";
  }
  if (!Matches(item, inTrash)) return "changed in the trash";
  Fd parent(OpenNoLinks(Parent(item.host), O_PATH | O_DIRECTORY));
  if (parent.get() < 0) {
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP
               ? "its directory is missing (or a link)"
               : std::string(std::strerror(errno));
  }
  const std::string leaf = Leaf(item.host);
  if (::renameat2(files.get(), name.c_str(), parent.get(), leaf.c_str(), RENAME_NOREPLACE) != 0) {
    return errno == EEXIST ? "the path is taken" : std::string(std::strerror(errno));
  }
  ::unlinkat(info.get(), (name + ".trashinfo").c_str(), 0);
  return "";
}

}  // namespace

int UndoLastRun(const std::string& logPath, const std::function<void(const std::string&)>& say) {
  const int fd = ::open(logPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    say("velmor: " + logPath + ": " + std::strerror(errno));
    return 2;
  }
  Fd log(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    say("velmor: " + logPath + ": not a regular file");
    return 2;
  }
  // A journal that another user can write could send what it names anywhere.
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    say("velmor: " + logPath + ": refused: it can be written by another user than this one");
    return 2;
  }
  LineReader lines(fd);
  UndoRunFinder finder;
  std::string line;
  while (lines.Next(line)) finder.Line(line);
  const std::string run = finder.Chosen();
  if (run.empty()) {
    say("velmor: " + logPath + ": no run in it moved anything to the trash");
    return 1;
  }
  std::vector<UndoItem> items;
  if (!lines.Rewind()) {
    say("velmor: " + logPath + ": " + std::strerror(errno));
    return 2;
  }
  UndoItem item;
  while (lines.Next(line)) {
    if (ParseUndoItem(line, run, item)) items.push_back(std::move(item));
  }
  say("Undoing run " + run + " of " + logPath + ":");
  int exitCode = 0;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const std::string shown = ShownPath(it->host);
    if (!it->trashed) {
      say("not restorable: " + shown + ": removed without the trash");
      exitCode = 1;
      continue;
    }
    bool already = false;
    const std::string why = Restore(*it, already);
    if (why.empty()) {
      say((already ? "already restored: " : "restored: ") + shown);
    } else {
      say("not restored: " + shown + ": " + why);
      exitCode = 1;
    }
  }
  return exitCode;
}

}  // namespace dos
