// The journal file of the Windows Dos and its records.
#include "platform/windows/windows_journal.h"

#include "platform/break_flag.h"
#include "platform/windows/wide.h"

namespace dos {
namespace {

// 100 ns ticks since 1601 as nanoseconds since 1970.
int64_t UnixNs(const FILETIME& t) {
  // The constant is 1970 counted in ticks since 1601. One second after it, 116444736010000000
  // ticks, gives 10000000 * 100 = 1000000000 ns.
  const uint64_t ticks = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return (static_cast<int64_t>(ticks) - 116444736000000000LL) * 100;
}

}  // namespace

bool WindowsJournal::Open(const std::wstring& path, std::unique_ptr<WindowsJournal>& journal,
                          std::string& error) {
  // Sharing for writing lets several runs keep the journal open at once. The right to read
  // attributes serves the check below, and a reparse point is opened itself, not its target, so
  // that the check can see it.
  Handle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file.ok() || !::GetFileInformationByHandle(file.h, &info)) {
    error = "VELMOR_LOG: " + WideToUtf8(path) + " cannot be opened (DOS error " +
            std::to_string(LastDosCode()) + ")";
    return false;
  }
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
    error = "VELMOR_LOG: " + WideToUtf8(path) + " is not a regular file";
    return false;
  }
  // The constructor is private, out of reach of make_unique. On failure journal is left as it was.
  journal.reset(new WindowsJournal(std::move(file)));
  return true;
}

WindowsJournal::WindowsJournal(Handle file) : file_(std::move(file)) {
  FILETIME now;
  ::GetSystemTimePreciseAsFileTime(&now);
  // Start time and process id together tell runs apart, since Windows reuses process ids.
  run_ = JournalRunId(UnixNs(now), ::GetCurrentProcessId());
}

// Gives an empty string when the time cannot be converted; the record is still written, with that
// in its place.
std::string WindowsJournal::Now() const {
  FILETIME utc, local;
  ::GetSystemTimePreciseAsFileTime(&utc);
  SYSTEMTIME st;
  if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &st)) {
    return "";
  }
  // Local less UTC time in whole seconds: two hours ahead of UTC gives 7200.
  const long offset = static_cast<long>((UnixNs(local) - UnixNs(utc)) / 1000000000);
  return JournalTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
                     st.wMilliseconds, offset);
}

void WindowsJournal::Write(const std::string& record) {
  if (failed_) return;
  DWORD done = 0;
  // A partial write counts as a failure: the rest would need a second write, and another run's
  // record could land between the two.
  if (::WriteFile(file_.h, record.data(), static_cast<DWORD>(record.size()), &done, nullptr) &&
      done == record.size()) {
    return;
  }
  // A journal that can no longer be written is a user break, as an output
  // that can no longer be written is.
  failed_ = true;
  // Reached once at most, because failed_ makes later calls return at the top.
  RaiseBreak();
}

void WindowsJournal::Start(std::string_view version, const std::vector<std::string>& args,
                           std::string_view drivesJson) {
  Write(JournalStartRecord(run_, Now(), ::GetCurrentProcessId(), version, JournalTail(args),
                           drivesJson));
}

void WindowsJournal::End(int exitCode, const RunTotals& totals) {
  Write(JournalEndRecord(run_, Now(), exitCode, totals));
}

// The item is taken by value, so setting its path leaves the caller's copy alone.
void WindowsJournal::Item(JournalItem item, const std::string& dosPathUtf8) {
  item.dosPath = dosPathUtf8;
  Write(JournalItemRecord(run_, Now(), item));
}

}  // namespace dos
