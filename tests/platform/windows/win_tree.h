// A temporary host directory tree for the tests of the Windows layer: made
// under the temporary folder, filled by the test (at any depth), and
// removed with everything in it at the end (read-only marks cleared first,
// links removed as links).
#pragma once

#include "platform/windows/win32.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/windows/wide.h"

namespace win_test {

class WinTree {
 public:
  WinTree() {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    for (unsigned n = 0; root_.empty(); ++n) {
      const std::wstring candidate = std::wstring(temp) + L"velmor-test-" +
                                     std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                     std::to_wstring(n);
      if (::CreateDirectoryW(candidate.c_str(), nullptr)) root_ = candidate;
    }
  }
  ~WinTree() { Remove(root_); }
  WinTree(const WinTree&) = delete;
  WinTree& operator=(const WinTree&) = delete;

  // The host path of a relative path ("c/docs"), as UTF-8 or wide.
  std::string Path(const std::string& relative) const { return dos::WideToUtf8(Wide(relative)); }
  std::wstring Wide(const std::string& relative) const {
    std::wstring path = root_ + L"\\" + dos::Utf8ToWide(relative);
    for (wchar_t& c : path) {
      if (c == L'/') c = L'\\';
    }
    return path;
  }
  // Made with its parents, in the \\?\ form, so of any depth.
  void MakeDir(const std::string& relative) {
    const std::wstring path = Wide(relative);
    for (size_t i = root_.size() + 1; i <= path.size(); ++i) {
      if (i == path.size() || path[i] == L'\\') {
        ::CreateDirectoryW(dos::Win32Path(path.substr(0, i)).c_str(), nullptr);
      }
    }
  }
  // Written in a folder made as needed.
  void WriteFile(const std::string& relative, const std::string& bytes = "") {
    const size_t slash = relative.rfind('/');
    if (slash != std::string::npos) MakeDir(relative.substr(0, slash));
    HANDLE h = ::CreateFileW(dos::Win32Path(Wide(relative)).c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << relative;
    DWORD done = 0;
    const bool written = bytes.empty() || (::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()),
                                                       &done, nullptr) && done == bytes.size());
    ::CloseHandle(h);
    ASSERT_TRUE(written) << relative;
  }
  std::string ReadFile(const std::string& relative) const {
    HANDLE h = ::CreateFileW(dos::Win32Path(Wide(relative)).c_str(), GENERIC_READ, FILE_SHARE_READ,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "(missing)";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(h);
    return bytes;
  }
  // Gives the file at relative the last write time of the file at from.
  void CopyWriteTime(const std::string& from, const std::string& relative) {
    HANDLE source = ::CreateFileW(dos::Win32Path(Wide(from)).c_str(), FILE_READ_ATTRIBUTES, 7,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    HANDLE target = ::CreateFileW(dos::Win32Path(Wide(relative)).c_str(), FILE_WRITE_ATTRIBUTES, 7,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FILETIME written;
    const bool copied = ::GetFileTime(source, nullptr, nullptr, &written) &&
                        ::SetFileTime(target, nullptr, nullptr, &written);
    ::CloseHandle(source);
    ::CloseHandle(target);
    ASSERT_TRUE(copied) << relative;
  }
  void SetAttributes(const std::string& relative, DWORD attributes) {
    ASSERT_TRUE(::SetFileAttributesW(dos::Win32Path(Wide(relative)).c_str(), attributes)) << relative;
  }
  DWORD Attributes(const std::string& relative) const {
    return ::GetFileAttributesW(dos::Win32Path(Wide(relative)).c_str());
  }
  bool Exists(const std::string& relative) const {
    return Attributes(relative) != INVALID_FILE_ATTRIBUTES;
  }

 private:
  // Removes a tree without entering links or junctions, of any depth.
  static void Remove(const std::wstring& plain) {
    const std::wstring path = dos::Win32Path(plain);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL |
                                           (attributes & FILE_ATTRIBUTE_DIRECTORY));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      WIN32_FIND_DATAW data;
      HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &data);
      if (find != INVALID_HANDLE_VALUE) {
        do {
          const std::wstring name = data.cFileName;
          if (name != L"." && name != L"..") Remove(plain + L"\\" + name);
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
      }
      ::RemoveDirectoryW(path.c_str());
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      ::RemoveDirectoryW(path.c_str());
    } else {
      ::DeleteFileW(path.c_str());
    }
  }
  std::wstring root_;
};

}  // namespace win_test
