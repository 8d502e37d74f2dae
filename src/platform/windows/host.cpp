// Starting the Windows host: the GNU options answered; VELMOR_DRIVES (or the
// system's drive letters), VELMOR_HOME (or the program's folder when it is
// a portable install, else %APPDATA%\velmor) and VELMOR_HEAP checked, the
// system's own folders found, the Windows Dos built on the current directory
// with its home taken for the run, the console created, and both installed.
// Nothing here loads USER32 or SHELL32: a console program that loads them no
// longer gets the log-off and shut-down events that let its exit handler run.
#include "platform/host.h"

#include <fcntl.h>
#include <io.h>
#include "platform/windows/win32.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/host_console.h"
#include "platform/host_settings.h"
#include "platform/windows/wide.h"
#include "platform/windows/windows_dos.h"

namespace dos {
namespace {

bool IsAbsolute(const std::wstring& path) {
  return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
         (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && path[0] == path[1]);
}

// Under Wine the short names are made up from the long ones, not kept by
// the volume: the names come from the shared alias rules there.
bool VolumesKeepShortNames() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll == nullptr || ::GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

// The C run-time's own split of the wide command line: the same words as
// the argv of main, in UTF-16 (no wildcard is expanded).
struct StartupInfo {
  int newMode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expandWildcards,
                              StartupInfo* info);

// The program's arguments in the code page, from the wide command line.
std::vector<std::string> Arguments(CodePage cp) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** env = nullptr;
  StartupInfo info = {0};
  if (__wgetmainargs(&count, &wide, &env, 0, &info) != 0 || wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(WideToCodePage(cp, wide[i]));
  return args;
}

// A value of the registry's machine-wide Windows settings; empty when unset.
std::wstring MachineSetting(const wchar_t* key, const wchar_t* name) {
  wchar_t value[MAX_PATH * 2];
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, nullptr,
                     value, &size) != ERROR_SUCCESS) {
    return {};
  }
  return value;
}

// The system's own folders: the Windows folder, Program Files (both), and
// ProgramData, as the system and the environment name them (either way
// protects it).
std::vector<std::wstring> SystemFolders() {
  std::vector<std::wstring> dirs;
  wchar_t windows[MAX_PATH];
  const UINT n = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (n > 0 && n < MAX_PATH) dirs.emplace_back(windows);
  const wchar_t* const kCurrentVersion = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  for (const wchar_t* name : {L"ProgramFilesDir", L"ProgramFilesDir (x86)", L"ProgramW6432Dir"}) {
    dirs.push_back(MachineSetting(kCurrentVersion, name));
  }
  // Kept as %SystemDrive%\ProgramData.
  const std::wstring programData = MachineSetting(
      L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", L"ProgramData");
  wchar_t expanded[MAX_PATH];
  const DWORD length = ::ExpandEnvironmentStringsW(programData.c_str(), expanded, MAX_PATH);
  if (length > 0 && length <= MAX_PATH) dirs.emplace_back(expanded);
  for (const wchar_t* name : {L"SystemRoot", L"windir", L"ProgramFiles", L"ProgramFiles(x86)",
                              L"ProgramW6432", L"ProgramData"}) {
    dirs.push_back(EnvironmentWide(name));
  }
  std::vector<std::wstring> absolute;
  for (std::wstring& dir : dirs) {
    if (IsAbsolute(dir)) absolute.push_back(std::move(dir));
  }
  return absolute;
}

// Does path lie at or below dir (both full Windows paths), component by
// component, whatever the case?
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

// A portable install: the program lies on a drive of the map, and not in
// the system's own folders (an installed program is no portable one).
bool IsPortable(const std::wstring& programDir, const std::vector<WinDrive>& drives) {
  for (const std::wstring& dir : SystemFolders()) {
    if (IsAtOrBelow(programDir, dir)) return false;
  }
  for (const WinDrive& drive : drives) {
    if (IsAtOrBelow(programDir, drive.root)) return true;
  }
  return false;
}

// The program's home: VELMOR_HOME; else the program's own folder when it
// is a portable install; else %APPDATA%\velmor. Never the folder the run
// started in because it started there.
bool ChooseHome(const std::vector<WinDrive>& drives, std::wstring& home, std::string& error) {
  home = EnvironmentWide(L"VELMOR_HOME");
  if (!home.empty()) {
    if (IsAbsolute(home)) return true;
    error = "VELMOR_HOME: " + WideToUtf8(home) + " is not an absolute directory";
    return false;
  }
  const std::wstring program = RunningProgramFile();
  const size_t slash = program.find_last_of(L"\\/");
  if (slash != std::wstring::npos) {
    const std::wstring dir = program.substr(0, slash == 2 ? 3 : slash);
    if (IsPortable(dir, drives)) {
      home = dir;
      return true;
    }
  }
  const std::wstring appData = EnvironmentWide(L"APPDATA");
  if (IsAbsolute(appData)) {
    home = appData + L"\\velmor";
    return true;
  }
  error = "VELMOR_HOME: not set, and APPDATA is not an absolute directory";
  return false;
}

}  // namespace

bool AnswerGnuOption(int argc, char** argv, CodePage codePage,
                     std::string_view helpText, std::string_view versionLine) {
  std::string_view text;
  if (!GnuOptionText(argc, argv, helpText, versionLine, text)) return false;
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (::GetConsoleMode(out, &mode)) {
    const std::wstring wide = CodePageToWide(codePage, text);
    DWORD done = 0;
    ::WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
    return true;
  }
  _setmode(_fileno(stdout), _O_BINARY);
  const std::string shown = CodePageToUtf8(codePage, text);
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fflush(stdout);
  return true;
}

bool StartHost(int, char**, CodePage codePage, HostServices& out, std::string& error,
               const TestHost&) {
  WindowsDos::Options options;
  options.codePage = codePage;
  options.args = Arguments(codePage);
  options.shortNames = VolumesKeepShortNames();
  options.systemDirs = SystemFolders();

  const std::wstring drives = EnvironmentWide(L"VELMOR_DRIVES");
  if (drives.empty()) {
    options.drives = SystemDrives();
  } else if (!ParseWindowsDriveMap(WideToUtf8(drives), options.drives, error)) {
    return false;
  }
  if (!ChooseHome(options.drives, options.home, error)) return false;
  size_t heap = HeapBudget::kDefault;
  const std::wstring heapValue = EnvironmentWide(L"VELMOR_HEAP");
  if (!heapValue.empty() && !ParseHeapBudget(WideToUtf8(heapValue), heap, error)) return false;

  std::unique_ptr<WindowsDos> dos;
  if (!WindowsDos::Create(options, dos, error)) return false;
  // Nothing is read ahead here, so no count of key reads is kept.
  out.console = CreateHostConsole(codePage);
  out.dos = std::move(dos);
  out.heap = std::make_unique<HeapBudget>(heap);
  return true;
}

}  // namespace dos
