// The text files: the line reader, the appender and the replacer.
#include "platform/linux/text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_names.h"
#include "platform/linux/beneath_root.h"
#include "platform/linux/host_errno.h"
#include "platform/linux/unseen_file.h"
#include "platform/linux/view_cache.h"
#include "platform/text_lines.h"

namespace dos {
namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Writes all bytes; the DOS code of the failure, kOk when done.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return DosCodeOf(errno);
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return kOk;
}

int SyncCode(int fd) {
  if (::fsync(fd) == 0 || errno == EINVAL) return kOk;  // EINVAL: cannot sync
  return DosCodeOf(errno);
}

// Opens a regular file of a directory without following a link; -1 and a
// DOS code when it cannot be opened or is not a regular file.
int OpenRegular(int dirFd, const char* host, int flags, int& code) {
  const int fd = ::openat(dirFd, host, flags | kOpenFlags);
  if (fd < 0) {
    code = DosCodeOf(errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    code = kAccessDenied;
    return -1;
  }
  code = kOk;
  return fd;
}

class Reader : public LineReader {
 public:
  explicit Reader(int fd) : fd_(fd) {}
  ~Reader() override { ::close(fd_); }

 private:
  int ReadBytes(char* buffer, size_t size, size_t& got) override {
    while (true) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) {
        got = static_cast<size_t>(n);
        return kOk;
      }
      if (errno != EINTR) return DosCodeOf(errno);
    }
  }

  int fd_;
};

// Lines are gathered and written in blocks; Close writes the rest and syncs.
class Appender : public TextWriter {
 public:
  explicit Appender(int fd) : fd_(fd) {}
  ~Appender() override {
    if (fd_ >= 0) Close();
  }

  int WriteLine(std::string_view text) override {
    if (fd_ < 0) return kAccessDenied;
    if (failed_ != kOk) return failed_;
    pending_ += text;
    pending_ += "\r\n";
    if (pending_.size() >= kBufferSize) Flush();
    return failed_;
  }

  int Close() override {
    if (fd_ < 0) return kAccessDenied;
    Flush();
    if (failed_ == kOk) failed_ = SyncCode(fd_);
    if (::close(fd_) != 0 && failed_ == kOk) failed_ = DosCodeOf(errno);
    fd_ = -1;
    return failed_;
  }

 private:
  void Flush() {
    if (failed_ == kOk) failed_ = WriteAll(fd_, pending_);
    pending_.clear();
  }

  int fd_;
  std::string pending_;
  int failed_ = kOk;
};

// Writes a hidden temporary file beside the target; Close puts it in place
// of the target. On any failure, or when destroyed without Close, the
// temporary goes and the old file stays exactly as it was.
class Replacer : public TextWriter {
 public:
  Replacer(DirRef ref, std::string target, std::string dosName,
           std::string temporary, int fd, bool existed, const struct stat& old)
      : ref_(std::move(ref)), target_(std::move(target)),
        dosName_(std::move(dosName)), stem_("." + target_ + "."),
        temporary_(std::move(temporary)), fd_(fd), existed_(existed), old_(old) {}
  ~Replacer() override {
    if (!closed_) Abandon();
  }

  int WriteLine(std::string_view text) override {
    if (closed_) return kAccessDenied;
    if (failed_ != kOk) return failed_;
    pending_ += text;
    pending_ += "\r\n";
    if (pending_.size() >= kBufferSize) Flush();
    return failed_;
  }

  int Close() override {
    if (closed_) return kAccessDenied;
    closed_ = true;
    Flush();
    int code = failed_;
    if (code == kOk) code = SyncCode(fd_);
    if (code == kOk && existed_) code = KeepOwnerAndMode();
    const int dirFd = ref_.dir->fd;
    if (code == kOk) code = PutInPlace(dirFd, fd_, stem_, temporary_, target_);
    if (::close(fd_) != 0 && code == kOk) code = DosCodeOf(errno);
    fd_ = -1;
    if (code != kOk) {
      if (!temporary_.empty()) ::unlinkat(dirFd, temporary_.c_str(), 0);
      TouchView(ref_);
      return code;
    }
    code = SyncCode(dirFd);
    TakeIntoView();
    return code;
  }

 private:
  void Flush() {
    if (failed_ == kOk) failed_ = WriteAll(fd_, pending_);
    pending_.clear();
  }

  // The new file gets the old one's permission bits and, for root, its
  // owner, so that a user's file does not become root's: when the owner
  // cannot be given, the old file stays (a file system with one owner for
  // every file has given it already).
  int KeepOwnerAndMode() {
    if (::geteuid() == 0 && (old_.st_uid != 0 || old_.st_gid != 0) &&
        ::fchown(fd_, old_.st_uid, old_.st_gid) != 0) {
      const int code = DosCodeOf(errno);
      struct stat now;
      if (::fstat(fd_, &now) != 0 || now.st_uid != old_.st_uid ||
          now.st_gid != old_.st_gid) {
        return code;
      }
    }
    return ::fchmod(fd_, old_.st_mode & 07777) == 0 ? kOk : DosCodeOf(errno);
  }

