// The in-memory platform fixture.
#include "support/test_platform.h"

#include "platform/break_flag.h"
#include "platform/instances.h"
#include "run/exit_handler.h"
#include "run/integrity_sum.h"
#include "run/run_state.h"

void PlatformTest::SetUp() {
  dos::InstallPlatform(&disk, &console);
  disk.SetExecutableImage(IntactImage());
  dos::TheHeap().Reset(dos::HeapBudget::kDefault);
  dos::ClearBreak();
  dos::SetBreakHandler(&OnUserBreak);
  ResetProgramState();
}

void PlatformTest::TearDown() {
  ResetProgramState();
  dos::InstallPlatform(nullptr, nullptr);
}

std::string PlatformTest::IntactImage() {
  std::string image = "program bytes " + StampMarker() + std::string(kStampDigits, '0');
  size_t pos;
  FindStampDigits(image, pos);
  image.replace(pos, kStampDigits, SumDigits(ImageSum(image, pos)));
  return image;
}

int PlatformTest::RunToEnd(const std::function<void()>& body) {
  try {
    body();
  } catch (const dos::ProgramTerminated& end) {
    return end.exitCode;
  }
  return -1;
}
