// The scan of one drive: the disk copies of the protected lists, the walk
// with the found-item handler, and with /M on A: or B: one floppy after
// another with each disk's totals; then the found marks go back to the lists.
#include "scan/disk_scan.h"

#include <string>

#include "base/run_state.h"
#include "config/protected_list.h"
#include "messages/messages.h"
#include "output/console_helpers.h"
#include "scan/found_item.h"
#include "scan/totals.h"
#include "scan/tree_walker.h"
#include "settings/settings.h"
#include "settings/target_set.h"

namespace {

char DriveLetter() {
  const int index = runState.driveIndex;
  if (index >= 0 && index < targetSet.driveCount)
    return targetSet.drives[index];
  return runState.startDir.empty() ? '?' : runState.startDir[0];
}

ScanTotals Difference(const ScanTotals& now, const ScanTotals& before) {
  ScanTotals disk;
  disk.filesFound = now.filesFound - before.filesFound;
  disk.emptyDirsFound = now.emptyDirsFound - before.emptyDirsFound;
  disk.filesRemoved = now.filesRemoved - before.filesRemoved;
  disk.emptyDirsRemoved = now.emptyDirsRemoved - before.emptyDirsRemoved;
  disk.bytesFound = now.bytesFound - before.bytesFound;
  disk.bytesRemoved = now.bytesRemoved - before.bytesRemoved;
  return disk;
}

void MakeCopy(ProtectedList& copy, const ProtectedList& list, bool enabled) {
  FreeList(copy);
  copy = MakeDiskCopy(list, enabled, runState.startDir, settings.scanSubdirs);
}

}  // namespace

void ScanDisk() {
  const char letter = DriveLetter();
  ScanTotals snapshot = scanTotals;
  MakeCopy(DontScanCopy, DontScan, settings.useDontScanList);
  MakeCopy(DontRemoveFilesCopy, DontRemoveFiles, settings.useDontRemoveLists);
  MakeCopy(DontRemoveDirsCopy, DontRemoveDirs, settings.useDontRemoveLists);

  bool done;
  do {
    done = true;
    WalkTree(runState.startDir + "*.*", HandleFoundItem, settings.scanSubdirs,
             settings.deleteEmptyDirs);
    runState.listOnly = false;
    if (settings.multipleFloppies && (letter == 'A' || letter == 'B')) {
      const std::string title = std::string(msg::kOnDisk) + letter +
                                std::string(msg::kFoundColon) +
                                std::string(msg::kOnDiskTail);
      PrintTotals(title, Difference(scanTotals, snapshot));
      if (AskYesNo(msg::kScanAnotherDisk, true)) {
        WriteLineEnd();
        done = false;
        snapshot = scanTotals;
      }
    }
  } while (!done);

  MergeDiskCopy(DontScan, DontScanCopy);
  MergeDiskCopy(DontRemoveFiles, DontRemoveFilesCopy);
  MergeDiskCopy(DontRemoveDirs, DontRemoveDirsCopy);
}
