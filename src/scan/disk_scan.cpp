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
#include "scan/run.h"
#include "scan/totals.h"
#include "scan/tree_walker.h"
#include "settings/settings.h"
#include "settings/target_set.h"

namespace {

// An index outside the drive list falls back to the first letter of the start directory. The '?'
// for an empty one matches neither A nor B, so the floppy loop in ScanDisk stays off.
char DriveLetter(Run& run) {
  const int index = run.runState.driveIndex;
  if (index >= 0 && index < run.targetSet.driveCount)
    return run.targetSet.drives[index];
  return run.runState.startDir.empty() ? '?' : run.runState.startDir[0];
}

// The run's totals go on counting across disks, so one disk's share is the growth since the
// snapshot: 12 files now and 9 before give 3.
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

void MakeCopy(Run& run, ProtectedList& copy, const ProtectedList& list,
              bool enabled) {
  // ScanDisk runs once per drive, so the copy may still hold entries of the previous drive; they
  // are freed before the new copy takes their place.
  FreeList(copy);
  copy = MakeDiskCopy(list, enabled, run.runState.startDir,
                      run.settings.scanSubdirs);
}

}  // namespace

void ScanDisk(Run& run) {
  const char letter = DriveLetter(run);
  // Taken before the first walk, so that the first floppy's totals leave out the drives scanned
  // earlier.
  ScanTotals snapshot = run.scanTotals;
  MakeCopy(run, run.lists.DontScanCopy, run.lists.DontScan,
           run.settings.useDontScanList);
  MakeCopy(run, run.lists.DontRemoveFilesCopy, run.lists.DontRemoveFiles,
           run.settings.useDontRemoveLists);
  MakeCopy(run, run.lists.DontRemoveDirsCopy, run.lists.DontRemoveDirs,
           run.settings.useDontRemoveLists);

  bool done;
  do {
    done = true;
    WalkTree(
        run, run.runState.startDir + "*.*",
        [&run](const std::string& directory, const dos::DirEntry& entry,
               bool isDirectory) {
          return HandleFoundItem(run, directory, entry, isDirectory);
        },
        run.settings.scanSubdirs, run.settings.deleteEmptyDirs);
    // Cleared after each walk, so that list-only mode does not carry over to the next floppy or
    // drive.
    run.runState.listOnly = false;
    if (run.settings.multipleFloppies && (letter == 'A' || letter == 'B')) {
      const std::string title = std::string(msg::kOnDisk) + letter +
                                std::string(msg::kFoundColon) +
                                std::string(msg::kOnDiskTail);
      PrintTotals(run, title, Difference(run.scanTotals, snapshot));
      // A yes repeats the walk from the same start directory with the same list copies. Moving the
      // snapshot forward makes the next title count only the new disk, while run.scanTotals keeps
      // the sum for the exit handler.
      if (AskYesNo(run.console, msg::kScanAnotherDisk, true)) {
        WriteLineEnd(run.console);
        done = false;
        snapshot = run.scanTotals;
      }
    }
  } while (!done);

  // Merged once, after the last floppy, so that the marks of all disks are in the copies by then.
  // This has to happen before the next drive, whose MakeCopy calls free these copies, and before
  // EndOfRunReview, which is given the main lists.
  MergeDiskCopy(run.lists.DontScan, run.lists.DontScanCopy, run.settings,
                run.targetSet);
  MergeDiskCopy(run.lists.DontRemoveFiles, run.lists.DontRemoveFilesCopy,
                run.settings, run.targetSet);
  MergeDiskCopy(run.lists.DontRemoveDirs, run.lists.DontRemoveDirsCopy,
                run.settings, run.targetSet);
}
