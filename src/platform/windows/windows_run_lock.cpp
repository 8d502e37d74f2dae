// The directories a run holds, by named mutexes, and the process holding
// one that this run could not take.
#include "platform/windows/windows_run_lock.h"

#include <cwchar>

#include "platform/windows/wide.h"

namespace dos {
namespace {

// A handle of a call that gives null on failure, as Handle keeps it.
Handle Owned(HANDLE h) { return Handle(h == nullptr ? INVALID_HANDLE_VALUE : h); }

// "velmor-run-" and the directory's volume and file index; empty when the
// directory cannot be opened.
std::wstring IdentityOf(const std::wstring& dir) {
  Handle h(::CreateFileW(dir.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!h.ok() || !::GetFileInformationByHandle(h.h, &info)) return {};
  wchar_t id[64];
  std::swprintf(id, 64, L"velmor-run-%08lx-%08lx%08lx", info.dwVolumeSerialNumber,
                info.nFileIndexHigh, info.nFileIndexLow);
  return id;
}

std::wstring BlockName(const std::wstring& id) { return L"Local\\" + id + L"-owner"; }

// Writes this process's id into the named block of the directory.
Handle NameOwner(const std::wstring& id) {
  Handle block = Owned(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            sizeof(DWORD), BlockName(id).c_str()));
  if (!block.ok()) return block;
  if (void* view = ::MapViewOfFile(block.h, FILE_MAP_WRITE, 0, 0, sizeof(DWORD))) {
    *static_cast<volatile DWORD*>(view) = ::GetCurrentProcessId();
    ::UnmapViewOfFile(view);
  }
  return block;
}

// "process 4711 (velmor.exe)", or "another run" where that cannot be told.
std::string Holder(const std::wstring& id) {
  Handle block = Owned(::OpenFileMappingW(FILE_MAP_READ, FALSE, BlockName(id).c_str()));
  DWORD pid = 0;
  if (block.ok()) {
    if (const void* view = ::MapViewOfFile(block.h, FILE_MAP_READ, 0, 0, sizeof(DWORD))) {
      pid = *static_cast<const volatile DWORD*>(view);
      ::UnmapViewOfFile(view);
    }
  }
  if (pid == 0) return "another run";
  std::string text = "process " + std::to_string(pid);
  Handle process = Owned(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  wchar_t image[MAX_PATH * 2];
  DWORD size = MAX_PATH * 2;
  if (process.ok() && ::QueryFullProcessImageNameW(process.h, 0, image, &size)) {
    const std::wstring path(image, size);
    text += " (" + WideToUtf8(path.substr(path.find_last_of(L"\\/") + 1)) + ")";
  }
  return text;
}

}  // namespace

WinRunLocks::~WinRunLocks() {
  for (const Held& held : held_) ::ReleaseMutex(held.mutex.h);
}

bool WinRunLocks::Take(const std::wstring& dir, const std::string& what, std::string& error) {
  const std::wstring id = IdentityOf(dir);
  Handle mutex = Owned(id.empty() ? nullptr
                                  : ::CreateMutexW(nullptr, FALSE, (L"Global\\" + id).c_str()));
  if (!mutex.ok()) {
    error = what + " cannot be locked (Windows error " + std::to_string(::GetLastError()) + ")";
    return false;
  }
  // A mutex that this thread owns already is owned again at once.
  const DWORD wait = ::WaitForSingleObject(mutex.h, 0);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    error = what + " is in use by " + Holder(id) + ": one run at a time";
    return false;
  }
  held_.push_back({std::move(mutex), NameOwner(id)});
  return true;
}

}  // namespace dos
