// The found-item handler: decides whether a file or an empty directory the
// walker hands over is to go, shows and reports it, warns, asks, removes it
// and counts; in scan-only mode it lists the item and may run the batch file.
#include "scan/found_item.h"

#include <cstdint>
#include <string>

#include "base/run_state.h"
#include "base/text_format.h"
#include "config/protected_list.h"
#include "messages/messages.h"
#include "output/console_helpers.h"
#include "output/line_list.h"
#include "platform/dos_path.h"
#include "scan/complementary_check.h"
#include "scan/held_removals.h"
#include "scan/run.h"
#include "scan/totals.h"
#include "settings/settings.h"
#include "settings/target_match.h"

namespace {

// The attribute bits that Set File Attributes takes.
constexpr uint8_t kChangeableAttributes =
    dos::kReadOnly | dos::kHidden | dos::kSystem | dos::kArchive;

void AddReportLine(Run& run, std::string_view text) { run.report.Add(text); }

// Runs the batch file for one item through the command interpreter (Exec
// hands the terminal over to it); the DOS code of the start, 0 when the
// interpreter ran.
int RunBatch(Run& run, const std::string& batchPath,
             const std::string& fullPath) {
  dos::Dos& dos = run.dos;
  return dos.Exec(dos.GetEnv("COMSPEC"), "/C " + batchPath + " " + fullPath);
}

// The item's text, then its path (or name), quote, size and full stop,
// shortened to the item column: put together in the run's buffers.
const std::string& ItemLine(Run& run, std::string_view itemText,
                            std::string_view path, const FoundItem& item) {
  run.itemPath.assign(path);
  run.itemPath += '"';
  run.itemPath += item.sizeText;
  run.itemPath += '.';
  run.itemLine.assign(itemText);
  AppendShortenedPath(run.itemLine, run.itemPath, msg::kItemPathWidth);
  return run.itemLine;
}

// Scan-only mode: list the item and, with /E, hand it to the batch file.
bool ListOnly(Run& run, const FoundItem& item, const std::string& itemText) {
  StatusLine(run.console, ItemLine(run, itemText, item.fullPath, item), true);
  if (!run.settings.runBatch) return false;
  if (item.Protected() && !run.settings.ignoreAttributes) return false;
  int code = RunBatch(run, run.runState.batchPath, item.fullPath);
  if (code == dos::kNotEnoughMemory) {
    run.report.Flush();
    code = RunBatch(run, run.runState.batchPath, item.fullPath);
  }
  if (code != dos::kOk) {
    StatusLine(run.console, msg::BatchError(code, run.runState.batchPath),
               true);
    PressAnyKey(run.console);
  }
  return false;
}

bool QueryWanted(Run& run, const FoundItem& item) {
  const bool protectedQuery = item.Protected() && !run.settings.noConfirm;
  if (item.isDir)
    return run.settings.confirmEmptyDir || run.settings.confirmAny ||
           protectedQuery;
  return (item.kind == MatchKind::Named && run.settings.confirmNamedFile) ||
         ((item.kind == MatchKind::Named || item.kind == MatchKind::Empty) &&
          item.size == 0 && run.settings.confirmEmptyFile) ||
         run.settings.confirmAny || item.complementary || protectedQuery;
}

std::string AttributeNames(const FoundItem& item) {
  std::string names;
  if (item.readOnly) names += msg::kAttrReadOnly;
  if (item.hidden) names += msg::kAttrHidden;
  if (item.system) names += msg::kAttrSystem;
  return names;
}

// Removes an empty directory; leaves it first when it is the startup
// directory, so that DOS lets it go, and goes back into it when the removal
// fails.
int RemoveEmptyDir(Run& run, const std::string& path) {
  dos::Dos& dos = run.dos;
  const bool leave = path == run.runState.startupDir;
  if (leave) {
    // A refused change shows as the removal's own failure below.
    (void)dos.ChangeDirectory("..");
    run.runState.startupDir = dos.GetCurrentDirectory(0);
  }
  const int code = dos.RemoveDirectory(path);
  if (code != dos::kOk && leave && dos.ChangeDirectory(path) == dos::kOk)
    run.runState.startupDir = dos.GetCurrentDirectory(0);
  return code;
}

// The removal itself; 0 when the item is gone. A protected item is touched
// only with /A. A file whose attributes had to be cleared gets them back
// when it cannot be deleted, so that a failure leaves it as it was.
int Remove(Run& run, const FoundItem& item) {
  if (item.Protected() && !run.settings.ignoreAttributes)
    return dos::kAccessDenied;
  run.console.BeforeChange();
  if (item.isDir)
    return RemoveEmptyDir(run,
                          item.fullPath.substr(0, item.fullPath.size() - 1));
  dos::Dos& dos = run.dos;
  const bool clearAttributes = item.hidden || item.Protected();
  if (clearAttributes) {
    const int code = dos.SetAttributes(item.fullPath, dos::kArchive);
    if (code != dos::kOk) return code;
  }
  const int code = dos.DeleteFileWiped(item.fullPath);
  // The attributes go back as well as they can; the deletion's code is the
  // one that counts.
  if (code != dos::kOk && clearAttributes)
    (void)dos.SetAttributes(item.fullPath,
                      static_cast<uint8_t>(item.attr & kChangeableAttributes));
  return code;
}

// counted: the removal is in the totals already (a held file's).
bool Removed(Run& run, const FoundItem& item, const std::string& itemText,
             bool asked, bool counted) {
  const std::string text = msg::CapitaliseFirst(itemText);
  const std::string reportLine =
      msg::RemovedReportLine(text, item.isDir, item.fullPath, item.sizeText);
  if (run.settings.reportFound)
    run.report.ReplaceLast(reportLine);
  else if (run.settings.reportDeleted)
    AddReportLine(run, reportLine);
  // Counted before it is shown: a break at the line still finds it counted.
  if (!counted) CountRemoved(run, item);
  StatusLine(run.console,
             msg::RemovedConsoleLine(text, item.isDir,
                                     asked ? std::string() : item.fullPath,
                                     item.sizeText),
             true);
  if (asked) {
    WriteLineEnd(run.console);
    run.separatorPending = false;
  }
  return true;
}

void WriteProtected(Run& run, const FoundItem& item) {
  const char drive = item.fullPath.empty() ? '?' : item.fullPath[0];
  WriteText(run.console, "\n");
  WriteLineEnd(run.console);
  StatusLine(run.console, msg::WriteProtectedWarning(drive), true);
  if (run.settings.reportDeleted)
    AddReportLine(run, msg::WriteProtectedReport(drive));
  PressAnyKey(run.console);
  run.runState.listOnly = true;
}

void RemovalFailed(Run& run, const FoundItem& item, const std::string& itemText,
                   bool asked, bool warn) {
  const std::string reportLine = msg::CantRemoveReportLine(
      itemText, item.isDir, item.fullPath, item.sizeText);
  if (run.settings.reportFound)
    run.report.ReplaceLast(reportLine);
  else if (run.settings.reportDeleted)
    AddReportLine(run, reportLine);
  StatusLine(run.console,
             asked ? msg::CantRemoveAfterQuery(item.isDir)
                   : msg::CantRemoveLine(itemText, item.isDir, item.fullPath,
                                         item.sizeText),
             true);
  if (warn) WriteLineEnd(run.console);
}

// Before a question: the item's host path, when its DOS path hides it, on
// a line of its own, so that the user can tell which file is asked about.
// Control bytes of a host name are shown as "?": a name never moves the
// cursor nor talks to the terminal.
void ShowHostPath(Run& run, const FoundItem& item) {
  std::string hostPath = run.dos.HostPathToShow(item.fullPath);
  if (hostPath.empty()) return;
  for (char& c : hostPath)
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = '?';
  StatusLine(run.console, msg::HostPathLine(hostPath), true);
}

// A No that the end of the input gave protects nothing.
void AddDeclined(Run& run, const FoundItem& item) {
  if (!run.settings.addNewElements || !run.settings.useDontRemoveLists) return;
  if (run.console.InputEnded()) return;
  if (item.isDir)
    AddEntry(run.lists.DontRemoveDirs, item.fullPath, ListState::New, 0);
  else
    AddEntry(run.lists.DontRemoveFiles, item.fullPath, ListState::New,
             item.size == 0 ? 0 : 1);
}

void TakeAttributes(FoundItem& item, const dos::DirEntry& entry) {
  item.attr = entry.attr;
  item.readOnly = entry.attr & dos::kReadOnly;
  item.hidden = entry.attr & dos::kHidden;
  item.system = entry.attr & dos::kSystem;
}

// A file that goes with nothing shown before its removal but its own line:
// no question, no warning, no attribute to clear first.
bool GoesUnseen(Run& run, const FoundItem& item) {
  return !item.isDir && !run.settings.scanOnly && !run.runState.listOnly &&
         !item.hidden && !item.Protected() && !item.complementary &&
         !QueryWanted(run, item);
}

// Steps common to files and directories, once the item is counted as found
// and has its entry's attributes. removed: the code of a removal already
// made (a file held back), else null.
bool HandleItem(Run& run, FoundItem& item, const dos::DirEntry& entry,
                const int* removed = nullptr) {
  std::string itemText = msg::ItemText(item.isDir, item.empty);
  if (run.settings.reportFound)
    AddReportLine(run, itemText + item.fullPath + "\"" + item.sizeText + ".");
  // A file already removed is shown as removed, even when the disk turned
  // out write-protected for one before it.
  const bool gone = removed != nullptr && *removed == dos::kOk;
  if ((run.settings.scanOnly || run.runState.listOnly) && !gone)
    return ListOnly(run, item, itemText);

  const bool query = QueryWanted(run, item);
  const bool warn = run.settings.warnings &&
                    (item.complementary || item.Protected() || item.hidden);
  if (run.separatorPending && (warn || item.complementary))
    StatusLine(run.console, "", true);

  const bool listed = item.listedLines > 0;
  itemText = ItemLine(run, itemText, listed ? entry.name : item.fullPath, item);
  run.separatorPending = !listed;
  if (item.listedLines != 1) StatusLine(run.console, itemText, false);

  if (warn) {
    WriteLineEnd(run.console);
    if (item.complementary)
      StatusLine(run.console, std::string(msg::kWarningPrefix) + item.warnText,
                 true);
    if (item.Protected() || item.hidden) {
      StatusLine(run.console,
                 msg::AttributeWarning(item.isDir, AttributeNames(item)),
                 false);
      if (item.Protected() && !run.settings.ignoreAttributes) {
        WriteText(run.console, msg::kSkipped);
        WriteLineEnd(run.console);
        return false;
      }
      WriteLineEnd(run.console);
    }
  }

  bool asked = false;
  if (query) {
    if (!warn) WriteLineEnd(run.console);
    ShowHostPath(run, item);
    if (!AskYesNo(run.console, msg::kErase, false)) {
      if (warn || item.complementary) {
        WriteText(run.console, "\n");
        WriteLineEnd(run.console);
        run.separatorPending = false;
      }
      AddDeclined(run, item);
      return false;
    }
    itemText = msg::UnqueriedText(item.isDir, false);
    asked = true;
  } else {
    itemText = msg::UnqueriedText(item.isDir, item.empty);
  }

  const int status = removed != nullptr ? *removed : Remove(run, item);
  if (status == dos::kOk)
    return Removed(run, item, itemText, asked, removed != nullptr);
  if (status == dos::kWriteProtected)
    WriteProtected(run, item);
  else
    RemovalFailed(run, item, itemText, asked, warn);
  return false;
}

}  // namespace

