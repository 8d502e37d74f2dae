// The in-memory platform fixture.
#include "support/test_platform.h"

#include "platform/break_flag.h"
#include "platform/instances.h"
#include "run/exit_handler.h"
#include "run/run_state.h"

void PlatformTest::SetUp() {
  dos::InstallPlatform(&disk, &console);
  dos::TheHeap().Reset(dos::HeapBudget::kDefault);
  dos::ClearBreak();
  dos::SetBreakHandler(&OnUserBreak);
  ResetProgramState();
}

void PlatformTest::TearDown() {
  ResetProgramState();
  dos::InstallPlatform(nullptr, nullptr);
}

int PlatformTest::RunToEnd(const std::function<void()>& body) {
  try {
    body();
  } catch (const dos::ProgramTerminated& end) {
    return end.exitCode;
  }
  return -1;
}
