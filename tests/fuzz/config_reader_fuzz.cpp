// Fuzzes the reader of VELMOR.CFG, and the rewrite of what it read: the
// input is the file C:\VELMOR.CFG. Whatever its lines and bytes, the reader
// must end normally or through the program's own end, and leave every list
// element within its limits and every list linked both ways. An input that
// begins with a byte below 10h takes it as its mode instead: bits 0 to 2
// choose a small heap (in steps of 96 bytes), bit 3 answers Yes to the
// questions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/config_reader.h"
#include "config/config_writer.h"
#include "config/list_review.h"
#include "config/protected_list.h"
#include "platform/break_flag.h"
#include "run/exit_handler.h"
#include "scan/run.h"
#include "support/memory_console.h"
#include "support/memory_dos.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckList(const ProtectedList& list) {
  const ListEntry* prev = nullptr;
  for (const ListEntry* e = list.first; e; e = e->next) {
    Check(e->prev == prev);
    Check(!e->dir.empty() && e->dir.size() <= 67);
    Check(e->name.size() <= 8 && e->ext.size() <= 4);
    Check(e->state == ListState::Found || e->state == ListState::Permanent);
    Check(e->nonEmpty <= 1);
    prev = e;
  }
  Check(list.last == prev);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  uint8_t mode = 0;
  if (!input.empty() && static_cast<uint8_t>(input[0]) < 0x10) {
    mode = static_cast<uint8_t>(input[0]);
    input.erase(0, 1);
  }
  dos::MemoryDos disk;
  dos::MemoryConsole console;
  disk.AddFile("C:\\VELMOR.CFG", input);
  console.AddKeys((mode & 8) ? "yyyy" : "nnnn");
  dos::HeapBudget heap((mode & 7) ? (mode & 7) * 96u
                                  : dos::HeapBudget::kDefault);
  dos::ClearBreak();
  dos::SetBreakHandler(&OnUserBreak);
  Run run(disk, console, heap);
  ProgramExit exitPath(run);
  RegisterExitPath(&exitPath);
  run.runState.exePath = "C:\\VELMOR\\VELMOR.EXE";

  try {
    ReadConfig(run.dos, run.console, run.config, run.lists, run.settings,
               run.targetSet, run.runState);
    for (const ProtectedList* list :
         {&run.lists.DontScan, &run.lists.DontRemoveFiles,
          &run.lists.DontRemoveDirs})
      CheckList(*list);
    Check(run.config.parmsLine.size() <= 255);
    OfferSettingsSave(run.console, run.config);
    RewriteConfig(run.dos, run.console, run.config, run.lists,
                  run.runState.exePath, run.report);
  } catch (const dos::ProgramTerminated&) {
  }

  RegisterExitPath(nullptr);
  return 0;
}
