// Text, path and error conversions of the Windows host: UTF-8 and code-page
// bytes to and from the UTF-16 of the wide-character API, environment
// variables in UTF-16, host paths in the form that Win32 takes whatever
// their length, and Win32 error codes as DOS error codes.
#pragma once

#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace dos {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
// Code-page bytes as UTF-16 and back (a character the page lacks is "?").
std::wstring CodePageToWide(CodePage cp, std::string_view bytes);
std::string WideToCodePage(CodePage cp, std::wstring_view text);

// The value of an environment variable; empty when it is not set.
std::wstring EnvironmentWide(const wchar_t* name);

// A full host path (C:\dir, \\server\share\dir) in the form that Win32
// takes past MAX_PATH and without rewriting it (\\?\C:\dir,
// \\?\UNC\server\share\dir). A path in that form already, or a device path
// (\\.\...), is left as it is.
std::wstring Win32Path(const std::wstring& path);
// The full form of a host path (relative parts, "." and ".." resolved, "/"
// as "\"), of any length; empty when it has none.
std::wstring FullHostPath(const std::wstring& path);
// The host's current directory, of any length; empty when it cannot be read.
std::wstring CurrentHostDirectory();

// The DOS code of a Win32 error (GetLastError).
int DosCodeOfWin32(unsigned long error);
int LastDosCode();

}  // namespace dos
