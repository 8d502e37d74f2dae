// The backends of the Linux console on plain file descriptors, so that
// tests can drive them through pipes and pseudo-terminals: two screens
// (terminal, transcript), two keyboards (terminal, byte stream) and the
// console that joins one of each.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/console.h"
#include "platform/key_epoch.h"
#include "platform/key_decoder.h"
#include "platform/screen_model.h"

namespace dos {

// Writes all bytes, retrying short writes. False, with errno, when a write
// failed (EPIPE: the reader has gone; EBADF: closed; ENOSPC: full, ...):
// the rest is dropped. The rest of a write that a user break interrupts is
// dropped too.
bool WriteFully(int fd, std::string_view bytes);

// A standard descriptor (0, 1 or 2) that the program was started without
// is taken by /dev/null opened the other way round (0 for writing, 1 and 2
// for reading), so that every read or write on it fails as on a closed one
// (the screen takes that as the user's break, before any change) and no
// file that the program opens later can take its number and receive the
// screen's lines. False, with error, when /dev/null cannot be opened.
bool OccupyClosedStandardDescriptors(std::string& error);

// Writes out what the transcript screen holds back, from the handler of a
// fatal signal (async-signal-safe), so that the lines before a run-time
// failure stay in the transcript, ahead of its report.
void WritePendingTranscriptFromSignal();

class HostScreen {
 public:
  virtual ~HostScreen() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void DeleteLine() = 0;
  virtual int Column() const = 0;
  virtual void SetColumn(int column) = 0;
  // Before a key read: everything final is out.
  virtual void BeforeKeyRead() {}
  // Everything final is out (before a child program writes to the output).
  virtual void Flush() {}
  // Everything final is out, and the output is known to take it, before a
  // change to a disk.
  virtual void BeforeChange() {}
  // The end of the program: the last lines are out. Called once.
  virtual void Finish() {}
  // A terminal screen follows the terminal's own cursor column (asked at
  // start and after a child program); a transcript has none to follow.
  virtual bool FollowsTerminal() const { return false; }
  virtual void TakeTerminalColumn(int) {}
  virtual int OutputFd() const = 0;

 protected:
  // Writes to the screen's output. An output that cannot be written (its
  // reader has gone, it is closed, full or failing) is the user's break:
  // the first failed write raises it, for the console to let it take effect
  // at once, and nothing more is written there.
  void WriteOut(int fd, std::string_view bytes);
  bool OutputGone() const { return outputGone_; }
  void LoseOutput();

 private:
  bool outputGone_ = false;
};

// Bytes and their UTF-8 forms go straight to the terminal; the screen
// model's cursor is kept and the terminal is made to follow it.
class TerminalScreen : public HostScreen {
 public:
  TerminalScreen(int fd, CodePage cp) : fd_(fd), cp_(cp) {}
  void Write(std::string_view bytes) override;
  void DeleteLine() override;
  int Column() const override { return model_.Column(); }
  void SetColumn(int column) override;
  bool FollowsTerminal() const override { return true; }
  void TakeTerminalColumn(int column) override { model_.SetColumn(column); }
  int OutputFd() const override { return fd_; }

 private:
  int fd_;
  CodePage cp_;
  ScreenModel model_;
};

// The screen as it would look, one final line at a time, each ended by LF.
// With an echo fd (a person at a terminal keyboard while the transcript
// goes elsewhere), each key read also shows there the lines that became
// final since the last one and the cursor's line; an echo that cannot be
// written is the user's break.
//
// Final lines are held back in a buffer and written in blocks, not with one
// write() each: the first lines go out at once (so that an output that
// cannot be written stops the run before it changes anything), then the
// buffer goes out when it is full, before each key read, before a child
// program (Flush), at Finish, from the handler of a fatal signal, and at
// the first write once kFlushAfterMs have passed since the oldest line in
// it, so that a file or pipe being watched still fills as the run goes on.
class TranscriptScreen : public HostScreen {
 public:
  // The screen shown to the person at the keyboard: as many final lines as
  // a 25-line screen shows above the cursor's line.
  static constexpr size_t kEchoLines = 24;
  static constexpr size_t kBufferBytes = 64 * 1024;
  static constexpr int64_t kFlushAfterMs = 100;

  TranscriptScreen(int fd, CodePage cp, int echoFd = -1);
  ~TranscriptScreen() override;
  TranscriptScreen(const TranscriptScreen&) = delete;
  TranscriptScreen& operator=(const TranscriptScreen&) = delete;
  void Write(std::string_view bytes) override;
  void DeleteLine() override { model_.DeleteLine(); }
  int Column() const override { return model_.Column(); }
  void SetColumn(int column) override { model_.SetColumn(column); }
  void BeforeKeyRead() override;
  void Flush() override;
  void BeforeChange() override;
  void Finish() override;
  int OutputFd() const override { return fd_; }
  // For the fatal-signal handler: writes the buffer with raw writes only.
  void WritePendingFromSignal() const;

