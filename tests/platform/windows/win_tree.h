// A temporary host directory tree for the tests of the Windows layer: made
// under the temporary folder, filled by the test, and removed with everything
// in it at the end (read-only marks cleared first, links removed as links).
#pragma once

#include "platform/windows/win32.h"

#include <filesystem>
#include <fstream>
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
  void MakeDir(const std::string& relative) {
    std::error_code ignored;
    std::filesystem::create_directories(Wide(relative), ignored);
  }
  void WriteFile(const std::string& relative, const std::string& bytes = "") {
    std::ofstream out(std::filesystem::path(Wide(relative)), std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << relative;
  }
  void SetAttributes(const std::string& relative, DWORD attributes) {
    ASSERT_TRUE(::SetFileAttributesW(Wide(relative).c_str(), attributes)) << relative;
  }
  DWORD Attributes(const std::string& relative) const {
    return ::GetFileAttributesW(Wide(relative).c_str());
  }
  bool Exists(const std::string& relative) const {
    return Attributes(relative) != INVALID_FILE_ATTRIBUTES;
  }

 private:
  // Removes a tree without entering links or junctions.
  static void Remove(const std::wstring& path) {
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
          if (name != L"." && name != L"..") Remove(path + L"\\" + name);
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
