// The break signals and the keyboard terminal's mode. The saved mode lives
// in plain globals so that a signal handler can restore it.
#include "platform/linux/signals.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>

#include "platform/break_flag.h"

namespace dos {
namespace {

// The terminal that was taken (-1: none), its mode at start and the key
// mode derived from it. "wanted" says whether the key mode should be on
// now (it stays set across a stop, so that the continue takes it again).
// The handlers read the two flags; the modes are written before the
// terminal is published and not changed afterwards.
volatile sig_atomic_t terminalFd = -1;
volatile sig_atomic_t keyModeWanted = 0;
struct termios savedMode;
struct termios keyMode;
bool exitHookRegistered = false;

void ApplyMode(const struct termios& mode) {
  const int fd = terminalFd;
  if (fd >= 0) ::tcsetattr(fd, TCSANOW, &mode);
}

// Only the foreground may set the terminal's mode; from the background
// the attempt would stop the process again (SIGTTOU).
bool InForeground() {
  const int fd = terminalFd;
  return fd >= 0 && ::tcgetpgrp(fd) == ::getpgrp();
}

void OnBreakSignal(int) { RaiseBreak(); }

void OnBrokenPipe(int) {}

void OnContinue(int) {
  const int savedErrno = errno;
  if (keyModeWanted && InForeground()) ApplyMode(keyMode);
  errno = savedErrno;
}

void OnStop(int) {
  const int savedErrno = errno;
  if (keyModeWanted) ApplyMode(savedMode);
  // Stop for real with the default action, then come back here.
  struct sigaction deflt{};
  deflt.sa_handler = SIG_DFL;
  sigemptyset(&deflt.sa_mask);
  struct sigaction mine{};
  ::sigaction(SIGTSTP, &deflt, &mine);
  sigset_t stopOnly;
  sigemptyset(&stopOnly);
  sigaddset(&stopOnly, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stopOnly, nullptr);
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &mine, nullptr);
  if (keyModeWanted && InForeground()) ApplyMode(keyMode);
  errno = savedErrno;
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action{};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void RestoreAtExit() { ReleaseTerminal(); }

}  // namespace

void InstallBreakSignals() {
  // No SA_RESTART: a read that waits for a key ends with EINTR.
  Install(SIGINT, &OnBreakSignal, 0);
  Install(SIGTERM, &OnBreakSignal, 0);
  Install(SIGHUP, &OnBreakSignal, 0);
  Install(SIGPIPE, &OnBrokenPipe, SA_RESTART);
  Install(SIGTSTP, &OnStop, SA_RESTART);
  Install(SIGCONT, &OnContinue, SA_RESTART);
}

int WaitForInputOrBreak(int fd, int timeoutMs) {
  // The break signals are held off from the flag test until ppoll, which
  // lets them in atomically: a break in between still ends the wait.
  sigset_t breaks;
  sigset_t previous;
  sigemptyset(&breaks);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&breaks, signal);
  ::pthread_sigmask(SIG_BLOCK, &breaks, &previous);
  int result = -1;
  if (BreakRaised()) {
    errno = EINTR;
  } else {
    pollfd ready{fd, POLLIN, 0};
    struct timespec limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    result = ::ppoll(&ready, 1, timeoutMs < 0 ? nullptr : &limit, &previous);
  }
  const int savedErrno = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = savedErrno;
  return result;
}

ProcessSignalsHeldOff::ProcessSignalsHeldOff() {
  sigset_t held;
  sigfillset(&held);
  // A fault that the thread itself causes cannot wait: held off, it ends
  // the process at once, before the failure report could be written.
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
    sigdelset(&held, fault);
  }
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

ProcessSignalsHeldOff::~ProcessSignalsHeldOff() {
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool TakeTerminal(int fd) {
  struct termios mode;
  if (::tcgetattr(fd, &mode) != 0) return false;
  savedMode = mode;
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  mode.c_lflag |= ISIG;
  mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  mode.c_cc[VQUIT] = _POSIX_VDISABLE;
  keyMode = mode;
  // The modes are in place before a handler can see the terminal taken.
  std::atomic_signal_fence(std::memory_order_release);
  terminalFd = fd;
  if (!exitHookRegistered) {
    std::atexit(&RestoreAtExit);
    exitHookRegistered = true;
  }
  RetakeTerminal();
  return true;
}

void ReleaseTerminal() {
  if (!keyModeWanted) return;
  keyModeWanted = 0;
  ApplyMode(savedMode);
}

void RetakeTerminal() {
  if (terminalFd < 0) return;
  keyModeWanted = 1;
  ApplyMode(keyMode);
}

void RestoreTerminalFromSignal() {
  if (keyModeWanted) ApplyMode(savedMode);
}

}  // namespace dos
