// Reading the readers' files on one descriptor each.
#include "platform/linux/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dos {
namespace fs = std::filesystem;
namespace {

// A regular file open for reading (links followed; O_NONBLOCK so that a
// FIFO in its place answers at once, and is then refused by its status).
FileRead OpenRegular(const fs::path& path, int& fd, struct stat& st) {
  fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // ENOTDIR counts as missing too: a component of the path is a file, so nothing can exist below
  // it.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileRead::kMissing : FileRead::kFailed;
  // The status is taken from the open descriptor, so it describes the very file that will be read,
  // even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fd = -1;
    return FileRead::kFailed;
  }
  return FileRead::kRead;
}

// Reads up to size bytes, EINTR tried again; false on an error.
bool ReadSome(int fd, char* buffer, size_t size, size_t& got) {
  while (true) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) {
      // Zero bytes with a true result means the end of the file. A count below size is no error
      // either, so a caller that wants more must call again.
      got = static_cast<size_t>(n);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

// Owns its descriptor and closes it when destroyed; a copy would close the same number twice,
// hence the deleted copying. The size is the one seen at opening and does not follow a file that
// grows or shrinks afterwards.
class DescriptorStream : public ByteStream {
 public:
  DescriptorStream(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~DescriptorStream() override { ::close(fd_); }
  DescriptorStream(const DescriptorStream&) = delete;
  DescriptorStream& operator=(const DescriptorStream&) = delete;
  uint64_t Size() const override { return size_; }
  bool Read(char* buffer, size_t size, size_t& got) override {
    return ReadSome(fd_, buffer, size, got);
  }
  bool Rewind() override { return ::lseek(fd_, 0, SEEK_SET) == 0; }

 private:
  int fd_;
  uint64_t size_;
};

}  // namespace

FileRead HostFiles::Open(const fs::path& path, std::unique_ptr<ByteStream>& stream) {
  int fd = -1;
  struct stat st;
  const FileRead opened = OpenRegular(path, fd, st);
  if (opened != FileRead::kRead) return opened;
  // From here the stream closes fd; on the earlier return OpenRegular has left nothing open.
  stream = std::make_unique<DescriptorStream>(fd, static_cast<uint64_t>(st.st_size));
  return FileRead::kRead;
}

// Follows links, as Open does, so the stamp is that of the target. When it returns false, stamp is
// left as it was.
bool HostFiles::StampOf(const fs::path& path, FileStamp& stamp) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.id = static_cast<uint64_t>(st.st_ino);
  return true;
}

FileRead HostFiles::ListNames(const fs::path& dir, std::vector<std::string>& names) {
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) {
    return errno == ENOENT || errno == ENOTDIR ? FileRead::kMissing : FileRead::kFailed;
  }
  names.clear();
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // must be zero beforehand.
  errno = 0;
  while (const struct dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // Taken before closedir, which may change errno. After a failure, names holds whatever was read
  // up to then.
  const bool failed = errno != 0;
  ::closedir(listing);
  return failed ? FileRead::kFailed : FileRead::kRead;
}

}  // namespace dos
