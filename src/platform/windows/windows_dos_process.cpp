// The environment, the program's own file and the command interpreter of
// the Windows Dos.
#include "platform/windows/win32.h"

#include <cstdio>

#include "platform/dos_path.h"
#include "platform/windows/wide.h"
#include "platform/windows/windows_dos.h"

namespace dos {

std::wstring RunningProgramFile() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

bool QuoteForCmd(std::wstring_view path, std::wstring& quoted) {
  quoted.clear();
  if (path.empty()) return false;
  size_t componentStart = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == L'\\') {
      // A name that ends in a dot or a blank is another file to every
      // command of the batch file (Win32 drops them from a plain path).
      if (i > componentStart && (path[i - 1] == L'.' || path[i - 1] == L' ') &&
          path.substr(componentStart, i - componentStart) != L"." &&
          path.substr(componentStart, i - componentStart) != L"..") {
        return false;
      }
      componentStart = i + 1;
      continue;
    }
    // cmd expands %NAME% everywhere on its command line, quoted or not, and
    // no escape stops it in every cmd; a quote would end the quoting.
    const wchar_t c = path[i];
    if (c < 0x20 || c == L'"' || c == L'%') return false;
  }
  quoted = L"\"" + std::wstring(path) + L"\"";
  return true;
}

std::string WindowsDos::GetEnv(const std::string& name) {
  const std::wstring wideName = CodePageToWide(options_.codePage, name);
  if (UpCaseAscii(name) != "PATH") return WideToCodePage(options_.codePage, EnvironmentWide(wideName.c_str()));
  std::string path;
  const std::wstring host = EnvironmentWide(L"PATH");
  size_t start = 0;
  auto add = [&](const std::string& dir) {
    if (dir.empty()) return;
    for (size_t at = 0; (at = path.find(dir, at)) != std::string::npos; at += dir.size()) {
      const bool begins = at == 0 || path[at - 1] == ';';
      const bool ends = at + dir.size() == path.size() || path[at + dir.size()] == ';';
      if (begins && ends) return;
    }
    if (!path.empty()) path += ';';
    path += dir;
  };
  while (start <= host.size()) {
    size_t end = host.find(L';', start);
    if (end == std::wstring::npos) end = host.size();
    const std::wstring dir = host.substr(start, end - start);
    start = end + 1;
    const std::wstring full = dir.empty() ? std::wstring() : FullHostPath(dir);
    const DWORD attributes =
        full.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(Win32Path(full).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    std::string dosDir;
    if (DosPathOf(dir, dosDir) == kOk) add(dosDir);
  }
  add(homeDos_);
  return path;
}

// Arguments are joined by one blank and tabs inside them become blanks, so "A<tab>B" and "C" give
// "A B C".
std::string WindowsDos::CommandTail() {
  std::string tail;
  for (const std::string& arg : options_.args) {
    if (!tail.empty()) tail += ' ';
    for (char c : arg) tail += c == '\t' ? ' ' : c;
  }
  return tail;
}

std::string WindowsDos::ExecutablePath() {
  return homeDos_.back() == '\\' ? homeDos_ + "VELMOR.EXE" : homeDos_ + "\\VELMOR.EXE";
}

// The directory of the file, for this run alone.
int WindowsDos::ClaimForRun(const std::string& path) {
  const SplitPath split = SplitDosPath(path);
  std::string dir = split.dir;
  if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  std::wstring host;
  // A directory that cannot be named holds no file to read or replace.
  if (HostPathOf(dir, host) != kOk) return kOk;
  std::string error;
  if (locks_.Take(host, WideToUtf8(CodePageToWide(options_.codePage, split.name + split.ext)) +
                            ": its directory " + WideToUtf8(host),
                  error)) {
    return kOk;
  }
  std::fprintf(stderr, "velmor: %s\n", error.c_str());
  std::fflush(stderr);
  return kSharingViolation;
}

int WindowsDos::ReadExecutableImage(std::string& image) {
  const std::wstring file = options_.programFile.empty() ? RunningProgramFile() : options_.programFile;
  const std::wstring full = FullHostPath(file);
  HANDLE h = ::CreateFileW(Win32Path(full.empty() ? file : full).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastDosCode();
  LARGE_INTEGER size;
  std::string bytes;
  if (::GetFileSizeEx(h, &size) && size.QuadPart > 0) bytes.reserve(static_cast<size_t>(size.QuadPart));
  char buffer[64 * 1024];
  while (true) {
    DWORD got = 0;
    if (!::ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
      const int code = LastDosCode();
      ::CloseHandle(h);
      return code;
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  ::CloseHandle(h);
  image = std::move(bytes);
  return kOk;
}

// Waits for the interpreter to end. kOk means that it was started and has finished; its exit code
// is not passed on.
int WindowsDos::Exec(const std::string& program, const std::string& tail) {
  // The tail is "/C BATCH ITEM": both DOS paths, without blanks.
  if (tail.size() < 4 || UpCaseAscii(tail.substr(0, 3)) != "/C ") return kFileNotFound;
  const std::string rest = tail.substr(3);
  const size_t blank = rest.find(' ');
  // Without a blank, blank is npos and the whole rest is the batch file.
  const std::string batch = rest.substr(0, blank);
  const std::string item = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
  std::wstring batchHost;
  if (HostPathOf(batch, batchHost) != kOk) return kFileNotFound;
  std::wstring itemHost;
  // An item that resolves to no host path is handed over as its own text; a batch file that does
  // not resolve ends the call.
  if (!item.empty() && HostPathOf(item, itemHost) != kOk) {
    itemHost = CodePageToWide(options_.codePage, item);
  }
  std::wstring interpreter = CodePageToWide(options_.codePage, program);
  if (interpreter.empty()) {
    wchar_t system[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return kFileNotFound;
    interpreter = std::wstring(system) + L"\\cmd.exe";
  }
  std::wstring quotedBatch, quotedItem;
  if (!QuoteForCmd(batchHost, quotedBatch) || (!itemHost.empty() && !QuoteForCmd(itemHost, quotedItem))) {
    return kFileNotFound;
  }
  // /D: no AutoRun commands; /V:OFF: "!" is no expansion; /S /C "...": the
  // text between the outer quotes is the command line as it stands. Both
  // paths are quoted, so the batch file gets the item as %1 in quotes, and
  // as "%~1" with its own quotes.
  std::wstring line = L"\"" + interpreter + L"\" /D /V:OFF /S /C \"" + quotedBatch;
  if (!quotedItem.empty()) line += L" " + quotedItem;
  line += L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // Output still buffered here would otherwise appear after that of the child, which inherits the
  // handles.
  std::fflush(stdout);
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  if (!::CreateProcessW(interpreter.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process)) {
    const DWORD error = ::GetLastError();
    return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY ? kNotEnoughMemory
                                                                          : kFileNotFound;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  Forget(L"");
  views_.clear();  // the batch file may have changed anything
  return kOk;
}

// Everything is written and closed by now (the exit handler has run, the
// console has finished): the process ends at once, without the libraries'
// detach code. With a read of a pipe of keys still waiting, that code now
// and then outlasts the half second that Wine gives an ending process,
// and Wine kills it, losing the exit code.
void WindowsDos::Terminate(int exitCode) {
  std::fflush(stdout);
  std::fflush(stderr);
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(exitCode));
  ::ExitProcess(static_cast<UINT>(exitCode));  // should that have failed
}

}  // namespace dos
