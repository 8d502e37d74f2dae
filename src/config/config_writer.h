// The writer of VELMOR.CFG.
#pragma once

#include <string>
#include <string_view>

#include "config/config_format.h"
#include "config/config_state.h"
#include "config/protected_list.h"
#include "output/line_list.h"

// The new VELMOR.CFG while it is written: its waiting lines (a flush, on a
// heap shortage and at the end, moves them into the replacement, never into
// the old file), its path, its extension and what has gone in so far.
struct NewConfig {
  LineList lines;
  std::string path;
  const std::string_view extension = kConfigExtension;
  bool anyLine = false;
  std::string lastLine;
  bool failed = false;  // a write failed: the replacement is abandoned

  // Drops the waiting lines and forgets what went in.
  void Clear();
};

extern NewConfig newConfig;

void WriteListSection(ConfigState& config, ProtectedList& list, std::string_view header);
void RewriteConfig(ConfigState& config, ProtectedLists& lists);
