// The state of the run that the scan, the configuration and the exit
// handler share: the startup folder, the scope text, the drive in progress.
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
  int driveIndex = -1;          // in TargetSet.drives; -1 before the first
  std::string startDir;         // max 79, always ending in "\"
  std::string batchPath;        // max 79; empty when VELMOR.BAT was not found
  // Set when the drive of the walk turned out write-protected: the rest of
  // that walk only lists what it finds, as /S does. Cleared after the walk.
  bool listOnly = false;
};
