// Reading the host's files through the standard library.
#include "platform/file_source.h"

#include <exception>
#include <fstream>
#include <utility>
#include <system_error>

namespace dos {
namespace fs = std::filesystem;

namespace {

EntryKind KindOfStatus(const fs::file_status& status) {
  switch (status.type()) {
    case fs::file_type::not_found: return EntryKind::kMissing;
    case fs::file_type::regular: return EntryKind::kFile;
    case fs::file_type::directory: return EntryKind::kDirectory;
    case fs::file_type::symlink: return EntryKind::kLink;
    default: return EntryKind::kOther;
  }
}

}  // namespace

FileRead StdFileSource::ReadWhole(const fs::path& path, size_t limit,
                                  std::string& bytes) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return FileRead::kMissing;
  if (error || status.type() != fs::file_type::regular) return FileRead::kFailed;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileRead::kFailed;
  bytes.clear();
  // The size is read from the stream itself, not from an earlier stat: a
  // file that grows in between is cut at the limit and refused.
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    const size_t got = static_cast<size_t>(in.gcount());
    if (got > limit - bytes.size()) return FileRead::kFailed;
    bytes.append(chunk, got);
  }
  return in.bad() ? FileRead::kFailed : FileRead::kRead;
}

EntryKind StdFileSource::KindOf(const fs::path& path, bool followLinks) {
  std::error_code error;
  const fs::file_status status =
      followLinks ? fs::status(path, error) : fs::symlink_status(path, error);
  if (error && status.type() != fs::file_type::not_found) return EntryKind::kOther;
  return KindOfStatus(status);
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
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    std::string name;
    if (BytesOfPath(it->path().filename(), name)) {
      names.push_back(std::move(name));
    } else {
      allNamed = false;
    }
  }
  return error || !allNamed ? FileRead::kFailed : FileRead::kRead;
}

bool StdFileSource::ReadLink(const fs::path& path, fs::path& target) {
  std::error_code error;
  target = fs::read_symlink(path, error);
  return !error;
}

// The conversions throw only where the host's paths are not bytes (Windows)
// and the text is no valid UTF-8 or UTF-16.
bool PathFromBytes(std::string_view bytes, fs::path& path) {
  try {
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
