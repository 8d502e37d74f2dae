// The run counters and the totals blocks on the console and in the report.
#pragma once

struct Run;

#include <cstdint>
#include <string_view>

// Counts and byte sums are 64-bit, so that they never wrap.
struct ScanTotals {
  uint64_t filesFound = 0;
  uint64_t emptyDirsFound = 0;
  uint64_t filesRemoved = 0;
  uint64_t emptyDirsRemoved = 0;
  int64_t bytesFound = 0;
  int64_t bytesRemoved = 0;
};

void PrintTotals(Run& run, std::string_view title, const ScanTotals& totals);
