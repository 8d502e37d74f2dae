// The listing of a Windows directory through its handle, the identities
// of files (volume and file ID), the system folders of a volume's root,
// and the choice between a volume's short names and the shared rules'.
#include "platform/windows/dir_listing.h"

#include <algorithm>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/windows/wide.h"

namespace dos {
namespace {

// Lists a directory by its path, for a file system that lists none through
// a handle: the entries come without their file IDs.
DWORD ListByPath(const std::wstring& dir, std::vector<Listed>& out) {
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileExW(Win32Path(Join(dir, L"*")).c_str(), FindExInfoStandard, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return ::GetLastError();
  do {
    Listed entry;
    entry.name = data.cFileName;
    entry.shortName = data.cAlternateFileName;
    entry.attributes = data.dwFileAttributes;
    entry.size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    entry.writeTime = Ticks(data.ftLastWriteTime);
    out.push_back(std::move(entry));
  } while (::FindNextFileW(find, &data));
  const DWORD ended = ::GetLastError();
  ::FindClose(find);
  return ended == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : ended;
}

// The extension that a host name's DOS name would keep whole: what follows
// its last dot that has something besides dots and blanks before it.
std::string_view HostExtension(std::string_view host) {
  const size_t first = host.find_first_not_of(". ");
  const size_t dot = host.rfind('.');
  if (first == std::string_view::npos || dot == std::string_view::npos || dot < first) return {};
  return host.substr(dot + 1);
}

std::string_view DosExtension(std::string_view name) {
  const size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

}  // namespace

bool IsVolumeRoot(const std::wstring& dir) {
  if (dir.size() <= 3 && dir.size() >= 2 && dir[1] == L':') return true;
  return dir.size() > 2 && dir[0] == L'\\' && dir[1] == L'\\' && SplitHost(dir).size() <= 2;
}

uint64_t Ticks(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

std::wstring Join(const std::wstring& dir, const std::wstring& name) {
  if (!dir.empty() && (dir.back() == L'\\' || dir.back() == L'/')) return dir + name;
  return dir + L"\\" + name;
}

bool SameFold(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::vector<std::wstring> SplitHost(std::wstring_view path) {
  return SplitComponents(path, std::wstring_view(L"\\/"));
}

// Lists a directory through its handle, "." and ".." included (by its path
// where the file system cannot); a Win32 error code.
DWORD ListDirectory(const std::wstring& dir, HANDLE handle, std::vector<unsigned char>& buffer,
                    std::vector<Listed>& out) {
  buffer.resize(64 * 1024);
  auto cls = FileIdBothDirectoryRestartInfo;
  while (::GetFileInformationByHandleEx(handle, cls, buffer.data(), static_cast<DWORD>(buffer.size()))) {
    cls = FileIdBothDirectoryInfo;
    size_t at = 0;
    while (true) {
      const auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
      Listed entry;
      entry.name.assign(e->FileName, e->FileNameLength / sizeof(wchar_t));
      entry.shortName.assign(e->ShortName, static_cast<size_t>(e->ShortNameLength) / sizeof(wchar_t));
      entry.attributes = e->FileAttributes;
      entry.size = e->EndOfFile.QuadPart;
      entry.writeTime = static_cast<uint64_t>(e->LastWriteTime.QuadPart);
      entry.fileId = static_cast<uint64_t>(e->FileId.QuadPart);
      out.push_back(std::move(entry));
      if (e->NextEntryOffset == 0) break;
      at += e->NextEntryOffset;
    }
  }
  const DWORD ended = ::GetLastError();
  if (ended == ERROR_NO_MORE_FILES || ended == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (out.empty() && (ended == ERROR_INVALID_PARAMETER || ended == ERROR_INVALID_FUNCTION ||
                      ended == ERROR_NOT_SUPPORTED)) {
    return ListByPath(dir, out);
  }
  return ended;
}

bool IsVolumeSystemFolder(const std::wstring& dir, const std::wstring& name) {
  return IsVolumeRoot(dir) &&
         (SameFold(name, L"$Recycle.Bin") || SameFold(name, L"System Volume Information"));
}

int IdentityOf(HANDLE h, FileIdentity& id, BY_HANDLE_FILE_INFORMATION& info) {
  if (!::GetFileInformationByHandle(h, &info)) return LastDosCode();
  id = FileIdentity();
  id.volume = info.dwVolumeSerialNumber;
  id.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.low = id.index;
  FILE_ID_INFO full;
  if (::GetFileInformationByHandleEx(h, FileIdInfo, &full, sizeof full)) {
    id.volume = full.VolumeSerialNumber;
    std::memcpy(&id.low, full.FileId.Identifier, sizeof id.low);
    std::memcpy(&id.high, full.FileId.Identifier + sizeof id.low, sizeof id.high);
  }
  return kOk;
}

bool SameFile(const FileIdentity& listed, const FileIdentity& now) {
  // The 32-bit serial of the volume is the low half of its 64-bit one.
  if (static_cast<uint32_t>(listed.volume) != static_cast<uint32_t>(now.volume)) return false;
  if (!listed.Known()) return true;
  if (listed.high != 0 || (now.high == 0 && listed.low == now.low)) {
    return listed.low == now.low && listed.high == now.high;
  }
  // A listing gives the 64-bit form of an ID that has 128 bits.
  return now.high != 0 && listed.low == now.index;
}

std::vector<std::string> ChooseDosNames(const std::vector<std::string_view>& hostNames,
                                        const std::vector<std::string>& volumeShortNames,
                                        CodePage cp) {
  std::vector<std::string> names(hostNames.size());
  std::vector<std::string> taken;
  std::vector<size_t> rest;
  for (size_t i = 0; i < hostNames.size(); ++i) {
    const std::string& own = volumeShortNames[i];
    const bool whole = !own.empty() && IsValidDosName(own) &&
                       DosExtension(own) == HostNameToDos(HostExtension(hostNames[i]), cp) &&
                       std::find(taken.begin(), taken.end(), own) == taken.end();
    if (whole) {
      names[i] = own;
      taken.push_back(own);
    } else {
      rest.push_back(i);
    }
  }
  if (rest.empty()) return names;
  std::vector<std::string_view> others;
  for (size_t i : rest) others.push_back(hostNames[i]);
  const std::vector<std::string> given = taken.empty() ? AssignDosNames(others, cp)
                                                       : AssignMoreDosNames(others, cp, taken);
  for (size_t k = 0; k < rest.size(); ++k) names[rest[k]] = given[k];
  return names;
}

}  // namespace dos
