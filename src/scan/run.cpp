// One run of the program.
#include "scan/run.h"

#include "settings/parser.h"

Run::Run(dos::Dos& dos, dos::Console& console, dos::HeapBudget& heap)
    : dos(dos),
      console(console),
      heap(heap),
      report(::report) {
  report.Clear();
}

Run::~Run() { report.Clear(); }
