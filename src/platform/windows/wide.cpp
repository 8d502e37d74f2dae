/*
 * Converts text, paths and errors between the forms the host code holds and those that Win32
 * takes. UTF-8 is the middle step for code-page text in both directions, so the page tables are
 * consulted only between a page and Unicode. Calls whose result length is unknown beforehand are
 * made once to learn it and again to fill a buffer. Failures in the string functions come back as
 * an empty string, not as an error.
 */
#include "platform/windows/wide.h"

#include "platform/windows/win32.h"

namespace dos {

std::wstring Utf8ToWide(std::string_view text) {
  if (text.empty()) return {};
  // With no buffer the call only counts. The length is passed explicitly, so n includes no
  // terminating null and is exactly the size of the result.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                          wide.data(), n);
  }
  return wide;
}

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                          bytes.data(), n, nullptr, nullptr);
  }
  return bytes;
}

std::wstring CodePageToWide(CodePage cp, std::string_view bytes) {
  return Utf8ToWide(CodePageToUtf8(cp, bytes));
}

std::string WideToCodePage(CodePage cp, std::wstring_view text) {
  const std::string utf8 = WideToUtf8(text);
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t ch = 0;
    uint8_t byte = '?';
    // Malformed UTF-8 keeps the "?" set above; the second assignment makes the result independent
    // of what a failed lookup left in byte.
    if (DecodeUtf8(utf8, pos, ch) && !UnicodeToCodePage(cp, ch, byte)) byte = '?';
    out.push_back(static_cast<char>(byte));
  }
  return out;
}

int DosCodeOfWin32(unsigned long error) {
  switch (error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND: return 2;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_FILENAME_EXCED_RANGE: return 3;  // a path that cannot be named
    case ERROR_TOO_MANY_OPEN_FILES: return 4;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return 8;
    case ERROR_WRITE_PROTECT: return 150;
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE: return 152;
    default: return 5;  // access denied, sharing, not empty, disk full, ...
  }
}

std::wstring Win32Path(const std::wstring& path) {
  // Tested before the UNC case, because these prefixes also begin with two backslashes: \\?\C:\dir
  // would otherwise become \\?\UNC\?\C:\dir.
  if (path.size() >= 4 && path[0] == L'\\' && path[1] == L'\\' &&
      (path[2] == L'?' || path[2] == L'.') && path[3] == L'\\') {
    return path;
  }
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') return L"\\\\?\\UNC\\" + path.substr(2);
  return L"\\\\?\\" + path;
}

// Win32's calls that fill a buffer and answer the length they need when it
// is too small: called again with that length until the text fits.
template <typename Fill>
std::wstring Filled(Fill fill) {
  std::wstring text(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = fill(static_cast<DWORD>(text.size()), text.data());
    if (n == 0) return {};
    // On success n leaves out the terminating null; when the buffer is too small it includes it. A
    // 300-character path answers 301 to the first 260, the buffer grows to 302, and the next call
    // answers 300.
    if (n < text.size()) {
      text.resize(n);
      return text;
    }
    text.resize(n + 1);
  }
}

std::wstring FullHostPath(const std::wstring& path) {
  return Filled([&](DWORD size, wchar_t* buffer) {
    return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr);
  });
}

std::wstring CurrentHostDirectory() {
  return Filled([](DWORD size, wchar_t* buffer) { return ::GetCurrentDirectoryW(size, buffer); });
}

// Call it straight after the failure, since another Win32 call may replace the thread's last
// error.
int LastDosCode() { return DosCodeOfWin32(::GetLastError()); }

std::wstring EnvironmentWide(const wchar_t* name) {
  const DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  const DWORD got = ::GetEnvironmentVariableW(name, value.data(), n);
  // n counts the terminating null and got does not: "abc" gives 4, then 3. A value that grew
  // between the calls gives got >= n and so an empty result.
  value.resize(got < n ? got : 0);
  return value;
}

}  // namespace dos
