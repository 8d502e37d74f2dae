// The host's signals as the user's break, and the keyboard terminal's mode:
// taken from the terminal at start, handed back around child programs and
// restored at every end of the program, however it ends.
#pragma once

#include <signal.h>

namespace dos {

// SIGINT, SIGTERM and SIGHUP only raise the break flag; a read that waits
// for a key is interrupted (EINTR) so that the break takes effect there.
// SIGPIPE is caught and does nothing, so a write to a closed output fails
// with EPIPE, which the screen takes as the user's break (a caught signal,
// unlike an ignored one, is back at its default in a child program). A stop (Ctrl-Z) hands the
// terminal back in its normal mode; the continue takes it again.
// Safe to call more than once.
void InstallBreakSignals();

// Waits until fd has input, timeoutMs pass (-1: without end) or a break
// signal comes: 1, 0, or -1 with errno EINTR (also when the break came just
// before the wait, so that none is missed). -1 with another errno on error.
int WaitForInputOrBreak(int fd, int timeoutMs);

// While it lives, the calling thread holds off every signal that is sent to
// the process as a whole (all but the faults a thread causes itself); a
// thread started meanwhile keeps that mask. Such helper threads never take
// a break: it stays pending for the walk's thread, whose key wait lets it
// in, instead of being handled on a thread while that wait sleeps on.
class ProcessSignalsHeldOff {
 public:
  ProcessSignalsHeldOff();
  ~ProcessSignalsHeldOff();
  ProcessSignalsHeldOff(const ProcessSignalsHeldOff&) = delete;
  ProcessSignalsHeldOff& operator=(const ProcessSignalsHeldOff&) = delete;

 private:
  sigset_t previous_;
};

// Saves the mode of the terminal fd and sets the key mode: no echo, no line
// buffering, signals kept (Ctrl-C is SIGINT), CR not turned into LF and
// Ctrl-\ a plain key. Registers the restore for the program's exit (once).
// False when fd is not a terminal; nothing is changed then.
bool TakeTerminal(int fd);
// The saved mode back (around a child program, at the end).
void ReleaseTerminal();
// The key mode again after ReleaseTerminal.
void RetakeTerminal();
// Restores the saved mode; async-signal-safe, for the handlers of the fatal
// signals. Does nothing when no terminal was taken.
void RestoreTerminalFromSignal();

}  // namespace dos
