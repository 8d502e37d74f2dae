// The program-wide run state of the run sequence.
#pragma once

#include <cstdint>
#include <string>

struct RunState {
  std::string startupDir;       // max 79: C:\WORK, or C:\ at a root
  std::string startupDirSlash;  // max 255: startupDir ending in "\"
  std::string exePath;          // max 79
  std::string scopeText;        // max 255
  bool pendingWarning = false;
  bool scanStarted = false;
  uint16_t driveIndex = 0;      // 1-based position in TargetSet.drives
  std::string startDir;         // max 79, always ending in "\"
  std::string batchPath;        // max 79; empty when VELMOR.BAT was not found
};

extern RunState runState;

// Puts every program-wide instance back into its state at program start
// (run state, settings, targets, lists, line buffers, totals, display flags),
// freeing what they hold. Used by the run sequence and by tests.
void ResetProgramState();
