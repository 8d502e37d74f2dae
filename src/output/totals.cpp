// PLACEHOLDER: replaced by the output module.
#include "output/totals.h"
ScanTotals scanTotals;
void PrintTotals(std::string_view, const ScanTotals&) {}
