// One run of the program.
#include "scan/run.h"

Run::Run(dos::Dos& dos, dos::Console& console, dos::HeapBudget& heap)
    : dos(dos), console(console), heap(heap) {
  for (ProtectedList* list :
       {&lists.DontScan, &lists.DontRemoveFiles, &lists.DontRemoveDirs,
        &lists.DontScanCopy, &lists.DontRemoveFilesCopy,
        &lists.DontRemoveDirsCopy}) {
    list->spill = &report;
    list->heap = &heap;
  }
  report.lines.heap = &heap;
  config.newConfig.lines.heap = &heap;
}
