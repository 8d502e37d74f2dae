// Starting the Windows host: the GNU options answered; VELMOR_DRIVES (or the
// system's drive letters), VELMOR_HOME (or %APPDATA%\velmor) and VELMOR_HEAP
// checked, the Windows Dos built on the current directory, the console
// created, and both installed.
#include "platform/host.h"

#include <fcntl.h>
#include <io.h>
#include "platform/windows/win32.h"
#include <shellapi.h>

#include <cstdio>
#include <memory>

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
  const std::wstring home = EnvironmentWide(L"VELMOR_HOME");
  if (!home.empty()) {
    if (!IsAbsolute(home)) {
      error = "VELMOR_HOME: " + WideToUtf8(home) + " is not an absolute directory";
      return false;
    }
    options.home = home;
  } else {
    const std::wstring appData = EnvironmentWide(L"APPDATA");
    if (IsAbsolute(appData)) options.home = appData + L"\\velmor";
  }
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
