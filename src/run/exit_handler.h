// Every end of the program passes through here.
#pragma once

#include "base/exit_path.h"

struct Run;

// The exit path of one run: its exit handler, then the host's end of the
// process. main registers it (RegisterExitPath) for the run it makes.
class ProgramExit final : public ExitPath {
 public:
  explicit ProgramExit(Run& run) : run_(run) {}
  [[noreturn]] void End(int exitCode) override;
  [[noreturn]] void Fail(int number, unsigned segment,
                         unsigned offset) override;
  // The console clears the break flag before it calls here.
  [[noreturn]] void UserBreak() override;
  [[noreturn]] void Fatal(std::string_view message) override;

 private:
  Run& run_;
};

// Closes the configuration file, shows a pending failure or the break, frees
// the lists and prints the totals of the run; once per run.
void ExitHandler(Run& run, int exitCode);
