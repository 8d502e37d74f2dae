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
#include "platform/instances.h"
#include "run/exit_handler.h"
#include "run/integrity.h"
#include "run/run_state.h"
#include "scan/disk_scan.h"
#include "scan/found_item.h"
#include "scan/totals.h"
#include "settings/parser.h"
#include "settings/settings.h"
#include "settings/target_match.h"
#include "settings/target_set.h"

namespace {

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

// The start: the state, the exit path, the banner, the startup
// directory, the executable, the self-check and the configuration.
void PrepareRun() {
  ResetProgramState();
  dos::SetBreakHandler(&OnUserBreak);
  if (dos::TheConsole().CursorColumn() != 1) WriteLineEnd();
  StatusLine(msg::kBanner, true);
  parmsText = std::string(DefaultParms);
  runState.startupDir = Cut(dos::TheDos().GetCurrentDirectory(0), kMaxPath);
  runState.startupDirSlash = Cut(WithSlash(runState.startupDir), kMaxText);
  runState.exePath = Cut(dos::TheDos().ExecutablePath(), kMaxPath);
  if (!SelfIntegrityIntact()) {
    StatusLine(msg::kIntegrityWarning, true);
    runState.pendingWarning = true;
  }
  ReadConfig();
}

// The drive list and the scope line.
void AnnounceScope() {
  if (targetSet.driveCount == 0 || settings.currentDirOnly) {
    targetSet.driveCount = 1;
    targetSet.drives[0] = runState.startupDir.empty() ? dos::TheDos().CurrentDrive()
                                                      : runState.startupDir[0];
  }
  if (settings.currentDirOnly) {
    runState.scopeText = std::string(msg::kInCurrentDirectory);
  } else {
    runState.scopeText = std::string(msg::kOn);
    for (int i = 0; i < targetSet.driveCount; ++i)
      runState.scopeText += std::string(" ") + targetSet.drives[i] + ":";
  }
  runState.scopeText = Cut(runState.scopeText, kMaxText);
  StatusLine(std::string(msg::kWillBeScan) + runState.scopeText + "\n", true);
}

bool StartupDirInDontScan() {
  return settings.currentDirOnly && settings.useDontScanList &&
         IsListed(DontScan, runState.startupDirSlash, "");
}

// VELMOR.BAT for /E, searched in the current directory and on PATH.
void FindBatchFile() {
  if (!settings.runBatch) return;
  std::string found = dos::FileSearch("VELMOR.BAT", dos::TheDos().GetEnv("PATH"));
  if (found.empty()) {
    settings.runBatch = 0;
    WriteText(msg::kBatchNotFound);
    WriteLineEnd();
    runState.pendingWarning = true;
  }
  runState.batchPath = Cut(found, kMaxPath);
  settings.scanOnly = 1;
}

// The first mask accepts every extension and is not guarded by /!.
bool AllFilesTargeted() {
  return targetSet.maskCount > 0 && MaskAccepts(targetSet, ".???", 0) &&
         !targetSet.masks[0].complementary && !settings.confirmAny &&
         !settings.scanOnly;
}

std::string MaskFragment(const ExtMask& mask) {
  std::string fragment = "*";
  if (mask.length == 0) return fragment + ". , ";
  fragment.append(mask.text, mask.length);
  return fragment + ", ";
}

// What will go without a query, built in lines of 70 columns.
void BuildConfirmation(std::string& confirmText) {
  confirmText = std::string(msg::kSentenceAll);
  for (int i = 0; i < targetSet.maskCount; ++i) {
    const ExtMask& mask = targetSet.masks[i];
    if (!mask.complementary && !mask.exclude)
      AppendToSentence(confirmText, MaskFragment(mask));
  }
  if (!settings.confirmNamedFile)
    for (int i = 0; i < targetSet.nameCount; ++i)
      AppendToSentence(confirmText, targetSet.names[i] + ", ");
  if (settings.deleteEmptyFiles && !settings.confirmEmptyFile) {
    AppendToSentence(confirmText, msg::kSentenceEmpty);
    AppendToSentence(confirmText, msg::kSentenceFiles);
  }
  if (settings.deleteEmptyDirs && !settings.confirmEmptyDir) {
    AppendToSentence(confirmText, msg::kSentenceEmpty);
    AppendToSentence(confirmText, msg::kSentenceDirectories);
  }
  if (confirmText == msg::kSentenceAll || settings.skipFirstConfirm) {
    confirmText.clear();
    return;
  }
  runState.pendingWarning = true;
  confirmText.resize(confirmText.size() - 2);
  for (msg::Text piece : {msg::Text(" "), msg::kSentenceWillBe, msg::kSentenceDeleted,
                          msg::kSentenceWithout, msg::kSentenceQuery})
    AppendToSentence(confirmText, piece);
}

// The warnings, the sentence and "Continue?".
void WarnAndConfirm() {
  if (StartupDirInDontScan()) {
    WriteText(msg::kCurrentDirInDontScan);
    WriteLineEnd();
    runState.pendingWarning = true;
  }
  FindBatchFile();
  std::string confirmText;
  if (AllFilesTargeted()) {
    WriteText(msg::kAllFilesWarning);
    WriteLineEnd();
    runState.pendingWarning = true;
  } else if (!settings.confirmAny && !settings.noConfirm) {
    BuildConfirmation(confirmText);
  }
  if (runState.pendingWarning) {
    AppendToSentence(confirmText, msg::kContinue);
    if (!AskYesNo(confirmText, true)) EndProgram(0);
    runState.pendingWarning = false;
    WriteLineEnd();
  }
  if (StartupDirInDontScan()) settings.useDontScanList = 0;
}

// The report beside the executable, with its four header lines.
void CreateReport() {
  if (!settings.reportDeleted) return;
  const std::string& exe = runState.exePath;
  report.path = exe.substr(0, exe.size() >= 4 ? exe.size() - 4 : 0) +
                std::string(report.extension);
  if (dos::TheDos().CreateFile(report.path) != dos::kOk) {
    runState.reportClosed = true;
    FatalError(std::string(msg::kCantWrite) + std::string(report.extension) +
               std::string(msg::kQuoteTail));
  }
  report.Add(msg::kReportHeader);
  report.Add("");
  report.Add(std::string(msg::kWillBeScan) + runState.scopeText);
  report.Add("");
  report.Flush();
}

// Each drive from its root, or from its current directory.
void ScanDrives() {
  for (int i = 0; i < targetSet.driveCount; ++i) {
    char letter = targetSet.drives[i];
    runState.driveIndex = i;
    if (settings.scanSubdirs && !settings.currentDirOnly)
      runState.startDir = std::string(1, letter) + ":";
    else
      runState.startDir = dos::TheDos().GetCurrentDirectory(letter);
    runState.startDir = Cut(WithSlash(runState.startDir), kMaxPath);
    if (!settings.currentDirOnly)
      runState.scopeText =
          Cut(runState.scopeText + " " + std::string(1, letter) + ":", kMaxText);
    ScanDisk();
  }
}

}  // namespace

void RunProgram() {
  PrepareRun();
  AnnounceScope();
  WarnAndConfirm();
  scanTotals = ScanTotals{};
  separatorPending = false;
  runState.scanStarted = true;
  CreateReport();
  if (!settings.currentDirOnly) runState.scopeText = std::string(msg::kOn);
  ScanDrives();
  EndOfRunReview();
  EndProgram(0);
}
