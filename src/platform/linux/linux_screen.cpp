// The two screens of the Linux console: the terminal, which is made to
// follow the screen model's cursor, and the transcript, which writes the
// lines of the model once they are final.
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include "platform/break_flag.h"
#include "platform/linux/linux_console.h"

namespace dos {
namespace {

constexpr char kBell = 0x07;
constexpr char kBackspace = 0x08;
constexpr char kLineFeed = 0x0A;
constexpr char kCarriageReturn = 0x0D;
constexpr std::string_view kDeleteLine = "\x1b[M";
// Back to column 1 and the line erased, on the echo terminal.
constexpr std::string_view kRedrawLine = "\r\x1b[K";

std::string ColumnSequence(int column) {
  return "\x1b[" + std::to_string(column) + "G";
}

}  // namespace

bool WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done > 0) {
      bytes.remove_prefix(static_cast<size_t>(done));
      continue;
    }
    if (done < 0 && errno == EINTR) {
      if (BreakRaised()) return true;
      continue;
    }
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    if (done == 0) errno = EIO;
    return false;  // the output is gone: the rest is dropped
  }
  return true;
}

void HostScreen::WriteOut(int fd, std::string_view bytes) {
  if (outputGone_) return;
  if (!WriteFully(fd, bytes)) LoseOutput();
}

void HostScreen::LoseOutput() {
  if (outputGone_) return;
  outputGone_ = true;
  RaiseBreak();
}

void TerminalScreen::Write(std::string_view bytes) {
  std::string out;
  size_t runStart = 0;  // the shown bytes not yet converted
  auto endRun = [&](size_t end) {
    if (end > runStart) out += ShownAsUtf8(cp_, bytes.substr(runStart, end - runStart));
    runStart = end;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    const int columnBefore = model_.Column();
    model_.Put(static_cast<uint8_t>(byte));
    switch (byte) {
      case kBell:
      case kCarriageReturn:
        endRun(i);
        out += byte;
        runStart = i + 1;
        break;
      case kBackspace:
        endRun(i);
        if (model_.Column() != columnBefore) out += byte;
        runStart = i + 1;
        break;
      case kLineFeed:
        // The terminal may turn LF into CR LF: the column is set again.
        endRun(i);
        out += byte;
        if (model_.Column() > 1) out += ColumnSequence(model_.Column());
        runStart = i + 1;
        break;
      default:
        if (columnBefore == ScreenModel::kWidth) {
          endRun(i + 1);
          out += "\r\n";  // the model wrapped; the terminal follows
        }
        break;
    }
  }
  endRun(bytes.size());
  model_.DropFinalLines();  // the terminal keeps its own lines
  WriteOut(fd_, out);
}

void TerminalScreen::DeleteLine() {
  model_.DeleteLine();
  std::string out(kDeleteLine);
  // Some terminals put the cursor in column 1 with the deletion.
  if (model_.Column() > 1) out += ColumnSequence(model_.Column());
  WriteOut(fd_, out);
}

void TerminalScreen::SetColumn(int column) {
  model_.SetColumn(column);
  WriteOut(fd_, ColumnSequence(model_.Column()));
}

// ---- Transcript ----

