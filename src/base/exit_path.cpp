// The registered exit path and the free functions that go through it.
#include "base/exit_path.h"

#include <cstdlib>

namespace {
ExitPath* registered = nullptr;

ExitPath& Registered() {
  if (!registered) std::abort();  // no run to end
  return *registered;
}
}  // namespace

void RegisterExitPath(ExitPath* path) { registered = path; }

void EndProgram(int exitCode) {
  Registered().End(exitCode);
  std::abort();  // End does not return
}

void EndWithFailure(int number, unsigned segment, unsigned offset) {
  Registered().Fail(number, segment, offset);
  std::abort();  // Fail does not return
}

void FatalError(std::string_view message) {
  Registered().Fatal(message);
  std::abort();  // Fatal does not return
}

void OnUserBreak() { Registered().UserBreak(); }
