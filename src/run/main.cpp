// The entry point of both editions.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/exit_path.h"
#include "messages/messages.h"
#include "platform/host.h"
#include "run/exit_handler.h"
#include "run/run_failures.h"
#include "run/run_sequence.h"
#include "scan/run.h"

int main(int argc, char** argv) {
  const std::string versionLine = std::string(msg::kGnuName) + " " VELMOR_VERSION "\n";
  if (dos::AnswerGnuOption(argc, argv, msg::kCodePage, msg::kGnuHelp, versionLine)) {
    return 0;
  }
  int undone = 0;
  if (dos::AnswerUndo(argc, argv, undone)) return undone;
  std::string error;
  dos::HostServices host;
  dos::TestHost test;
#ifdef VELMOR_TEST_BUILD
  // The end-to-end tests' build alone: a fixture tree stands for the
  // host's root, so that its installed system is tried, never the real one.
  if (const char* root = std::getenv("VELMOR_TEST_HOSTROOT")) test.hostRoot = root;
#endif
  if (!dos::StartHost(argc, argv, msg::kCodePage, host, error, test)) {
    std::fprintf(stderr, "velmor: %s\n", error.c_str());
    return kExitRefusedByHost;
  }
  dos::JournalEvent start;
  start.type = dos::JournalEvent::Type::kStart;
  start.version = VELMOR_VERSION;
  host.dos->Journal(start);
  Run run(*host.dos, *host.console, *host.heap);
  ProgramExit exitPath(run);
  RegisterExitPath(&exitPath);
  InstallFailureReports();
  try {
    RunProgram(run);
  } catch (...) {
    EndWithException(std::current_exception());
  }
}
