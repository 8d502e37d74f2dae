// The run counters and the totals blocks on the console and in the report.
#pragma once

struct Run;

#include <string_view>

#include "platform/dos.h"

// What the scan counts: the run's totals, which the journal's end record
// gives too.
using ScanTotals = dos::RunTotals;

void PrintTotals(Run& run, std::string_view title, const ScanTotals& totals);
