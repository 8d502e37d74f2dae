// Text files of the Windows Dos: reading lines (CR LF or a bare LF, 255
// bytes kept, Ctrl-Z ends the file), appending to an existing file, and
// replacing a file through a temporary file beside it that is moved over it
// (write-through) only when all of it reached the disk.
#include "platform/windows/win32.h"

#include "platform/dos_names.h"
#include "platform/text_lines.h"
#include "platform/windows/wide.h"
#include "platform/windows/windows_dos.h"

namespace dos {
namespace {

// The three Open functions turn a DOS path into a host path, refuse what may not be read or
// written, and hand an open handle to a Reader or a Writer, which owns it from then on. Lines
// gather in the Writer's buffer and go out in blocks, so a disk error can surface well after the
// line that met it. The first error sticks and is what Close returns; for a replacement, the old
// file stays in place until Close has succeeded in every earlier step.
constexpr size_t kBufferSize = 64 * 1024;

// Loops because one call may take only part of the bytes. The cap of 1 MiB keeps the length within
// a DWORD: 2.5 MiB go out as 1, 1 and 0.5.
int WriteAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
    if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr)) return LastDosCode();
    bytes.remove_prefix(written);
  }
  return kOk;
}

// A regular file opened without following a reparse point.
HANDLE OpenRegular(const std::wstring& path, DWORD access, int& code) {
  // Others may read the file meanwhile, but none can open it to write or delete it until this
  // handle is closed.
  HANDLE h = ::CreateFileW(Win32Path(path).c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    code = LastDosCode();
    return h;
  }
  BY_HANDLE_FILE_INFORMATION info;
  // Asked of the open handle, not of the path, so the answer holds for the very file that will be
  // used.
  if (!::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    ::CloseHandle(h);
    code = kAccessDenied;
    return INVALID_HANDLE_VALUE;
  }
  code = kOk;
  return h;
}

class Reader : public LineReader {
 public:
  explicit Reader(HANDLE h) : h_(h) {}
  ~Reader() override { ::CloseHandle(h_); }

 private:
  // At the end of the file ReadFile succeeds with no bytes, so got is 0 with kOk; on an error got
  // is left as it was.
  int ReadBytes(char* buffer, size_t size, size_t& got) override {
    DWORD read = 0;
    if (!::ReadFile(h_, buffer, static_cast<DWORD>(size), &read, nullptr)) return LastDosCode();
    got = read;
    return kOk;
  }

  HANDLE h_;
};

// Lines gathered and written in blocks; Close writes the rest and flushes.
class Writer : public TextWriter {
 public:
  // temporary/target empty: an append; else Close moves temporary over target.
  Writer(HANDLE h, std::wstring temporary, std::wstring target)
      : h_(h), temporary_(std::move(temporary)), target_(std::move(target)) {}
  // A Writer dropped without Close still saves the lines of an append, though an error is then
  // lost. A replacement is given up instead: its temporary file is deleted, after its handle is
  // closed, and the target is untouched.
  ~Writer() override {
    if (h_ == INVALID_HANDLE_VALUE) return;
    if (temporary_.empty()) {
      Close();
    } else {
      ::CloseHandle(h_);
      ::DeleteFileW(Win32Path(temporary_).c_str());
    }
  }

  int WriteLine(std::string_view text) override {
    if (h_ == INVALID_HANDLE_VALUE) return kAccessDenied;
    if (failed_ != kOk) return failed_;
    pending_ += text;
    pending_ += "\r\n";
    // With lines of 62 characters, 64 bytes each with CR LF, the 1024th reaches 65536 and sends
    // the block. An error before that shows only here or in Close, so callers need the result of
    // Close too.
    if (pending_.size() >= kBufferSize) Flush();
    return failed_;
  }

  int Close() override {
    if (h_ == INVALID_HANDLE_VALUE) return kAccessDenied;
    Flush();
    if (failed_ == kOk && !::FlushFileBuffers(h_)) failed_ = LastDosCode();
    // The temporary file is opened without sharing, so it must be closed before it can be moved or
    // deleted.
    if (!::CloseHandle(h_) && failed_ == kOk) failed_ = LastDosCode();
    h_ = INVALID_HANDLE_VALUE;
    if (!temporary_.empty()) {
      if (failed_ == kOk &&
          !::MoveFileExW(Win32Path(temporary_).c_str(), Win32Path(target_).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        failed_ = LastDosCode();
      }
      if (failed_ != kOk) ::DeleteFileW(Win32Path(temporary_).c_str());
    }
    return failed_;
  }

 private:
  void Flush() {
    if (failed_ == kOk) failed_ = WriteAll(h_, pending_);
    // Cleared after a failure as well; what could not be written is not tried again.
    pending_.clear();
  }
  HANDLE h_;
  std::wstring temporary_;
  std::wstring target_;
  std::string pending_;
  int failed_ = kOk;
};

}  // namespace

int WindowsDos::OpenTextRead(const std::string& path, std::unique_ptr<TextReader>& reader) {
  Resolved r;
  int code = Resolve(path, true, r);
  if (code != kOk) return code;
  if (!r.found) return kFileNotFound;
  if ((r.entry.attr & kDirectory) || r.entry.reparse) return kAccessDenied;
  HANDLE h = OpenRegular(r.host, GENERIC_READ, code);
  if (h == INVALID_HANDLE_VALUE) return code;
  reader = std::make_unique<Reader>(h);
  return kOk;
}

int WindowsDos::OpenTextAppend(const std::string& path, std::unique_ptr<TextWriter>& writer) {
  Resolved r;
  int code = Resolve(path, true, r);
  if (code != kOk) return code;
  if (!r.found) return kFileNotFound;
  if (r.drive->readOnly) return kWriteProtected;
  if ((r.entry.attr & (kDirectory | kReadOnly)) || r.entry.reparse) return kAccessDenied;
  // Append access without general write access makes the system put each write at the current end
  // of the file.
  HANDLE h = OpenRegular(r.host, FILE_APPEND_DATA | SYNCHRONIZE, code);
  if (h == INVALID_HANDLE_VALUE) return code;
  Forget(r.dir);
  writer = std::make_unique<Writer>(h, std::wstring(), std::wstring());
  return kOk;
}

int WindowsDos::OpenTextReplace(const std::string& path, std::unique_ptr<TextWriter>& writer) {
  Resolved r;
  int code = ResolveWritableLeaf(path, r);
  if (code != kOk) return code;
  HANDLE h = INVALID_HANDLE_VALUE;
  std::wstring temporary;
  for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    // Beside the target, so that the move stays on one volume. Process 4711 first tries the
    // target's name followed by ".4711.0.tmp", then ".4711.1.tmp".
    temporary = r.host + L"." + std::to_wstring(::GetCurrentProcessId()) + L"." +
                std::to_wstring(attempt) + L".tmp";
    // CREATE_NEW fails on a name that exists, so a leftover file is never overwritten.
    h = ::CreateFileW(Win32Path(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_ARCHIVE, nullptr);
    // Only a taken name is worth another number; any other error would meet the next one too.
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return LastDosCode();
  }
  if (h == INVALID_HANDLE_VALUE) return kAccessDenied;
  Forget(r.dir);
  writer = std::make_unique<Writer>(h, temporary, r.host);
  return kOk;
}

}  // namespace dos
