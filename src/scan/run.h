// One run of the program: its state and the services it reaches the host
// through. main makes one and hands it down by reference; a second run is a
// second object.
#pragma once

#include <string>

#include "base/exit_path.h"
#include "base/run_state.h"
#include "config/config_state.h"
#include "config/protected_list.h"
#include "output/line_list.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/heap_budget.h"
#include "scan/held_removals.h"
#include "scan/totals.h"
#include "settings/settings.h"
#include "settings/target_set.h"

struct Run {
  Run(dos::Dos& dos, dos::Console& console, dos::HeapBudget& heap);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Hands the services to the parts that hold them (the lists, the report,
  // the new VELMOR.CFG) and the report to the lists; again after a part
  // was moved in from another run.
  void LinkParts();

  // The services.
  dos::Dos& dos;
  dos::Console& console;
  dos::HeapBudget& heap;

  // The switches and targets of the parse (the texts they came from are in
  // config).
  Settings settings{};
  TargetSet targetSet;
  // The protected lists and their copies for the drive in progress.
  ProtectedLists lists;
  // What is known about VELMOR.CFG, and its open files.
  ConfigState config;
  // The report (the new VELMOR.CFG is in config); the lists write it out
  // when the heap runs short.
  PendingFile report{kReportExtension};
  // The run's flags and what the scan has counted.
  RunState runState;
  ScanTotals scanTotals;
  // Files found to go without a question, not yet removed and shown.
  HeldRemovals held;
  // True when the last one-line item report began with a full path.
  bool separatorPending = false;
  // Where an item's (or a directory's) line is put together, kept from
  // item to item so that a line costs no allocation of its own.
  std::string itemPath;
  std::string itemLine;
  // What the exit handler has done so far.
  ExitState exitState;
};
