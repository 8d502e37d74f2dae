// The program-wide platform instances: the disk and process services, the
// console and the heap budget. main installs the host's; tests install the
// in-memory ones.
#pragma once

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/heap_budget.h"

namespace dos {

Dos& TheDos();
Console& TheConsole();
HeapBudget& TheHeap();
// Installs the services the program uses from now on (not owned).
void InstallPlatform(Dos* dos, Console* console);

}  // namespace dos
