// Preloaded into Wine for the end-to-end tests: SIGTERM and SIGHUP, which
// Wine lets end a Windows program at once past every handler (Windows has
// no such signals), are handed on as SIGINT, which Wine gives the program
// as Ctrl-C, the break that Windows has. So the tests that end a run with
// any of the three signals test the Windows program's break.
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

void ToInterrupt(int) { ::kill(::getpid(), SIGINT); }

__attribute__((constructor)) void HandOnTerminationAsInterrupt() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = ToInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

}  // namespace
