// The Linux console: one screen backend and one keyboard backend joined,
// chosen at start by what standard output and standard input are.
#include "platform/linux/linux_console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/break_flag.h"
#include "platform/host_console.h"
#include "platform/linux/signals.h"

namespace dos {

HostConsole::HostConsole(std::unique_ptr<HostScreen> screen,
                         std::unique_ptr<HostKeyboard> keyboard,
                         KeyEpoch* keyReads)
    : screen_(std::move(screen)),
      keyboard_(std::move(keyboard)),
      keyReads_(keyReads) {}

// A break raised by the screen itself (its reader has gone) takes effect
// right after the write that found it.
void HostConsole::Write(std::string_view bytes) {
  CheckBreak();
  screen_->Write(bytes);
  CheckBreak();
}

void HostConsole::DeleteLine() {
  screen_->DeleteLine();
  CheckBreak();
}

void HostConsole::SetCursorColumn(int column) {
  screen_->SetColumn(column);
  CheckBreak();
}

uint8_t HostConsole::ReadKey() {
  CheckBreak();
  screen_->BeforeKeyRead();
  CheckBreak();
  if (keyReads_) keyReads_->Bump();
  const uint8_t key = keyboard_->ReadKey();
  if (keyReads_) keyReads_->Bump();
  return key;
}

void HostConsole::BeforeChange() {
  screen_->BeforeChange();
  CheckBreak();
}

void HostConsole::Suspend() {
  screen_->Flush();  // a child program writes after what is final
  CheckBreak();      // and is not started for a reader that has gone
  keyboard_->Suspend();
}

void HostConsole::Resume() {
  keyboard_->Resume();
  FollowTerminalColumn();
}

void HostConsole::Finish() {
  if (finished_) return;
  finished_ = true;
  screen_->Finish();
  keyboard_->Finish();
}

void HostConsole::FollowTerminalColumn() {
  if (!screen_->FollowsTerminal() || !keyboard_->IsTerminal()) return;
  const int column = keyboard_->AskCursorColumn(screen_->OutputFd());
  if (column > 0) screen_->TakeTerminalColumn(column);
}

namespace {

// /dev/null as the closed descriptor fd, open the other way round.
bool Occupy(int fd) {
  const int taken = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
  if (taken < 0 || taken == fd) return taken == fd;
  // Not so while the lower numbers are open; moved all the same.
  const bool moved = ::dup2(taken, fd) == fd;
  ::close(taken);
  return moved;
}

}  // namespace

bool OccupyClosedStandardDescriptors(std::string& error) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (!Occupy(fd)) {
      error = "standard descriptor " + std::to_string(fd) +
              " is closed and /dev/null cannot be opened: " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

std::unique_ptr<Console> CreateHostConsole(CodePage cp, KeyEpoch* keyReads) {
  InstallBreakSignals();
  const bool keysFromTerminal = ::isatty(STDIN_FILENO) == 1;
  const bool screenIsTerminal = ::isatty(STDOUT_FILENO) == 1;

  std::unique_ptr<HostKeyboard> keyboard;
  if (keysFromTerminal) {
    keyboard = std::make_unique<TerminalKeyboard>(STDIN_FILENO, cp);
  } else {
    keyboard = std::make_unique<ByteStreamKeyboard>(STDIN_FILENO);
  }
  std::unique_ptr<HostScreen> screen;
  if (screenIsTerminal) {
    screen = std::make_unique<TerminalScreen>(STDOUT_FILENO, cp);
  } else {
    // The person at the keyboard sees the questions on standard error, when
    // that is a terminal (a redirected one would mix them into a file).
    const bool echo = keysFromTerminal && ::isatty(STDERR_FILENO) == 1;
    screen = std::make_unique<TranscriptScreen>(STDOUT_FILENO, cp,
                                                echo ? STDERR_FILENO : -1);
  }
  auto console = std::make_unique<HostConsole>(std::move(screen), std::move(keyboard),
                                                keyReads);
  console->FollowTerminalColumn();
  return console;
}

}  // namespace dos
