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
#include "settings/settings.h"

ScanTotals scanTotals;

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
bool ReportKept() { return settings.reportDeleted && !runState.reportClosed; }

// One line of the block: on the console with a line end, and into the
// report when it is kept.
void TotalsLine(const std::string& line) {
  WriteText(line);
  WriteLineEnd();
  if (ReportKept())
    report.Add(line);
}

}  // namespace

void PrintTotals(std::string_view title, const ScanTotals& totals) {
  runState.scanStarted = false;
  const std::string heading = Cut(title, 80);
  StatusLine("\n" + heading + "\n\n", true);

  int filesWidth = 0;
  int bytesWidth = 0;
  const std::string files =
      CountLine(msg::kFilesLabel, Signed(totals.filesFound), 0, &filesWidth,
                totals.bytesFound, 0, &bytesWidth);
  WriteText(files);
  WriteLineEnd();
  if (ReportKept()) {
    report.Add("");
    report.Add(heading);
    report.Add("");
    report.Add(files);
  }
  const bool removing = !settings.scanOnly && !runState.listOnly;
  if (removing)
    TotalsLine(CountLine(msg::kRemovedLabel, Signed(totals.filesRemoved),
                         filesWidth, nullptr, totals.bytesRemoved, bytesWidth,
                         nullptr));
  TotalsLine("");

  if (settings.deleteEmptyDirs) {
    int dirsWidth = 0;
    TotalsLine(std::string(msg::kEmptyDirsLabel) +
               FormatCount(Signed(totals.emptyDirsFound), 0, &dirsWidth));
    if (removing)
      TotalsLine(std::string(msg::kRemovedDirsLabel) +
                 FormatCount(Signed(totals.emptyDirsRemoved), dirsWidth));
    TotalsLine("");
  }

  report.Flush();
  runState.scanStarted = true;
}
