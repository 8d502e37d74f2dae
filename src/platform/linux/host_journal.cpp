// The journal file of the Linux Dos and its records.
#include "platform/linux/host_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/break_flag.h"
#include "platform/json_line.h"
#include "platform/linux/beneath_root.h"
#include "platform/linux/trash_move.h"

namespace dos {
namespace {

// Appends one record per program event to a journal file and stops the run when a record cannot be
// written whole. Open checks the file and makes the journal; Describe then supplies the arguments,
// drives, code page and resolver that the records draw on. Program builds each start, end or item
// record and passes it to Write. All records of a run carry the same run_, and only the cached
// second in Now is guarded by a mutex.
int64_t NowNs() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

bool HostJournal::Open(const std::string& path, std::unique_ptr<HostJournal>& journal,
                       std::string& error) {
  // O_APPEND puts each write at the file's current end, so earlier runs' records stay. O_NOFOLLOW
  // makes a symbolic link as the last component fail, and 0600 applies only when the file is
  // created here.
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "VELMOR_LOG: " + path + " cannot be opened (" + std::strerror(errno) + ")";
    return false;
  }
  struct stat st;
  // A journal that someone else can write could be given records that an
  // undo would act on.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "VELMOR_LOG: " + path + " is not a regular file";
  } else if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    // Mode 0644 passes for the user's own file, while 0664 is refused for its group write bit.
    error = "VELMOR_LOG: " + path + " can be written by another user than this one";
  } else {
    // The journal takes over fd here; the two refusals above fall through to the close instead.
    journal.reset(new HostJournal(fd, path));
    return true;
  }
  ::close(fd);
  return false;
}

HostJournal::HostJournal(int fd, std::string path)
    : fd_(fd), path_(std::move(path)), run_(JournalRunId(NowNs(), ::getpid())) {}

HostJournal::~HostJournal() { ::close(fd_); }

// Drives and paths are kept by address, so both must outlive every later call of Program.
void HostJournal::Describe(std::vector<std::string> args, const DriveTable& drives,
                           CodePage cp, PathResolver& paths) {
  args_ = std::move(args);
  drives_ = &drives;
  cp_ = cp;
  paths_ = &paths;
}

std::string HostJournal::Now() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // The local time is worked out and written once a second, not once a
  // record; a record puts its milliseconds into that second's text.
  std::string text;
  // Copied together with the text under the lock, because another thread may replace both when the
  // second changes.
  size_t millisAt = 0;
  {
    std::lock_guard<std::mutex> lock(timeMutex_);
    if (now.tv_sec != localSecond_) {
      struct tm local {};
      ::localtime_r(&now.tv_sec, &local);
      // The milliseconds are passed as 0 only to reserve their digits, which each record
      // overwrites in its own copy.
      secondText_ = JournalTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec, 0, local.tm_gmtoff);
      millisAt_ = secondText_.find('.') + 1;
      localSecond_ = now.tv_sec;
    }
    text = secondText_;
    millisAt = millisAt_;
  }
  const int millis = static_cast<int>(now.tv_nsec / 1000000);
  // 47,000,000 ns gives 47 milliseconds, written as the digits 0, 4 and 7.
  text[millisAt] = static_cast<char>('0' + millis / 100);
  text[millisAt + 1] = static_cast<char>('0' + millis / 10 % 10);
  text[millisAt + 2] = static_cast<char>('0' + millis % 10);
  return text;
}

// Each record goes out in a single write and is never continued after a short one. The first
// failure sets failed_, so nothing is appended after a record that may be cut off, and the message
// and the break come once.
void HostJournal::Write(const std::string& record) {
  if (failed_) return;
  ssize_t n = -1;
  do {
    n = ::write(fd_, record.data(), record.size());
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(record.size())) return;
  failed_ = true;
  // A short write sets no errno, so it is reported as a full disk.
  const std::string why = "velmor: VELMOR_LOG: " + path_ + " cannot be written (" +
                          std::strerror(n < 0 ? errno : ENOSPC) + "): the run stops\n";
  if (::write(STDERR_FILENO, why.data(), why.size()) < 0) {
    // Nowhere left to say it: the break below still stops the run.
  }
  RaiseBreak();
}

std::string HostJournal::DrivesJson() const {
  std::string json = "[";
  for (const Drive& drive : drives_->All()) {
    JsonLine one;
    one.String("drive", std::string(1, drive.letter));
    one.HostPath("root", drive.canonicalRoot);
    one.Bool("ro", drive.readOnly);
    one.Bool("xdev", drive.stayOnRootFs);
    // The opening bracket is one character, so a longer text means a drive is already there and
    // needs a comma.
    if (json.size() > 1) json += ',';
    json += one.Object();
  }
  return json + "]";
}

std::string HostJournal::ItemText(JournalItem item, std::string_view dosPath) {
  const std::string dos = CodePageToUtf8(cp_, dosPath);
  item.dosPath = dos;
  return JournalItemRecord(run_, Now(), item);
}

void HostJournal::Program(const JournalEvent& event) {
  if (event.type == JournalEvent::Type::kStart) {
    Write(JournalStartRecord(run_, Now(), ::getpid(), event.version, JournalTail(args_),
                             drives_ ? DrivesJson() : "[]"));
    return;
  }
  if (event.type == JournalEvent::Type::kEnd) {
    Write(JournalEndRecord(run_, Now(), event.exitCode, event.totals));
    return;
  }
  // An item that cannot be resolved is still recorded, with an empty host path and without the
  // listing's values.
  JournalItem item = JournalItemOf(event);
  // The host path and what the listing gave, from the item's view.
  std::string hostPath;
  DirRef ref;
  size_t index = DirView::kNone;
  if (paths_ && paths_->ResolveEntry(std::string(event.path), ref, index, true) == kOk &&
      index != DirView::kNone) {
    const ViewEntry& entry = ref.view->At(index);
    hostPath = AbsoluteHostPath(*ref.drive, JoinHost(ref.dir->hostPath, entry.hostName));
    // Inode 0 marks an entry the program made itself, for which there was no listing to quote.
    item.known = entry.shown.ino != 0;
    item.size = entry.shown.size;
    item.mtimeNs = entry.shown.mtimeNs;
    item.dev = entry.shown.dev;
    item.ino = entry.shown.ino;
  }
  item.hostPath = hostPath;
  Write(ItemText(item, event.path));
}

}  // namespace dos