 private:
  void Hold(std::string_view bytes);
  // A pipe or socket output whose reader has gone is found at the line that
  // finds it, not only at the next write of the buffer.
  void CheckReader();
  void EchoOut(std::string_view bytes);
  int fd_;
  bool watchReader_ = false;  // the output is a pipe or a socket
  bool triedOutput_ = false;  // the held lines have been written once
  int echoFd_;
  CodePage cp_;
  ScreenModel model_;
  std::deque<std::string> echoPending_;
  bool echoLineOpen_ = false;  // the cursor's line shown without a line end
  std::unique_ptr<char[]> buffer_;
  std::atomic<size_t> held_{0};  // bytes of buffer_ not yet written
  int64_t heldSinceMs_ = 0;      // when the oldest of them was held
  std::string lines_;            // the lines of one Write, as shown
};

class HostKeyboard {
 public:
  virtual ~HostKeyboard() = default;
  virtual bool KeyPending() = 0;
  virtual uint8_t ReadKey() = 0;
  virtual void DiscardKeys() = 0;
  virtual bool InputEnded() const { return false; }
  virtual void Suspend() {}
  virtual void Resume() {}
  virtual void Finish() {}
  // The terminal's cursor column, asked through outFd (ESC [ 6 n); 0 when
  // there is no answer in time or no terminal to ask.
  virtual int AskCursorColumn(int /*outFd*/) { return 0; }
  virtual bool IsTerminal() const { return false; }
};

// Keys from a terminal in key mode, decoded into DOS key bytes.
class TerminalKeyboard : public HostKeyboard {
 public:
  static constexpr int kCursorReportWaitMs = 200;

  // Takes the terminal fd into key mode.
  TerminalKeyboard(int fd, CodePage cp);
  bool KeyPending() override;
  uint8_t ReadKey() override;
  void DiscardKeys() override;
  void Suspend() override;
  void Resume() override;
  void Finish() override;
  int AskCursorColumn(int outFd) override;
  bool IsTerminal() const override { return true; }

 private:
  enum class Input { kRead, kTimedOut, kInterrupted, kEnd };
  // Reads what the terminal has into the decoder, waiting up to timeoutMs
  // (-1: without end). kEnd: the terminal is gone or cannot be read.
  Input ReadInput(int timeoutMs);
  int fd_;
  KeyDecoder decoder_;
};

// Each byte of the input is one key byte. After the end of the input every
// key read gives kEndOfInputKey: "N", which both editions take as No and a
// pause as any key.
class ByteStreamKeyboard : public HostKeyboard {
 public:
  static constexpr uint8_t kEndOfInputKey = 'N';

  explicit ByteStreamKeyboard(int fd) : fd_(fd) {}
  bool KeyPending() override;
  uint8_t ReadKey() override;
  void DiscardKeys() override {}  // typed ahead on purpose
  bool InputEnded() const override { return endRead_; }

 private:
  int fd_;
  int lookahead_ = -1;  // a byte that KeyPending has read already
  bool ended_ = false;  // the input has ended or cannot be read
  bool endRead_ = false;  // a read has given kEndOfInputKey
};

class HostConsole : public Console {
 public:
  HostConsole(std::unique_ptr<HostScreen> screen,
              std::unique_ptr<HostKeyboard> keyboard,
              KeyEpoch* keyReads = nullptr);
  void Write(std::string_view bytes) override;
  void DeleteLine() override;
  int CursorColumn() override { return screen_->Column(); }
  void SetCursorColumn(int column) override;
  // The screens write by themselves: the transcript what is final before
  // each key read and before a child program (Suspend), not at each status
  // line.
  void Flush() override {}
  void BeforeChange() override;
  bool KeyPending() override { return keyboard_->KeyPending(); }
  uint8_t ReadKey() override;
  void DiscardKeys() override { keyboard_->DiscardKeys(); }
  bool InputEnded() const override { return keyboard_->InputEnded(); }
  void Suspend() override;
  void Resume() override;
  void Finish() override;
  // A terminal screen with a terminal keyboard takes the column of the
  // terminal's cursor (at start, and after a child program wrote to it).
  void FollowTerminalColumn();

 private:
  std::unique_ptr<HostScreen> screen_;
  std::unique_ptr<HostKeyboard> keyboard_;
  KeyEpoch* keyReads_;
  bool finished_ = false;
};

}  // namespace dos
