// Starting the Windows host: the GNU options answered (--undo in
// recycle_undo.cpp); VELMOR_DRIVES (or the system's drive letters),
// VELMOR_HOME (or the program's folder when it is a portable install, else
// %APPDATA%\velmor), VELMOR_HEAP, VELMOR_HOSTNAMES, VELMOR_TRASH and
// VELMOR_LOG checked, the system's own folders found, the Windows Dos
// built on the current directory with its home taken for the run, the
// console created (counting its key reads for the Dos), and both handed on.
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
#include "platform/windows/home_choice.h"
#include "platform/windows/wide.h"
#include "platform/windows/windows_dos.h"

namespace dos {
namespace {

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
    if (IsAbsoluteWindowsPath(dir)) absolute.push_back(std::move(dir));
  }
  return absolute;
}

// The program's home from VELMOR_HOME and APPDATA, with the running
// program's folder, the drives and the system's folders to tell a portable
// install.
bool ReadHome(const std::vector<WinDrive>& drives, const std::vector<std::wstring>& systemDirs,
              std::wstring& home, std::string& error) {
  WinHomeSettings settings;
  settings.velmorHome = EnvironmentWide(L"VELMOR_HOME");
  settings.appData = EnvironmentWide(L"APPDATA");
  WinHomePlaces places;
  const std::wstring program = RunningProgramFile();
  const size_t slash = program.find_last_of(L"\\/");
  if (slash != std::wstring::npos) places.programDir = program.substr(0, slash == 2 ? 3 : slash);
  for (const WinDrive& drive : drives) places.driveRoots.push_back(drive.root);
  places.systemDirs = systemDirs;
  return ChooseWindowsHome(settings, places, home, error);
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
  } else if (!ParseWindowsDriveMap(WideToUtf8(drives), options.drives, error) ||
             !CheckWindowsDriveRoots(options.drives, error)) {
    return false;
  }
  if (!ReadHome(options.drives, options.systemDirs, options.home, error)) return false;
  size_t heap = HeapBudget::kDefault;
  const std::wstring heapValue = EnvironmentWide(L"VELMOR_HEAP");
  if (!heapValue.empty() && !ParseHeapBudget(WideToUtf8(heapValue), heap, error)) return false;
  const std::wstring trash = EnvironmentWide(L"VELMOR_TRASH");
  if (!trash.empty() &&
      !ParseSwitchSetting("VELMOR_TRASH", WideToUtf8(trash), options.useTrash, error)) {
    return false;
  }
  std::string journal;
  if (!ParseJournalPath(WideToUtf8(EnvironmentWide(L"VELMOR_LOG")), true, journal, error)) {
    return false;
  }
  options.journalFile = Utf8ToWide(journal);
  const std::wstring hostNames = EnvironmentWide(L"VELMOR_HOSTNAMES");
  if (!hostNames.empty() && !ParseSwitchSetting("VELMOR_HOSTNAMES", WideToUtf8(hostNames),
                                                options.showHostNames, error)) {
    return false;
  }
  // The console counts its key reads for the layer: a work tree's index
  // is looked at again after each.
  auto keyReads = std::make_unique<KeyEpoch>();
  options.keyReads = keyReads.get();

  std::unique_ptr<WindowsDos> dos;
  if (!WindowsDos::Create(options, dos, error)) return false;
  out.console = CreateHostConsole(codePage, keyReads.get());
  out.keyReads = std::move(keyReads);
  out.dos = std::move(dos);
  out.heap = std::make_unique<HeapBudget>(heap);
  return true;
}

}  // namespace dos
