// The run sequence: preparation, the announcement and the warnings before a
// run, the confirmation, the report, the drive loop and the end of the run.
#include "run/run_sequence.h"

#include <string>

#include "base/text_limits.h"
#include "config/config_reader.h"
#include "config/config_writer.h"
#include "config/list_review.h"
#include "config/protected_list.h"
#include "messages/messages.h"
#include "output/console_helpers.h"
#include "output/line_list.h"
#include "platform/break_flag.h"
#include "platform/dos_path.h"
#include "run/exit_handler.h"
#include "run/integrity.h"
#include "scan/disk_scan.h"
#include "scan/found_item.h"
#include "scan/run.h"
#include "scan/totals.h"
#include "settings/parser.h"
#include "settings/settings.h"
#include "settings/target_match.h"
#include "settings/target_set.h"

namespace {

// An empty path becomes a lone backslash; a path that already ends in one is unchanged.
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

// The start: the break handler, the banner, the startup directory, the
// executable, the self-check and the configuration.
void PrepareRun(Run& run) {
  dos::SetBreakHandler(&OnUserBreak);
  if (run.console.CursorColumn() != 1) WriteLineEnd(run.console);
  StatusLine(run.console, msg::kBanner, true);
  run.config.parmsText = std::string(DefaultParms);
  run.runState.startupDir = Cut(run.dos.GetCurrentDirectory(0), kMaxPath);
  // StartupDirInDontScan looks up this form with the slash, while RemoveEmptyDir compares with the
  // plain one, so both are kept.
  run.runState.startupDirSlash =
      Cut(WithSlash(run.runState.startupDir), kMaxText);
  run.runState.exePath = Cut(run.dos.ExecutablePath(), kMaxPath);
  if (!SelfIntegrityIntact(run)) {
    StatusLine(run.console, msg::kIntegrityWarning, true);
    // The run goes on, but the pending warning makes WarnAndConfirm ask before the scan, even when
    // no other warning arises.
    run.runState.pendingWarning = true;
  }
  ReadConfig(run.dos, run.console, run.config, run.lists, run.settings,
             run.targetSet, run.runState);
}

// The drive list and the scope line. Drives that were named and all turned
// out absent leave nothing to search: the current drive is scanned only
// when no drive was named (or /O asks for its current directory).
void AnnounceScope(Run& run) {
  if (run.targetSet.driveCount == 0 && run.targetSet.drivesNamed &&
      !run.settings.currentDirOnly)
    FatalError(msg::kNothingToSearch);
  // With /O any named drives are replaced by one, that of the startup directory: C for C:\WORK. An
  // empty startup directory has no letter to take, so DOS is asked for the current drive.
  if (run.targetSet.driveCount == 0 || run.settings.currentDirOnly) {
    run.targetSet.driveCount = 1;
    run.targetSet.drives[0] = run.runState.startupDir.empty()
                                  ? run.dos.CurrentDrive()
                                  : run.runState.startupDir[0];
  }
  if (run.settings.currentDirOnly) {
    run.runState.scopeText = std::string(msg::kInCurrentDirectory);
  } else {
    run.runState.scopeText = std::string(msg::kOn);
    for (int i = 0; i < run.targetSet.driveCount; ++i)
      run.runState.scopeText +=
          std::string(" ") + run.targetSet.drives[i] + ":";
  }
  run.runState.scopeText = Cut(run.runState.scopeText, kMaxText);
  StatusLine(run.console,
             std::string(msg::kWillBeScan) + run.runState.scopeText + "\n",
             true);
}

bool StartupDirInDontScan(Run& run) {
  return run.settings.currentDirOnly && run.settings.useDontScanList &&
         IsListed(run.lists.DontScan, run.runState.startupDirSlash, "");
}

// VELMOR.BAT for /E, searched in the current directory and on PATH.
void FindBatchFile(Run& run) {
  if (!run.settings.runBatch) return;
  std::string found =
      dos::FileSearch(run.dos, "VELMOR.BAT", run.dos.GetEnv("PATH"));
  if (found.empty()) {
    run.settings.runBatch = 0;
    WriteText(run.console, msg::kBatchNotFound);
    WriteLineEnd(run.console);
    run.runState.pendingWarning = true;
  }
  run.runState.batchPath = Cut(found, kMaxPath);
  // Set even when no batch file was found: with runBatch cleared, the run then lists what it finds
  // and removes nothing.
  run.settings.scanOnly = 1;
}

// The first mask accepts every extension and is not guarded by /!.
bool AllFilesTargeted(Run& run) {
  // The count is tested first because masks[0] is read further on. Runs that ask about each item
  // or only list are left out, since nothing would go unasked.
  return run.targetSet.maskCount > 0 && MaskAccepts(run.targetSet, ".???", 0) &&
         !run.targetSet.masks[0].complementary && !run.settings.confirmAny &&
         !run.settings.scanOnly;
}

std::string MaskFragment(const ExtMask& mask) {
  // A mask text of .BAK gives "*.BAK, " and a mask of length 0 gives "*. , ".
  std::string fragment = "*";
  if (mask.length == 0) return fragment + ". , ";
  fragment.append(mask.text, mask.length);
  return fragment + ", ";
}

// What will go without a query, built in lines of 70 columns.
void BuildConfirmation(Run& run, std::string& confirmText) {
  confirmText = std::string(msg::kSentenceAll);
  for (int i = 0; i < run.targetSet.maskCount; ++i) {
    const ExtMask& mask = run.targetSet.masks[i];
    if (!mask.complementary && !mask.exclude)
      AppendToSentence(run.console, confirmText, MaskFragment(mask));
  }
  if (!run.settings.confirmNamedFile)
    for (int i = 0; i < run.targetSet.nameCount; ++i)
      AppendToSentence(run.console, confirmText, run.targetSet.names[i] + ", ");
  if (run.settings.deleteEmptyFiles && !run.settings.confirmEmptyFile) {
    AppendToSentence(run.console, confirmText, msg::kSentenceEmpty);
    AppendToSentence(run.console, confirmText, msg::kSentenceFiles);
  }
  if (run.settings.deleteEmptyDirs && !run.settings.confirmEmptyDir) {
    AppendToSentence(run.console, confirmText, msg::kSentenceEmpty);
    AppendToSentence(run.console, confirmText, msg::kSentenceDirectories);
  }
  // Text still equal to its opening means that nothing was added. Returning before pendingWarning
  // is set means that no question follows unless an earlier step left a warning.
  if (confirmText == msg::kSentenceAll || run.settings.skipFirstConfirm) {
    confirmText.clear();
    return;
  }
  run.runState.pendingWarning = true;
  // Drops the separator after the last entry, so that "*.BAK, " ends as "*.BAK" before the rest of
  // the sentence is joined on.
  confirmText.resize(confirmText.size() - 2);
  for (msg::Text piece : {msg::Text(" "), msg::kSentenceWillBe, msg::kSentenceDeleted,
                          msg::kSentenceWithout, msg::kSentenceQuery})
    AppendToSentence(run.console, confirmText, piece);
}

// The warnings, the sentence and "Continue?".
void WarnAndConfirm(Run& run) {
  if (StartupDirInDontScan(run)) {
    WriteText(run.console, msg::kCurrentDirInDontScan);
    WriteLineEnd(run.console);
    run.runState.pendingWarning = true;
  }
  // Must run before AllFilesTargeted, which reads the scanOnly that this call may set.
  FindBatchFile(run);
  std::string confirmText;
  if (AllFilesTargeted(run)) {
    WriteText(run.console, msg::kAllFilesWarning);
    WriteLineEnd(run.console);
    run.runState.pendingWarning = true;
  } else if (!run.settings.confirmAny && !run.settings.noConfirm) {
    BuildConfirmation(run, confirmText);
  }
  if (run.runState.pendingWarning) {
    AppendToSentence(run.console, confirmText, msg::kContinue);
    if (!AskYesNo(run.console, confirmText, true)) EndProgram(0);
    run.runState.pendingWarning = false;
    WriteLineEnd(run.console);
  }
  // A listed startup directory gets here only after a Yes, because the same test above set
  // pendingWarning. That answer overrides the list, which is switched off for the rest of the run.
  if (StartupDirInDontScan(run)) run.settings.useDontScanList = 0;
}

// The report beside the executable, with its four header lines.
void CreateReport(Run& run) {
  if (!run.settings.reportDeleted) return;
  const std::string& exe = run.runState.exePath;
  // Swaps the last four characters of the executable's path, such as .EXE, for the report's
  // extension. The size test keeps the unsigned subtraction from wrapping on a shorter path.
  run.report.path = exe.substr(0, exe.size() >= 4 ? exe.size() - 4 : 0) +
                    std::string(run.report.extension);
  if (run.dos.CreateFile(run.report.path) != dos::kOk) {
    // Marked closed before the run is ended, because ShowRemovedAtEnd tests this flag before it
    // adds a line.
    run.report.closed = true;
    FatalError(std::string(msg::kCantWrite) +
               std::string(run.report.extension) +
               std::string(msg::kQuoteTail));
  }
  run.report.Add(msg::kReportHeader);
  run.report.Add("");
  run.report.Add(std::string(msg::kWillBeScan) + run.runState.scopeText);
  run.report.Add("");
  run.report.Flush();
}

// Each drive from its root, or from its current directory.
void ScanDrives(Run& run) {
  for (int i = 0; i < run.targetSet.driveCount; ++i) {
    char letter = run.targetSet.drives[i];
    run.runState.driveIndex = i;
    if (run.settings.scanSubdirs && !run.settings.currentDirOnly)
      run.runState.startDir = std::string(1, letter) + ":";
    else
      run.runState.startDir = run.dos.GetCurrentDirectory(letter);
    run.runState.startDir = Cut(WithSlash(run.runState.startDir), kMaxPath);
    // The scope text grows by one drive per pass, so while the second of C and D is scanned it
    // names both. With /O the text from AnnounceScope stays.
    if (!run.settings.currentDirOnly)
      run.runState.scopeText =
          Cut(run.runState.scopeText + " " + std::string(1, letter) + ":",
              kMaxText);
    ScanDisk(run);
  }
}

}  // namespace

void RunProgram(Run& run) {
  PrepareRun(run);
  AnnounceScope(run);
  WarnAndConfirm(run);
  run.scanTotals = ScanTotals{};
  run.separatorPending = false;
  run.runState.scanStarted = true;
  // Created after the confirmation, so that a No leaves no new report behind, and before scopeText
  // is reset below, since the header shows the whole scope.
  CreateReport(run);
  // ScanDrives adds the drives again one by one; without this reset they would be named twice.
  if (!run.settings.currentDirOnly)
    run.runState.scopeText = std::string(msg::kOn);
  ScanDrives(run);
  EndOfRunReview(run.dos, run.console, run.config, run.lists, run.settings,
                 run.runState.exePath, run.report);
  // RunProgram is declared noreturn, so a normal run has to end here and not return to main.
  EndProgram(0);
}
