// The complementary check of a file against the other files of its name.
#pragma once

struct Run;

#include <string>
#include <string_view>

#include "platform/dos.h"

struct ComplementaryResult {
  bool warning = false;
  std::string warnText;  // at most 80
  int listedLines = 0;
};

ComplementaryResult CheckComplementary(Run& run, std::string_view directory,
                                       const dos::DirEntry& entry,
                                       std::string_view name);
