// The choice of the program's home on a Windows host.
#include "platform/windows/home_choice.h"

#include "platform/windows/win32.h"

#include "platform/windows/wide.h"

namespace dos {
namespace {

// A portable install: the program lies on a drive of the map, and not in
// the system's own folders (an installed program is no portable one).
bool IsPortable(const WinHomePlaces& places) {
  if (places.programDir.empty()) return false;
  for (const std::wstring& dir : places.systemDirs) {
    if (IsAtOrBelow(places.programDir, dir)) return false;
  }
  for (const std::wstring& root : places.driveRoots) {
    if (IsAtOrBelow(places.programDir, root)) return true;
  }
  return false;
}

}  // namespace

bool IsAbsoluteWindowsPath(const std::wstring& path) {
  // The length tests come first so that no index runs past the end. "C:dir" fails because its
  // third character is no separator, and "\dir" because its first two characters differ.
  return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
         (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && path[0] == path[1]);
}

// dir is taken by value, so trimming it leaves the caller's string alone. The trimming stops at
// three characters to keep the backslash of C:\.
bool IsAtOrBelow(const std::wstring& path, std::wstring dir) {
  while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  if (dir.empty() || path.size() < dir.size()) return false;
  if (::CompareStringOrdinal(path.c_str(), static_cast<int>(dir.size()), dir.c_str(),
                             static_cast<int>(dir.size()), TRUE) != CSTR_EQUAL) {
    return false;
  }
  return path.size() == dir.size() || dir.back() == L'\\' || path[dir.size()] == L'\\' ||
         path[dir.size()] == L'/';
}

// The first source that applies decides. A VELMOR_HOME that is set but not absolute ends the
// search with an error, with no fall back to the later ones. home is written only on success and
// error only on failure.
bool ChooseWindowsHome(const WinHomeSettings& settings, const WinHomePlaces& places,
                       std::wstring& home, std::string& error) {
  if (!settings.velmorHome.empty()) {
    if (!IsAbsoluteWindowsPath(settings.velmorHome)) {
      error = "VELMOR_HOME: " + WideToUtf8(settings.velmorHome) + " is not an absolute directory";
      return false;
    }
    home = settings.velmorHome;
    return true;
  }
  if (IsPortable(places)) {
    home = places.programDir;
    return true;
  }
  if (IsAbsoluteWindowsPath(settings.appData)) {
    std::wstring appData = settings.appData;
    while (appData.size() > 3 && (appData.back() == L'\\' || appData.back() == L'/')) {
      appData.pop_back();
    }
    home = appData + (appData.back() == L'\\' ? L"velmor" : L"\\velmor");
    return true;
  }
  error = "VELMOR_HOME: not set, the program's folder is no portable install, and APPDATA "
          "is not an absolute directory";
  return false;
}

}  // namespace dos
