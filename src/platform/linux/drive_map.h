// The host settings of the drive map: VELMOR_DRIVES (which host directory
// each drive letter holds, which drives are read-only and which stay on the
// file system of their root) and VELMOR_HEAP
// (the heap budget), parsed and checked; and the drive table that the Linux
// Dos keeps: each drive's root, its current directory in DOS form, and the
// current drive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_settings.h"

namespace dos {

// One entry of VELMOR_DRIVES, "X=HOSTDIR" followed by ",ro", ",xdev",
// both or neither.
struct DriveMapping {
  char letter = 0;
  std::string root;  // absolute; trailing "/" removed (but "/" itself kept)
  bool readOnly = false;
  bool stayOnRootFs = false;  // ",xdev": no directory of another file system
};

// The drive map when VELMOR_DRIVES is not set: C: is the directory the run
// started in (startDir, absolute), so a run with no map cleans the tree it
// was started in and nothing above it. False, with a one-line error, when
// the start directory is not known.
bool DefaultDriveMap(const std::string& startDir, std::vector<DriveMapping>& drives,
                     std::string& error);

// Parses a VELMOR_DRIVES value. False, with error naming the variable and
// the fault (one line), for a letter outside A to Z, a directory that is not
// absolute, a repeated letter or a map without drives. Only a trailing ",ro"
// or ",xdev" (in either order, each at most once) is an option; any other
// comma belongs to the directory.
bool ParseDriveMap(std::string_view value, std::vector<DriveMapping>& drives,
                   std::string& error);

// Is every mapped directory there: false, with a one-line error naming
// VELMOR_DRIVES and the drive, for one that does not exist or is not a
// directory. Drives A: and B: stand for removable media and may be not
// ready: theirs are not looked at.
bool CheckDriveRoots(const std::vector<DriveMapping>& drives, std::string& error);

// The threads to use when VELMOR_THREADS is not set: the CPUs the process
// may run on, at most 16.
unsigned DefaultThreadCount();

// The index of the root that is the longest leading part of hostPath,
// component by component ("/srv/data" leads "/srv/data/x", not
// "/srv/database"); the first such root on a tie; -1 when none is. rest
// receives the components of hostPath after that root. Both are absolute
// host paths.
int LongestRootOf(const std::vector<std::string>& roots,
                  std::string_view hostPath, std::vector<std::string>& rest);

// Is a DOS directory path ("C:\" or "C:\WORK") within the 67 characters
// that DOS allows a directory, counted with its trailing "\"?
bool WithinDirLimit(std::string_view dosDir);

// The drives of the map as the Linux Dos keeps them.
struct Drive {
  char letter = 0;
  std::string root;           // the configured host directory, opened by it
  std::string canonicalRoot;  // the same with links resolved, for matching
  bool readOnly = false;
  bool stayOnRootFs = false;  // its directories on other file systems are shut
  uint64_t rootDev = 0;       // the device of the root when it was last opened
  std::string currentDir;     // "C:\" or "C:\WORK"
  // In the drive map: false for the drive that holds the program's home
  // alone, which the drive-map call does not give, so that no scan of all
  // drives or of a named letter reaches the program's own files.
  bool listed = true;
};

class DriveTable {
 public:
  DriveTable() = default;
  // Every drive's current directory is its root; the current drive is the
  // first of the map until SetCurrent. Roots are resolved (realpath) for
  // matching host paths; a root that does not exist keeps its own form.
  explicit DriveTable(const std::vector<DriveMapping>& mappings);

  // Maps root (absolute, links resolved) as an unlisted drive of the last
  // letter from Z: down that no drive has; 0 when all 26 are taken.
  char AddUnlisted(const std::string& root);

  // The drive of a letter (A to Z, a to z, or 1 to 26), or null.
  Drive* Find(char letter);
  const Drive* Find(char letter) const;
  const std::vector<Drive>& All() const { return drives_; }

  // The drive holding a resolved absolute host path, with the components of
  // the path below its root; null when no drive holds it.
  Drive* DriveOf(std::string_view hostPath, std::vector<std::string>& rest);

  char Current() const { return current_; }
  void SetCurrent(char letter) { current_ = letter; }
  // The current directory of a drive (0 for the current drive), "X:\" for a
  // letter that is not mapped.
  std::string CurrentDirOf(char letter) const;

 private:
  std::vector<Drive> drives_;
  char current_ = 0;
};

}  // namespace dos
