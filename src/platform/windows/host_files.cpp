// Reading a git index and what leads to it through Win32.
#include "platform/windows/host_files.h"

#include "platform/windows/win32.h"

#include <algorithm>

#include "platform/windows/dir_listing.h"
#include "platform/windows/wide.h"

namespace dos {
namespace fs = std::filesystem;
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Tells "nothing is there" from "it could not be read". A malformed name or an unknown server
// counts as missing; any other error, such as a denied access, makes the callers report a failure
// or another kind.
bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH ||
         error == ERROR_DIRECTORY;
}

bool IsDevicePath(const std::wstring& path) {
  return path.size() >= 4 && path[0] == L'\\' && path[1] == L'\\' &&
         (path[2] == L'?' || path[2] == L'.') && path[3] == L'\\';
}

class HandleStream : public ByteStream {
 public:
  // Takes over the open handle. The size is the one measured at opening and does not follow later
  // changes to the file.
  HandleStream(Handle h, uint64_t size) : h_(std::move(h)), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool Read(char* buffer, size_t size, size_t& got) override {
    DWORD read = 0;
    // ReadFile counts in 32 bits, so one call asks for at most 1 GiB. A caller that wants more has
    // to call again, going by got, which is 0 at the end of the file.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    if (!::ReadFile(h_.h, buffer, chunk, &read, nullptr)) return false;
    got = read;
    return true;
  }
  bool Rewind() override {
    LARGE_INTEGER zero = {};
    return ::SetFilePointerEx(h_.h, zero, nullptr, FILE_BEGIN) != 0;
  }

 private:
  Handle h_;
  uint64_t size_;
};

}  // namespace

// For \\server\share\dir the separator after the server is at 8 and the one after the share at 14,
// so the first 14 characters are returned. Without a further separator, find gives npos and substr
// returns the whole path.
std::wstring ShareOf(const std::wstring& path) {
  if (path.size() < 3 || path[0] != L'\\' || path[1] != L'\\' || IsDevicePath(path)) return {};
  const size_t server = path.find(L'\\', 2);
  if (server == std::wstring::npos || server == 2) return {};
  const size_t share = path.find(L'\\', server + 1);
  if (share == server + 1) return {};
  return path.substr(0, share);
}

// The gate that each method here taking a path to Win32 goes through first. Device paths are
// refused on the full path, before Win32Path gives it its own prefix. A path that starts with a
// backslash must match a known share, so an empty list refuses all of them.
std::wstring WinFiles::Reachable(const fs::path& path) const {
  const std::wstring full = FullHostPath(path.wstring());
  if (full.empty() || IsDevicePath(full)) return {};
  const std::wstring share = ShareOf(full);
  if (full.size() >= 2 && full[0] == L'\\') {
    bool named = false;
    for (const std::wstring& known : shares_) named = named || (!share.empty() && SameFold(share, known));
    if (!named) return {};
  }
  return Win32Path(full);
}

FileRead WinFiles::Open(const fs::path& path, std::unique_ptr<ByteStream>& stream) {
  const std::wstring reachable = Reachable(path);
  if (reachable.empty()) return FileRead::kFailed;
  Handle h(::CreateFileW(reachable.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h.ok()) return IsMissing(::GetLastError()) ? FileRead::kMissing : FileRead::kFailed;
  BY_HANDLE_FILE_INFORMATION info;
  LARGE_INTEGER size;
  // Opening can also succeed on a pipe or a device, so the handle itself is asked what it is.
  // stream is set only once all these tests pass; on an early return Handle still holds the file.
  if (::GetFileType(h.h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h.h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !::GetFileSizeEx(h.h, &size) ||
      size.QuadPart < 0) {
    return FileRead::kFailed;
  }
  stream = std::make_unique<HandleStream>(std::move(h), static_cast<uint64_t>(size.QuadPart));
  return FileRead::kRead;
}

FileKind WinFiles::KindOf(const fs::path& path, bool followLinks) {
  const std::wstring reachable = Reachable(path);
  if (reachable.empty()) return FileKind::kOther;
  if (!followLinks) {
    // The attributes are those of the link itself, not of its target. The link test must come
    // before the directory test, since a junction or directory link carries both bits.
    const DWORD attributes = ::GetFileAttributesW(reachable.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      return IsMissing(::GetLastError()) ? FileKind::kMissing : FileKind::kOther;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileKind::kLink;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::kDirectory : FileKind::kFile;
  }
  // Opening without FILE_FLAG_OPEN_REPARSE_POINT follows links to their target, so a link whose
  // target is gone comes out as missing. FILE_FLAG_BACKUP_SEMANTICS is needed to open a directory
  // at all.
  Handle h(::CreateFileW(reachable.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) return IsMissing(::GetLastError()) ? FileKind::kMissing : FileKind::kOther;
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h.h, &info)) return FileKind::kOther;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kDirectory;
  return ::GetFileType(h.h) == FILE_TYPE_DISK ? FileKind::kFile : FileKind::kOther;
}

bool WinFiles::StampOf(const fs::path& path, FileStamp& stamp) {
  const std::wstring reachable = Reachable(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (reachable.empty() ||
      !::GetFileAttributesExW(reachable.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // Counted in 100-nanosecond ticks since 1601, so it compares with other stamps made here but not
  // with Unix times.
  stamp.mtime = static_cast<int64_t>(Ticks(data.ftLastWriteTime));
  stamp.id = 0;
  return true;
}

FileRead WinFiles::ListNames(const fs::path& dir, std::vector<std::string>& names) {
  const std::wstring reachable = Reachable(dir);
  if (reachable.empty()) return FileRead::kFailed;
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileExW((reachable + L"\\*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    return IsMissing(::GetLastError()) ? FileRead::kMissing : FileRead::kFailed;
  }
  // Cleared only once the search has opened, so a directory that cannot be opened leaves the
  // caller's list as it was. A failure later on leaves the names read so far.
  names.clear();
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(WideToUtf8(name));
  } while (::FindNextFileW(find, &data));
  // Read before FindClose, which may change the last error. Only ERROR_NO_MORE_FILES means that
  // the list is complete.
  const DWORD ended = ::GetLastError();
  ::FindClose(find);
  return ended == ERROR_NO_MORE_FILES ? FileRead::kRead : FileRead::kFailed;
}

// Nothing here reads a link's target (dpkg's records are Linux's).
bool WinFiles::ReadLink(const fs::path&, fs::path&) { return false; }

}  // namespace dos
