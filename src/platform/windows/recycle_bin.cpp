// Entries moved into the Recycle Bin through the shell's IFileOperation.
#include "platform/windows/recycle_bin.h"

#include "platform/windows/win32.h"

#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include "platform/dos.h"

namespace dos {
namespace {

// The shell's and COM's entry points, loaded when a removal first goes to
// the Recycle Bin rather than imported: a console program that loads
// SHELL32 (or USER32, which OLE32 brings) gets no log-off or shut-down
// event, so only a run in trash mode pays for them.
struct ShellCalls {
  HRESULT(WINAPI* coInitializeEx)(LPVOID, DWORD) = nullptr;
  void(WINAPI* coUninitialize)() = nullptr;
  HRESULT(WINAPI* coCreateInstance)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*) = nullptr;
  void(WINAPI* coTaskMemFree)(LPVOID) = nullptr;
  HRESULT(WINAPI* createItem)(PCWSTR, IBindCtx*, REFIID, void**) = nullptr;

  // False when the system has them not.
  bool Load() {
    HMODULE ole = ::LoadLibraryW(L"ole32.dll");
    HMODULE shell = ::LoadLibraryW(L"shell32.dll");
    if (ole == nullptr || shell == nullptr) return false;
    return Get(ole, "CoInitializeEx", coInitializeEx) &&
           Get(ole, "CoUninitialize", coUninitialize) &&
           Get(ole, "CoCreateInstance", coCreateInstance) &&
           Get(ole, "CoTaskMemFree", coTaskMemFree) &&
           Get(shell, "SHCreateItemFromParsingName", createItem);
  }

 private:
  template <typename F>
  static bool Get(HMODULE module, const char* name, F& f) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    return f != nullptr;
  }
};

// Watches the operation: a deletion the shell would not send to the
// Recycle Bin is stopped before it is made, and where a recycled entry
// went is noted.
class RecycleOnly final : public IFileOperationProgressSink {
 public:
  explicit RecycleOnly(const ShellCalls& calls) : calls_(calls) {}
  bool recycled = false;
  std::wstring inBin;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IFileOperationProgressSink) {
      *out = static_cast<IFileOperationProgressSink*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the caller's stack, for the operation alone.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD flags, IShellItem*) override {
    return (flags & TSF_DELETE_RECYCLE_IF_POSSIBLE) ? S_OK : HRESULT_FROM_WIN32(ERROR_CANCELLED);
  }
  HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem*, HRESULT result,
                                           IShellItem* created) override {
    if (SUCCEEDED(result) && created != nullptr) {
      recycled = true;
      PWSTR path = nullptr;
      if (SUCCEEDED(created->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        inBin = path;
        calls_.coTaskMemFree(path);
      }
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT,
                                           IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT,
                                         IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT,
                                         IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT,
                                        IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }

 private:
  const ShellCalls& calls_;
};

// COM for the thread, for as long as the object lives.
class ComThread {
 public:
  explicit ComThread(const ShellCalls& calls)
      : calls_(calls),
        ok_(SUCCEEDED(calls.coInitializeEx(nullptr, COINIT_APARTMENTTHREADED |
                                                        COINIT_DISABLE_OLE1DDE))) {}
  ~ComThread() {
    if (ok_) calls_.coUninitialize();
  }
  ComThread(const ComThread&) = delete;
  ComThread& operator=(const ComThread&) = delete;

 private:
  const ShellCalls& calls_;
  bool ok_;
};

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p) p->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* p = nullptr;
};

// Makes the shell's operation; true when the entry went to the Recycle Bin.
bool Recycle(const std::wstring& path, std::wstring& inBin) {
  ShellCalls calls;
  if (!calls.Load()) return false;
  ComThread com(calls);
  ComPtr<IFileOperation> op;
  ComPtr<IShellItem> item;
  if (FAILED(calls.coCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL,
                                    IID_IFileOperation, reinterpret_cast<void**>(&op.p))) ||
      FAILED(op.p->SetOperationFlags(FOF_ALLOWUNDO | FOF_NO_UI | FOFX_RECYCLEONDELETE |
                                     FOFX_EARLYFAILURE)) ||
      FAILED(calls.createItem(path.c_str(), nullptr, IID_IShellItem,
                              reinterpret_cast<void**>(&item.p)))) {
    return false;
  }
  RecycleOnly watch(calls);
  DWORD cookie = 0;
  if (FAILED(op.p->Advise(&watch, &cookie))) return false;
  const bool made = SUCCEEDED(op.p->DeleteItem(item.p, nullptr)) &&
                    SUCCEEDED(op.p->PerformOperations());
  BOOL aborted = FALSE;
  op.p->GetAnyOperationsAborted(&aborted);
  op.p->Unadvise(cookie);
  inBin = watch.inBin;
  return made && !aborted && watch.recycled;
}

}  // namespace

bool FileIdOf(const std::wstring& path, WinFileId& id) {
  Handle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!h.ok() || !::GetFileInformationByHandle(h.h, &info)) return false;
  id.volume = info.dwVolumeSerialNumber;
  id.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

int RecycleEntry(const std::wstring& path, const WinFileId& id, std::wstring& inBin) {
  inBin.clear();
  if (!Recycle(path, inBin)) return kAccessDenied;
  // What went must be what was checked: one that took the name between
  // the check and the operation goes back.
  WinFileId went;
  if (inBin.empty() || !FileIdOf(inBin, went) || !(went == id)) {
    if (!inBin.empty()) ::MoveFileExW(inBin.c_str(), path.c_str(), 0);
    return kAccessDenied;
  }
  return kOk;
}

}  // namespace dos
