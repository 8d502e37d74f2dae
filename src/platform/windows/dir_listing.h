// The listing of a Windows directory and what its entries are: each
// entry as the directory's handle lists it, with its file ID; the identity
// of an open file, to tell it is the one listed; the folders that the
// system keeps at a volume's root; and the DOS names of a directory's
// entries where the volume has short names of its own. Host paths here are
// full Windows paths (C:\dir, \\server\share\dir).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/windows/win32.h"

namespace dos {

// The ticks of a file time.
uint64_t Ticks(const FILETIME& t);
// The components of a path between the separators (none empty).
template <typename Char>
std::vector<std::basic_string<Char>> SplitComponents(std::basic_string_view<Char> path,
                                                     std::basic_string_view<Char> separators) {
  std::vector<std::basic_string<Char>> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(separators, start);
    if (end == std::basic_string_view<Char>::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A host path and a name in it; host names compared as Windows does
// (ordinal, case-folded); a host path's components.
std::wstring Join(const std::wstring& dir, const std::wstring& name);
bool SameFold(std::wstring_view a, std::wstring_view b);
std::vector<std::wstring> SplitHost(std::wstring_view path);

// One entry as the listing of its directory gives it.
struct Listed {
  std::wstring name;
  std::wstring shortName;
  DWORD attributes = 0;
  int64_t size = 0;
  uint64_t writeTime = 0;
  uint64_t fileId = 0;
};

// Lists the directory open as handle (its host path dir), "." and ".."
// included, into out; where the file system lists no directory through a
// handle, by its path, the entries then without their file IDs. buffer is
// the caller's, kept between listings. A Win32 error code.
DWORD ListDirectory(const std::wstring& dir, HANDLE handle, std::vector<unsigned char>& buffer,
                    std::vector<Listed>& out);

// The identity of a file: its volume's serial number and its file ID (the
// 64-bit ID of a directory listing, or the 128-bit one of FILE_ID_INFO with
// its 64-bit form beside it). A listed ID of 0 or all ones is unknown.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t low = 0;    // the ID, or its low 64 bits
  uint64_t high = 0;   // the high 64 bits of a 128-bit ID
  uint64_t index = 0;  // the 64-bit form (nFileIndex)
  bool Known() const { return (low != 0 && low != ~uint64_t{0}) || high != 0; }
};
// The identity of an open file, and what GetFileInformationByHandle gives.
int IdentityOf(HANDLE h, FileIdentity& id, BY_HANDLE_FILE_INFORMATION& info);
// Is the file now (from its handle) the one listed? An unknown listed ID
// leaves only the volume to compare.
bool SameFile(const FileIdentity& listed, const FileIdentity& now);

// Is dir (a full path) a volume's root directory (C:\, \\server\share)?
bool IsVolumeRoot(const std::wstring& dir);
// Is name, in the directory dir, one of the folders that the system keeps
// at the root of every volume (its recycle bin, its restore points)?
bool IsVolumeSystemFolder(const std::wstring& dir, const std::wstring& name);

// The DOS names of one directory's entries, in the byte order of their
// UTF-8 host names, with each entry's short name from the volume (in the
// code page, empty where it has none or the volume keeps none): the
// volume's short name only when it is a valid DOS name, not taken, and its
// extension is the host name's whole extension (so DEPLOY~1.TMP never
// names deployment.tmpl), and the shared rules' names for the others.
std::vector<std::string> ChooseDosNames(const std::vector<std::string_view>& hostNames,
                                        const std::vector<std::string>& volumeShortNames,
                                        CodePage cp);

}  // namespace dos
