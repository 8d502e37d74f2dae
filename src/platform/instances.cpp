// The program-wide platform instances.
#include "platform/instances.h"

#include <cstdlib>

namespace dos {
namespace {
Dos* theDos = nullptr;
Console* theConsole = nullptr;
HeapBudget theHeap;
}  // namespace

Dos& TheDos() {
  // Ends the process when called before InstallPlatform has given a Dos, rather than binding a
  // reference to null.
  if (!theDos) std::abort();
  return *theDos;
}

Console& TheConsole() {
  if (!theConsole) std::abort();
  return *theConsole;
}

// Usable before InstallPlatform, unlike the other two.
HeapBudget& TheHeap() { return theHeap; }

void InstallPlatform(Dos* dos, Console* console) {
  theDos = dos;
  theConsole = console;
}

}  // namespace dos