  void TakeIntoView() {
    DirView& view = *ref_.view;
    size_t index = view.FindHost(target_);
    struct stat st;
    if (index == DirView::kNone) {
      if (::fstatat(ref_.dir->fd, target_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        ViewEntry entry;
        entry.dosName = dosName_;
        DescribeEntry(st, target_, entry);
        view.Add(entry, target_);
      }
    } else {
      Restat(ref_, index, st);
    }
    TouchView(ref_);
  }

  void Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlinkat(ref_.dir->fd, temporary_.c_str(), 0);
    TouchView(ref_);
  }

  DirRef ref_;
  std::string target_;
  std::string dosName_;
  std::string stem_;       // of the hidden names of this target
  std::string temporary_;  // empty while the new file has no name
  int fd_;
  bool existed_;
  struct stat old_;
  std::string pending_;
  int failed_ = kOk;
  bool closed_ = false;
};

// Removes the hidden files of a rewrite (stem) that an ended process
// left in ref's directory.
void RemoveLeftovers(DirRef& ref, const std::string& stem) {
  DirView& view = *ref.view;
  bool removed = false;
  for (size_t i = 0; i < view.Size(); ++i) {
    ViewEntry& entry = view.At(i);
    if (entry.removed || entry.kind != EntryKind::kFile ||
        !IsLeftoverOf(entry.hostName, stem)) {
      continue;
    }
    struct stat st;
    if (::fstatat(ref.dir->fd, entry.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::unlinkat(ref.dir->fd, entry.hostName.c_str(), 0) == 0) {
      view.Remove(i);
      removed = true;
    }
  }
  if (removed) TouchView(ref);
}

}  // namespace

int TextFiles::OpenTextRead(const std::string& path,
                            std::unique_ptr<TextReader>& reader) {
  reader.reset();
  DirRef ref;
  size_t index = DirView::kNone;
  int code = paths_.LookUpEntry(path, ref, index);
  if (code != kOk) return code;
  if (index == DirView::kNone || ref.view->At(index).kind != EntryKind::kFile) {
    return kAccessDenied;
  }
  const int fd = OpenRegular(ref.dir->fd, ref.view->At(index).hostName.c_str(), O_RDONLY, code);
  if (fd < 0) return code;
  reader = std::make_unique<Reader>(fd);
  return kOk;
}

int TextFiles::OpenTextAppend(const std::string& path,
                              std::unique_ptr<TextWriter>& writer) {
  writer.reset();
  DirRef ref;
  size_t index = DirView::kNone;
  int code = paths_.ResolveEntry(path, ref, index);
  if (code != kOk) return code;
  if (index == DirView::kNone) return kAccessDenied;
  const ViewEntry& entry = ref.view->At(index);
  if (entry.kind != EntryKind::kFile || (entry.attr & kReadOnly)) return kAccessDenied;
  if (ref.drive->readOnly) return kWriteProtected;
  code = CheckForChange(ref);
  if (code != kOk) return code;
  const int fd = OpenRegular(ref.dir->fd, entry.hostName.c_str(), O_WRONLY | O_APPEND, code);
  if (fd < 0) return code;
  writer = std::make_unique<Appender>(fd);
  return kOk;
}

int TextFiles::OpenTextReplace(const std::string& path,
                               std::unique_ptr<TextWriter>& writer) {
  writer.reset();
  DirRef ref;
  size_t index = DirView::kNone;
  std::string leaf;
  int code = paths_.ResolveParent(path, ref, index, leaf);
  if (code != kOk) return code;
  if (leaf.empty()) return kAccessDenied;

  std::string target;
  struct stat old {};
  const bool existed = index != DirView::kNone;
  if (existed) {
    // Only a regular file that is not read-only is replaced; a link keeps
    // pointing where it did.
    if (!Restat(ref, index, old)) return DosCodeOf(errno);
    const ViewEntry& entry = ref.view->At(index);
    if (entry.kind != EntryKind::kFile || (entry.attr & kReadOnly)) {
      return kAccessDenied;
    }
    target = entry.hostName.str();
  } else {
    target = CodePageToUtf8(cp_, leaf);
    if (!IsValidDosName(leaf) || HostNameToDos(target, cp_) != leaf) {
      return kPathNotFound;
    }
  }
  if (ref.drive->readOnly) return kWriteProtected;

  code = CheckForChange(ref, true);  // Close syncs the directory
  if (code != kOk) return code;
  const std::string stem = "." + target + ".";
  RemoveLeftovers(ref, stem);
  // Unnamed until it is complete; where the file system cannot, a hidden
  // name that the next rewrite removes when this process is gone.
  const mode_t mode = existed ? 0600 : 0666;
  std::string temporary;
  int fd = -1;
  code = MakeUnseenFile(ref.dir->fd, stem, mode, temporary, fd);
  if (code != kOk) return code;
  writer = std::make_unique<Replacer>(std::move(ref), target, leaf,
                                      temporary, fd, existed, old);
  return kOk;
}

}  // namespace dos
