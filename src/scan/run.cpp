// One run of the program.
#include "scan/run.h"

Run::Run(dos::Dos& dos, dos::Console& console, dos::HeapBudget& heap)
    : dos(dos), console(console), heap(heap) {
  // The pointers set here into this object stay valid because a Run can be neither copied nor
  // moved.
  LinkParts();
}

void Run::LinkParts() {
  for (ProtectedList* list :
       {&lists.DontScan, &lists.DontRemoveFiles, &lists.DontRemoveDirs,
        &lists.DontScanCopy, &lists.DontRemoveFilesCopy,
        &lists.DontRemoveDirsCopy}) {
    // A list moved in from another run may still point at that run's report.
    list->spill = &report;
    list->heap = &heap;
    list->dos = &dos;
  }
  report.lines.heap = &heap;
  report.dos = &dos;
  report.console = &console;
  config.newConfig.lines.heap = &heap;
  config.newConfig.console = &console;
}
