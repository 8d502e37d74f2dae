// The directory tree walker: lists a start directory and, when asked, the
// tree below it, depth first in directory order, hands each file and each
// empty subdirectory to the handler, and lets removals cascade upwards.
// A subdirectory too deep for a DOS path is named instead of entered.
#include "scan/tree_walker.h"

#include <cstdint>
#include <memory>

#include "base/text_format.h"
#include "base/text_limits.h"
#include "config/protected_list.h"
#include "messages/messages.h"
#include "output/console_helpers.h"
#include "output/line_list.h"
#include "scan/held_removals.h"
#include "scan/run.h"
#include "settings/settings.h"

namespace {

constexpr std::string_view kAllFiles = "*.*";

struct Walk {
  const ItemHandler& handler;
  bool descend;
  bool reportEmptyDirs;
};

void ShowDirectory(Run& run, const std::string& directory) {
  run.itemLine.assign(msg::kCurrentDirectory);
  AppendShortenedPath(run.itemLine, directory, 50);
  if (!HoldStatusLine(run, run.itemLine))
    StatusLine(run.console, run.itemLine, false);
}

bool InDontScan(Run& run, const std::string& directory) {
  return run.settings.useDontScanList &&
         IsListed(run.lists.DontScanCopy, directory, "");
}

// DOS can list a directory only when its path with the trailing "\" fits
// 67 characters and its search pattern 79.
bool Listable(const std::string& directory, size_t patternLength) {
  return directory.size() <= kMaxDirPath && patternLength <= kMaxPath;
}

// A subdirectory too deep to be listed is named on the console and, with
// the report on, in the report, so that what lies below it is not missed
// in silence. Only the first level past the limit is ever met.
void WarnNotScanned(Run& run, const std::string& directory) {
  SettleRemovals(run);
  StatusLine(run.console, msg::PathTooLongWarning(directory), true);
  if (run.settings.reportDeleted)
    run.report.Add(msg::PathTooLongReport(directory));
}

// Whether the walk goes into a subdirectory: not into one that the
// "Don't scan" list holds, and not into one too deep to list, which is
// named instead.
bool Enter(Run& run, const std::string& sub, const std::string& subPattern) {
  if (InDontScan(run, sub)) return false;
  if (Listable(sub, subPattern.size())) return true;
  WarnNotScanned(run, sub);
  return false;
}

// Lists one directory with the given search pattern, walking the tree below
// it. True when nothing is left in it: every entry was removed, or there was
// none. A listing that ends in an error other than "no more files" leaves
// the directory counted as not empty. A file held back to be removed counts
// as gone; the held files of this walk that stayed are added at its end.
bool WalkDirectory(Run& run, const Walk& walk, const std::string& directory,
                   const std::string& pattern) {
  uint64_t liveEntries = 0;
  std::unique_ptr<dos::DirSearch> search;
  dos::DirEntry entry;
  int code = run.dos.FindFirst(pattern, dos::kAllEntries, search, entry);
  if (code == dos::kFileNotFound) return true;
  const uint64_t walkNumber = BeginDirectoryWalk(run.held);
  while (code == dos::kOk) {
    if (entry.attr & dos::kDirectory) {
      if (!entry.name.empty() && entry.name[0] == '.') {
        code = search->Next(entry);
        continue;
      }
      ++liveEntries;
      std::string sub;
      sub.reserve(directory.size() + entry.name.size() + 1);
      sub.append(directory).append(entry.name).append("\\");
      std::string subPattern;
      subPattern.reserve(sub.size() + kAllFiles.size());
      subPattern.append(sub).append(kAllFiles);
      if (walk.descend && Enter(run, sub, subPattern)) {
        ShowDirectory(run, sub);
        bool empty = WalkDirectory(run, walk, sub, subPattern);
        if (run.settings.useDontRemoveLists &&
            IsListed(run.lists.DontRemoveDirsCopy, sub, ""))
          empty = false;
        if (empty && walk.reportEmptyDirs && walk.handler(sub, entry, true))
          --liveEntries;
      }
    } else if (!(entry.attr & dos::kVolume)) {
      ++liveEntries;
      if (walk.handler(directory, entry, false)) --liveEntries;
    }
    code = search->Next(entry);
  }
  // Whether the directory is left empty waits on the files held back.
  if (liveEntries == 0) SettleRemovals(run);
  liveEntries += EndDirectoryWalk(run.held, walkNumber);
  return code == dos::kNoMoreFiles && liveEntries == 0;
}

// The directory part of a search pattern: through its last "\" or ":".
std::string DirectoryOf(std::string_view pattern) {
  const size_t end = pattern.find_last_of("\\:");
  return end == std::string_view::npos
             ? std::string()
             : std::string(pattern.substr(0, end + 1));
}

}  // namespace

void WalkTree(Run& run, std::string_view pattern, const ItemHandler& handler,
              bool descend, bool reportEmptyDirs) {
  const std::string startPattern(pattern);
  const std::string start = DirectoryOf(startPattern);
  if (!Listable(start, startPattern.size())) return;
  if (InDontScan(run, start)) return;
  ShowDirectory(run, start);
  const Walk walk{handler, descend, reportEmptyDirs};
  WalkDirectory(run, walk, start, startPattern);
  SettleRemovals(run);
}
