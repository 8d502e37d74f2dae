// Starting the Windows host: the GNU options answered; VELMOR_DRIVES (or the
// system's drive letters), VELMOR_HOME (or the program's folder when it is
// a portable install, else %APPDATA%\velmor) and VELMOR_HEAP checked, the
// Windows Dos built on the current directory with its home taken for the
// run, the console created, and both installed.
#include "platform/host.h"

#include <fcntl.h>
#include <io.h>
#include "platform/windows/win32.h"
#include <shellapi.h>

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

// The program's arguments in the code page, from the wide command line.
std::vector<std::string> Arguments(CodePage cp) {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(WideToCodePage(cp, wide[i]));
  ::LocalFree(wide);
  return args;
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
  for (const wchar_t* system : {L"SystemRoot", L"ProgramFiles", L"ProgramFiles(x86)",
                                L"ProgramData"}) {
    const std::wstring dir = EnvironmentWide(system);
    if (IsAbsolute(dir) && IsAtOrBelow(programDir, dir)) return false;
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