bool ShowHeldFile(Run& run, FoundItem& item, const dos::DirEntry& entry,
                  int code) {
  // A removal not started is left to the handler, as if never held.
  return HandleItem(run, item, entry, code == dos::kNotStarted ? nullptr : &code);
}

void CountRemoved(Run& run, const FoundItem& item) {
  if (item.isDir)
    ++run.scanTotals.emptyDirsRemoved;
  else
    ++run.scanTotals.filesRemoved;
  run.scanTotals.bytesRemoved += item.size;
}

// Its found line may never have been added: the removed line is added.
void ShowRemovedAtEnd(Run& run, const FoundItem& item) {
  const std::string text =
      msg::CapitaliseFirst(msg::UnqueriedText(item.isDir, item.empty));
  if (run.settings.reportDeleted && !run.report.closed)
    AddReportLine(run, msg::RemovedReportLine(text, item.isDir, item.fullPath,
                                              item.sizeText));
  StatusLine(run.console,
             msg::RemovedConsoleLine(text, item.isDir, item.fullPath,
                                     item.sizeText),
             true);
}

bool HandleFoundItem(Run& run, const std::string& directory,
                     const dos::DirEntry& entry, bool isDirectory) {
  if (isDirectory) {
    SettleRemovals(run);
    FoundItem item;
    item.isDir = true;
    item.empty = true;
    item.fullPath = directory;
    TakeAttributes(item, entry);
    ++run.scanTotals.emptyDirsFound;
    return HandleItem(run, item, entry);
  }

  // Most files are no target: they are let go before an item is made.
  std::string_view name, ext;
  dos::SplitEntryName(entry.name, name, ext);
  const TargetMatch match = MatchTarget(
      run.targetSet, run.settings.deleteEmptyFiles, name, ext, entry.size);
  if (match.kind == MatchKind::None) return false;
  FoundItem item;
  item.size = entry.size;
  item.empty = item.size == 0;
  item.fullPath = directory + entry.name;
  if (run.settings.useDontRemoveLists &&
      IsListed(run.lists.DontRemoveFilesCopy, directory, entry.name))
    return false;
  item.kind = match.kind;
  item.complementary = match.checkSiblings;
  if (match.checkSiblings && run.settings.warnings) {
    // What stands beside it is looked at after the removals before it.
    SettleRemovals(run);
    const ComplementaryResult check =
        CheckComplementary(run, directory, entry, name);
    item.complementary = check.warning;
    item.warnText = check.warnText;
    item.listedLines = check.listedLines;
  }
  ++run.scanTotals.filesFound;
  if (run.settings.showSize) item.sizeText = msg::SizeText(entry.size);
  run.scanTotals.bytesFound += entry.size;
  TakeAttributes(item, entry);
  if (GoesUnseen(run, item)) {
    HoldRemoval(run, item, entry);
    return true;
  }
  SettleRemovals(run);
  return HandleItem(run, item, entry);
}
