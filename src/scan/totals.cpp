// The run counters and the totals block: on the console, and in the report
// when /' is on, with the counts of each pair right-aligned under each other.
#include "scan/totals.h"

#include <cstdint>
#include <limits>
#include <string>

#include "base/run_state.h"
#include "base/text_limits.h"
#include "messages/messages.h"
#include "output/console_helpers.h"
#include "output/line_list.h"
#include "scan/run.h"
#include "settings/settings.h"

namespace {


// Counts are unsigned; the formatter takes signed values, so a count past
// the signed range shows as its largest value rather than wrapping.
int64_t Signed(uint64_t count) {
  constexpr uint64_t kMax = std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(count > kMax ? kMax : count);
}

std::string CountLine(std::string_view label, int64_t count, int countWidth,
                      int* countLength, int64_t bytes, int bytesWidth,
                      int* bytesLength) {
  return std::string(label) + FormatCount(count, countWidth, countLength) +
         std::string(msg::kCountSeparator) +
         FormatCount(bytes, bytesWidth, bytesLength) + std::string(msg::kBytes);
}

// The report takes the totals unless a write to a file failed before.
bool ReportKept(Run& run) {
  return run.settings.reportDeleted && !run.report.closed;
}

// One line of the block: on the console with a line end, and into the
// report when it is kept.
void TotalsLine(Run& run, const std::string& line) {
  WriteText(run.console, line);
  WriteLineEnd(run.console);
  if (ReportKept(run)) run.report.Add(line);
}

}  // namespace

void PrintTotals(Run& run, std::string_view title, const ScanTotals& totals) {
  run.runState.scanStarted = false;
  const std::string heading = Cut(title, 80);
  StatusLine(run.console, "\n" + heading + "\n\n", true);

  int filesWidth = 0;
  int bytesWidth = 0;
  const std::string files =
      CountLine(msg::kFilesLabel, Signed(totals.filesFound), 0, &filesWidth,
                totals.bytesFound, 0, &bytesWidth);
  WriteText(run.console, files);
  WriteLineEnd(run.console);
  if (ReportKept(run)) {
    run.report.Add("");
    run.report.Add(heading);
    run.report.Add("");
    run.report.Add(files);
  }
  const bool removing = !run.settings.scanOnly && !run.runState.listOnly;
  if (removing)
    TotalsLine(run, CountLine(msg::kRemovedLabel, Signed(totals.filesRemoved),
                              filesWidth, nullptr, totals.bytesRemoved,
                              bytesWidth, nullptr));
  TotalsLine(run, "");

  if (run.settings.deleteEmptyDirs) {
    int dirsWidth = 0;
    TotalsLine(run,
               std::string(msg::kEmptyDirsLabel) +
                   FormatCount(Signed(totals.emptyDirsFound), 0, &dirsWidth));
    if (removing)
      TotalsLine(run,
                 std::string(msg::kRemovedDirsLabel) +
                     FormatCount(Signed(totals.emptyDirsRemoved), dirsWidth));
    TotalsLine(run, "");
  }

  run.report.Flush();
  run.runState.scanStarted = true;
}
