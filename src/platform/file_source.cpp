// Reading the host's files through the standard library.
#include "platform/file_source.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <utility>
#include <system_error>

namespace dos {
namespace fs = std::filesystem;

namespace {

// kLink can come only from a status taken without following links. FIFOs, sockets, devices and a
// status that could not be determined all become kOther.
FileKind KindOfStatus(const fs::file_status& status) {
  switch (status.type()) {
    case fs::file_type::not_found: return FileKind::kMissing;
    case fs::file_type::regular: return FileKind::kFile;
    case fs::file_type::directory: return FileKind::kDirectory;
    case fs::file_type::symlink: return FileKind::kLink;
    default: return FileKind::kOther;
  }
}

// The size is fixed at opening, so reading can yield more or fewer bytes than Size() tells.
class FileStream : public ByteStream {
 public:
  FileStream(std::ifstream in, uint64_t size) : in_(std::move(in)), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool Read(char* buffer, size_t size, size_t& got) override {
    in_.read(buffer, static_cast<std::streamsize>(size));
    got = static_cast<size_t>(in_.gcount());
    // Reaching the end sets eofbit and failbit but not badbit, so a short last read still
    // succeeds, and the call after it gives got 0.
    return !in_.bad();
  }
  bool Rewind() override {
    // A read that hit the end leaves failbit set, and seekg does nothing while it is.
    in_.clear();
    in_.seekg(0);
    return static_cast<bool>(in_);
  }

 private:
  std::ifstream in_;
  uint64_t size_;
};

}  // namespace

bool MemoryStream::Read(char* buffer, size_t size, size_t& got) {
  // pos_ never passes the end, so the subtraction cannot wrap: with 10 bytes, pos_ 8 and size 4,
  // got is 2, and the next call gives 0.
  got = std::min(size, bytes_.size() - pos_);
  std::memcpy(buffer, bytes_.data() + pos_, got);
  pos_ += got;
  return true;
}

FileRead StdFileSource::Open(const fs::path& path, std::unique_ptr<ByteStream>& stream) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // Asked before error, which may be set for a missing file too.
  if (status.type() == fs::file_type::not_found) return FileRead::kMissing;
  if (error || status.type() != fs::file_type::regular) return FileRead::kFailed;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileRead::kFailed;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  // tellg answers -1 on failure, which must not reach the unsigned cast below.
  if (!in || size < 0) return FileRead::kFailed;
  stream = std::make_unique<FileStream>(std::move(in), static_cast<uint64_t>(size));
  return FileRead::kRead;
}

// A failure inside the loop leaves bytes partly filled, so its content counts only with kRead.
FileRead StdFileSource::ReadWhole(const fs::path& path, size_t limit,
                                  std::string& bytes) {
  std::unique_ptr<ByteStream> stream;
  const FileRead opened = Open(path, stream);
  if (opened != FileRead::kRead) return opened;
  if (stream->Size() > limit) return FileRead::kFailed;
  // Room for the size the file had, read to its real end: a file that
  // grows in between is read on, and refused past the limit.
  bytes.resize(static_cast<size_t>(stream->Size()) + 1);
  size_t have = 0;
  while (true) {
    if (have == bytes.size()) {
      if (have > limit) return FileRead::kFailed;
      // Growth stops one byte past the limit, enough to prove a file too large. With limit 15 and
      // a size of 10 at opening, the buffer goes from 11 to 16 bytes, and a 16th byte read means
      // refusal.
      bytes.resize(std::min(limit + 1, have * 2));
    }
    size_t got = 0;
    if (!stream->Read(bytes.data() + have, bytes.size() - have, got)) return FileRead::kFailed;
    // The growth above keeps the request from being zero bytes long, which would look like the
    // end.
    if (got == 0) break;
    have += got;
  }
  if (have > limit) return FileRead::kFailed;
  bytes.resize(have);
  return FileRead::kRead;
}

// A dangling link is kMissing when followed and kLink when not.
FileKind StdFileSource::KindOf(const fs::path& path, bool followLinks) {
  std::error_code error;
  const fs::file_status status =
      followLinks ? fs::status(path, error) : fs::symlink_status(path, error);
  if (error && status.type() != fs::file_type::not_found) return FileKind::kOther;
  return KindOfStatus(status);
}

bool StdFileSource::StampOf(const fs::path& path, FileStamp& stamp) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  if (error) return false;
  const fs::file_time_type time = fs::last_write_time(path, error);
  if (error) return false;
  // Written only once both queries have succeeded; id keeps the value the caller passed in.
  stamp.size = static_cast<uint64_t>(size);
  stamp.mtime = static_cast<int64_t>(time.time_since_epoch().count());
  return true;
}

FileRead StdFileSource::ListNames(const fs::path& dir,
                                  std::vector<std::string>& names) {
  std::error_code error;
  fs::directory_iterator it(dir, error);
  if (error) {
    return error == std::errc::no_such_file_or_directory ? FileRead::kMissing
                                                         : FileRead::kFailed;
  }
  names.clear();
  bool allNamed = true;
  // A failed increment turns the iterator into the end one, so the loop stops and error is judged
  // after it.
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    std::string name;
    if (BytesOfPath(it->path().filename(), name)) {
      names.push_back(std::move(name));
    } else {
      // The other names are still collected, but the result is kFailed because the list is
      // incomplete.
      allNamed = false;
    }
  }
  return error || !allNamed ? FileRead::kFailed : FileRead::kRead;
}

bool StdFileSource::ReadLink(const fs::path& path, fs::path& target) {
  std::error_code error;
  // On failure target becomes an empty path.
  target = fs::read_symlink(path, error);
  return !error;
}

// The conversions throw only where the host's paths are not bytes (Windows)
// and the text is no valid UTF-8 or UTF-16.
bool PathFromBytes(std::string_view bytes, fs::path& path) {
  try {
    // The char8_t string makes the path read the bytes as UTF-8 instead of the narrow encoding of
    // a Windows host. A throw comes before the assignment, so path then keeps its old value.
    path = fs::path(std::u8string(bytes.begin(), bytes.end()));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool BytesOfPath(const fs::path& path, std::string& bytes) {
  try {
    const std::u8string text = path.u8string();
    bytes.assign(text.begin(), text.end());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace dos
