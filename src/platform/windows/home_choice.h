// Which folder is the program's home on a Windows host: VELMOR_HOME; else
// the running program's own folder when it lies on a drive of the map and
// outside the system's own folders (a portable install: the zip unpacked
// anywhere but under Program Files, the Windows folder or ProgramData);
// else %APPDATA%\velmor. The folder the run started in is never the home
// because the run started there: when none of these gives a folder, the
// program stops.
#pragma once

#include <string>
#include <vector>

namespace dos {

// The settings the home is chosen from, as the environment gives them.
struct WinHomeSettings {
  std::wstring velmorHome;  // VELMOR_HOME; empty when unset
  std::wstring appData;     // APPDATA; used only when absolute
};

// What the host knows about the run, every path full.
struct WinHomePlaces {
  std::wstring programDir;                // the running program's folder
  std::vector<std::wstring> driveRoots;   // the roots of the drives
  std::vector<std::wstring> systemDirs;   // the system's own folders
};

// Is path absolute (C:\dir, \\server\share)? "C:dir" and "\dir" are not.
bool IsAbsoluteWindowsPath(const std::wstring& path);

// Does path lie at or below dir (both full paths), component by component,
// whatever the case?
bool IsAtOrBelow(const std::wstring& path, std::wstring dir);

// The home's folder (it need not exist yet). False, with a one-line error
// naming VELMOR_HOME, when VELMOR_HOME is not absolute or nothing gives a
// folder.
bool ChooseWindowsHome(const WinHomeSettings& settings, const WinHomePlaces& places,
                       std::wstring& home, std::string& error);

}  // namespace dos
