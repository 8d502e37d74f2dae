// The stamp of the running program and its check.
#include "run/integrity.h"

#include <string>

#include "run/integrity_sum.h"
#include "scan/run.h"

// The build's stamping tool replaces the digits after link.
extern "C" {
__attribute__((used)) volatile const char velmorSelfCheckStamp[] =
    "VELMOR-SELF-CHECK:0000000000000000";
}

bool SelfIntegrityIntact(Run& run) {
  (void)velmorSelfCheckStamp[0];
  std::string image;
  if (run.dos.ReadExecutableImage(image) != dos::kOk) return false;
  return ImageIntact(image);
}
