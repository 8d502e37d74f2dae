// The in-memory platform fixture.
#include "support/test_platform.h"

#include <utility>

#include "platform/break_flag.h"
#include "run/exit_handler.h"
#include "run/integrity_sum.h"

// Each test gets a stamped program image, a reset heap budget, a cleared break flag and a new run
// with its exit path registered. The exit path is bound to one run, so replacing or ending a run
// follows a fixed order: unregister, destroy the exit path, destroy the run. The new exit path is
// registered last.
void PlatformTest::SetUp() {
  disk.SetExecutableImage(IntactImage());
  heap.Reset(dos::HeapBudget::kDefault);
  dos::ClearBreak();
  dos::SetBreakHandler(&OnUserBreak);
  NewRun();
}

void PlatformTest::NewRun() {
  if (runObject)
    NewRun(runObject->dos, runObject->console);
  else
    NewRun(disk, console);
}

void PlatformTest::NewRun(dos::Dos& dos, dos::Console& console) {
  RegisterExitPath(nullptr);
  exitPath.reset();
  runObject.reset();
  runObject = std::make_unique<::Run>(dos, console, heap);
  exitPath = std::make_unique<ProgramExit>(*runObject);
  RegisterExitPath(exitPath.get());
}

// Needs an existing run, whose state is copied, moved or swapped into the new one before the old
// is destroyed. The exit path is rebuilt because it was bound to the old run.
void PlatformTest::UsePlatform(dos::Dos& dos, dos::Console& console) {
  auto next = std::make_unique<::Run>(dos, console, heap);
  next->runState = runObject->runState;
  next->settings = runObject->settings;
  next->targetSet = runObject->targetSet;
  next->scanTotals = runObject->scanTotals;
  next->separatorPending = runObject->separatorPending;
  next->exitState = runObject->exitState;
  next->config = std::move(runObject->config);
  ProtectedLists& lists = runObject->lists;
  for (auto member :
       {&ProtectedLists::DontScan, &ProtectedLists::DontRemoveFiles,
        &ProtectedLists::DontRemoveDirs, &ProtectedLists::DontScanCopy,
        &ProtectedLists::DontRemoveFilesCopy,
        &ProtectedLists::DontRemoveDirsCopy})
    std::swap(next->lists.*member, lists.*member);
  next->LinkParts();
  RegisterExitPath(nullptr);
  exitPath.reset();
  runObject = std::move(next);
  exitPath = std::make_unique<ProgramExit>(*runObject);
  RegisterExitPath(exitPath.get());
}

void PlatformTest::TearDown() {
  RegisterExitPath(nullptr);
  exitPath.reset();
  runObject.reset();
}

std::string PlatformTest::IntactImage() {
  // The zeros hold the place of the digits, so the marker can be found and the sum written over
  // them.
  std::string image = "program bytes " + StampMarker() + std::string(kStampDigits, '0');
  size_t pos;
  FindStampDigits(image, pos);
  image.replace(pos, kStampDigits, SumDigits(ImageSum(image, pos)));
  return image;
}

// Other exceptions pass through to the caller.
int PlatformTest::RunToEnd(const std::function<void()>& body) {
  try {
    body();
  } catch (const dos::ProgramTerminated& end) {
    return end.exitCode;
  }
  return -1;
}
