// The host's files as the readers of a work tree's index and of dpkg's
// records see them: a file read front to back in pieces, whole small
// files, the kind of an entry, the stamp that tells a file rewritten, a
// directory's names and a link's target. A host that must open files
// without following links or without blocking on a FIFO gives its own;
// StdFileSource reads through the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

enum class FileRead {
  kRead,     // the bytes are the whole file
  kMissing,  // no such file (or a component of its path is no directory)
  kFailed,   // there, but not a regular file, larger than asked, or unreadable
};

enum class FileKind { kMissing, kFile, kDirectory, kLink, kOther };

// What tells one content of a file from the next, as its directory entry
// gives it: a file replaced (git renames a new index over the old one) or
// written has another size or modification time.
struct FileStamp {
  uint64_t size = 0;
  int64_t mtime = 0;  // in the host's own ticks
  uint64_t id = 0;    // the file's own number where the host gives one
  bool operator==(const FileStamp&) const = default;
};

// An open file, read front to back.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // The file's size when it was opened (it may change while it is read).
  virtual uint64_t Size() const = 0;
  // Up to size bytes into buffer; got is 0 at the end. False on an error.
  virtual bool Read(char* buffer, size_t size, size_t& got) = 0;
  // Back to the first byte.
  virtual bool Rewind() = 0;
};

// Bytes in memory as a stream (they must outlive it).
class MemoryStream : public ByteStream {
 public:
  explicit MemoryStream(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool Read(char* buffer, size_t size, size_t& got) override;
  bool Rewind() override {
    pos_ = 0;
    return true;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

class FileSource {
 public:
  virtual ~FileSource() = default;
  // The regular file at path (links followed), opened for reading.
  virtual FileRead Open(const std::filesystem::path& path,
                        std::unique_ptr<ByteStream>& stream) = 0;
  // The whole content of the regular file at path (links followed), if it
  // holds at most limit bytes.
  virtual FileRead ReadWhole(const std::filesystem::path& path, size_t limit,
                             std::string& bytes) = 0;
  // What the entry at path is, the entry itself (a link is kLink) or,
  // with followLinks, what a link leads to.
  virtual FileKind KindOf(const std::filesystem::path& path,
                           bool followLinks) = 0;
  // The stamp of the regular file at path (links followed); false when
  // there is no such file or it cannot be looked at.
  virtual bool StampOf(const std::filesystem::path& path, FileStamp& stamp) = 0;
  // The names of a directory's entries, in no order.
  virtual FileRead ListNames(const std::filesystem::path& dir,
                             std::vector<std::string>& names) = 0;
  // The target of the symbolic link at path, as the link holds it.
  virtual bool ReadLink(const std::filesystem::path& path,
                        std::filesystem::path& target) = 0;
};

// Through std::filesystem and std::ifstream. A file is read only when it
// was a regular file just before it is opened: no FIFO is waited on unless
// one replaces the file in between.
class StdFileSource : public FileSource {
 public:
  FileRead Open(const std::filesystem::path& path,
                std::unique_ptr<ByteStream>& stream) override;
  FileRead ReadWhole(const std::filesystem::path& path, size_t limit,
                     std::string& bytes) override;
  FileKind KindOf(const std::filesystem::path& path, bool followLinks) override;
  bool StampOf(const std::filesystem::path& path, FileStamp& stamp) override;
  FileRead ListNames(const std::filesystem::path& dir,
                     std::vector<std::string>& names) override;
  bool ReadLink(const std::filesystem::path& path,
                std::filesystem::path& target) override;
};

// A path from the bytes a file holds (UTF-8 on Windows, bytes elsewhere);
// false for bytes that are no path on this host.
bool PathFromBytes(std::string_view bytes, std::filesystem::path& path);
// The bytes of a path as the readers compare them (UTF-8 on Windows);
// false for a name that has none (Windows: an unpaired surrogate).
bool BytesOfPath(const std::filesystem::path& path, std::string& bytes);

}  // namespace dos
