// The two keyboards of the Linux console: a terminal in key mode, whose
// bytes are decoded into DOS key bytes, and a byte stream (piped input),
// whose every byte is one key byte.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/break_flag.h"
#include "platform/linux/linux_console.h"
#include "platform/linux/signals.h"

namespace dos {

TerminalKeyboard::TerminalKeyboard(int fd, CodePage cp) : fd_(fd), decoder_(cp) {
  TakeTerminal(fd);
}

TerminalKeyboard::Input TerminalKeyboard::ReadInput(int timeoutMs) {
  const int polled = WaitForInputOrBreak(fd_, timeoutMs);
  if (polled < 0) return errno == EINTR ? Input::kInterrupted : Input::kEnd;
  if (polled == 0) return Input::kTimedOut;
  char bytes[256];
  const ssize_t got = ::read(fd_, bytes, sizeof bytes);
  if (got > 0) {
    decoder_.Feed(std::string_view(bytes, static_cast<size_t>(got)));
    return Input::kRead;
  }
  if (got < 0 && errno == EINTR) return Input::kInterrupted;
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Input::kRead;
  return Input::kEnd;  // hung up, or no longer readable
}

bool TerminalKeyboard::KeyPending() {
  if (!decoder_.HasKey() && !decoder_.Holding()) ReadInput(0);
  return decoder_.HasKey() || decoder_.Holding();
}

uint8_t TerminalKeyboard::ReadKey() {
  for (;;) {
    if (decoder_.HasKey()) return decoder_.TakeKey();
    const bool holding = decoder_.Holding();
    switch (ReadInput(holding ? KeyDecoder::kSequenceWaitMs : -1)) {
      case Input::kRead:
        break;
      case Input::kTimedOut:
        decoder_.Expire();
        break;
      case Input::kInterrupted:
        CheckBreak();
        break;
      case Input::kEnd:
        if (!holding) BreakNow();
        decoder_.Expire();
        break;
    }
  }
}

void TerminalKeyboard::DiscardKeys() {
  ::tcflush(fd_, TCIFLUSH);
  decoder_.Clear();
}

void TerminalKeyboard::Suspend() { ReleaseTerminal(); }

void TerminalKeyboard::Resume() { RetakeTerminal(); }

void TerminalKeyboard::Finish() { ReleaseTerminal(); }

// Keys typed while the answer comes stay keys. A break meanwhile is left
// raised: it takes effect at the next console output.
int TerminalKeyboard::AskCursorColumn(int outFd) {
  using Clock = std::chrono::steady_clock;
  WriteFully(outFd, "\x1b[6n");
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(kCursorReportWaitMs);
  std::string got;
  int column = 0;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd ready{fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    char bytes[64];
    const ssize_t count = ::read(fd_, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    got.append(bytes, static_cast<size_t>(count));
    if (TakeCursorReport(got, column)) break;
  }
  decoder_.Feed(got);
  return column;
}

bool ByteStreamKeyboard::KeyPending() {
  if (lookahead_ >= 0) return true;
  if (ended_) return false;
  pollfd ready{fd_, POLLIN, 0};
  if (::poll(&ready, 1, 0) <= 0) return false;
  uint8_t byte = 0;
  const ssize_t got = ::read(fd_, &byte, 1);
  if (got == 1) {
    lookahead_ = byte;
    return true;
  }
  if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
    ended_ = true;
  }
  return false;
}

// One byte at a time, so that nothing beyond the keys read is taken from
// an input that a child program may read too. Once the input has ended,
// every read gives the key that answers No (the pause takes it as any key),
// as rm -i takes the end of its input: nothing is removed that was to be
// asked about.
uint8_t ByteStreamKeyboard::ReadKey() {
  if (lookahead_ >= 0) {
    const uint8_t byte = static_cast<uint8_t>(lookahead_);
    lookahead_ = -1;
    return byte;
  }
  while (!ended_) {
    if (WaitForInputOrBreak(fd_, -1) < 0) {
      if (errno == EINTR) {
        CheckBreak();
        continue;
      }
      ended_ = true;  // the input cannot be read
      break;
    }
    uint8_t byte = 0;
    const ssize_t got = ::read(fd_, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) {
      CheckBreak();
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    ended_ = true;
  }
  endRead_ = true;
  return kEndOfInputKey;
}

}  // namespace dos