namespace {

// The transcript screen whose held bytes the fatal-signal handler writes.
std::atomic<const TranscriptScreen*> signalTranscript{nullptr};

int64_t NowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

void WritePendingTranscriptFromSignal() {
  const TranscriptScreen* screen = signalTranscript.load(std::memory_order_relaxed);
  if (screen != nullptr) screen->WritePendingFromSignal();
}

TranscriptScreen::TranscriptScreen(int fd, CodePage cp, int echoFd)
    : fd_(fd), echoFd_(echoFd), cp_(cp), buffer_(new char[kBufferBytes]) {
  struct stat st;
  watchReader_ = ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
  signalTranscript.store(this, std::memory_order_relaxed);
}

TranscriptScreen::~TranscriptScreen() {
  Flush();
  const TranscriptScreen* self = this;
  signalTranscript.compare_exchange_strong(self, nullptr);
}

void TranscriptScreen::Hold(std::string_view bytes) {
  if (bytes.size() > kBufferBytes - held_) Flush();
  if (bytes.size() > kBufferBytes) {
    WriteOut(fd_, bytes);
    return;
  }
  if (held_ == 0) heldSinceMs_ = NowMs();
  std::copy(bytes.begin(), bytes.end(), buffer_.get() + held_);
  // The bytes are in place before the count says so, for the handler.
  std::atomic_signal_fence(std::memory_order_release);
  held_.store(held_ + bytes.size(), std::memory_order_relaxed);
}

void TranscriptScreen::Flush() {
  const size_t held = held_.load(std::memory_order_relaxed);
  if (held == 0) return;
  triedOutput_ = true;
  WriteOut(fd_, std::string_view(buffer_.get(), held));
  held_.store(0, std::memory_order_relaxed);
}

// One write of what is held (or one look at a pipe's reader) for each
// batch of removals: the lines of the removals before it have reached the
// output, or the output's failure is known, before the next one is made.
void TranscriptScreen::BeforeChange() {
  if (held_ != 0)
    Flush();  // a reader that has gone fails the write
  else
    CheckReader();
}

// The person at the keyboard can no longer see what is asked: the user's
// break, as for the screen itself; the transcript still takes its lines.
void TranscriptScreen::EchoOut(std::string_view bytes) {
  if (echoFd_ < 0 || WriteFully(echoFd_, bytes)) return;
  echoFd_ = -1;
  echoPending_.clear();
  RaiseBreak();
}

// The write end of a pipe polls as an error once no reader is left: one
// cheap call per batch of final lines finds it before the next removal.
void TranscriptScreen::CheckReader() {
  if (!watchReader_ || OutputGone()) return;
  pollfd state{fd_, POLLOUT, 0};
  if (::poll(&state, 1, 0) > 0 && (state.revents & (POLLERR | POLLHUP)) != 0) {
    LoseOutput();
  }
}

void TranscriptScreen::WritePendingFromSignal() const {
  const char* bytes = buffer_.get();
  size_t length = held_.load(std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_acquire);
  while (length > 0) {
    const ssize_t done = ::write(fd_, bytes, length);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    bytes += done;
    length -= static_cast<size_t>(done);
  }
}

void TranscriptScreen::Write(std::string_view bytes) {
  model_.Write(bytes);  // BEL is not shown
  if (!model_.HasFinalLines()) {
    if (held_ != 0 && NowMs() - heldSinceMs_ >= kFlushAfterMs) Flush();
    return;
  }
  lines_.clear();
  std::vector<std::string> echoed;  // only with an echo: a person is watching
  model_.DrainFinalLines([this, &echoed](std::string_view line) {
    AppendShownAsUtf8(lines_, cp_, line);
    lines_ += '\n';
    if (echoFd_ >= 0) echoed.emplace_back(line);
  });
  Hold(lines_);
  // The first lines (the banner) go out at once: an output that cannot be
  // written is found before the program changes anything.
  if (!triedOutput_ || NowMs() - heldSinceMs_ >= kFlushAfterMs) Flush();
  CheckReader();
  if (echoFd_ < 0) return;
  size_t first = 0;
  if (echoLineOpen_) {
    // The line shown at the last key read is complete now.
    EchoOut(std::string(kRedrawLine) + ShownAsUtf8(cp_, echoed[0]) + "\r\n");
    echoLineOpen_ = false;
    first = 1;
  }
  if (echoFd_ < 0) return;
  for (size_t i = first; i < echoed.size(); ++i) {
    echoPending_.push_back(std::move(echoed[i]));
    if (echoPending_.size() > kEchoLines) echoPending_.pop_front();
  }
}

void TranscriptScreen::BeforeKeyRead() {
  Flush();
  if (echoFd_ < 0) return;
  std::string out(echoLineOpen_ ? kRedrawLine : "");
  for (const std::string& line : echoPending_) {
    out += ShownAsUtf8(cp_, line);
    out += "\r\n";
  }
  echoPending_.clear();
  // The cursor's line up to the cursor, so the echo's cursor stands there.
  std::string current = model_.CurrentLine();
  if (current.size() < static_cast<size_t>(model_.Column() - 1)) {
    current.resize(static_cast<size_t>(model_.Column() - 1), ' ');
  }
  out += ShownAsUtf8(cp_, current);
  echoLineOpen_ = true;
  EchoOut(out);
}

void TranscriptScreen::Finish() {
  const std::string current = model_.CurrentLine();
  if (!current.empty()) Hold(ShownAsUtf8(cp_, current) + "\n");
  Flush();
  if (echoFd_ >= 0 && echoLineOpen_) {
    WriteFully(echoFd_, std::string(kRedrawLine) + ShownAsUtf8(cp_, current) + "\r\n");
    echoLineOpen_ = false;
  }
}

}  // namespace dos
