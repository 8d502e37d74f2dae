// Starting the Linux host: VELMOR_DRIVES and VELMOR_HEAP checked, the Linux
// Dos built on the host's current directory, the console (with the break
// signals and the terminal restore) created, and both installed.
#include "platform/host.h"

#include <cstdlib>
#include <memory>

#include "platform/drive_map.h"
#include "platform/host_console.h"
#include "platform/instances.h"
#include "platform/linux_dos.h"

namespace dos {
namespace {

// The installed services live until the process ends.
LinuxDos* theHostDos = nullptr;
Console* theHostConsole = nullptr;

}  // namespace

bool StartHost(int argc, char** argv, CodePage codePage, std::string& error) {
  LinuxDos::Options options;
  options.codePage = codePage;
  for (int i = 1; i < argc; ++i) options.args.emplace_back(argv[i]);

  const char* drives = std::getenv("VELMOR_DRIVES");
  if (!ParseDriveMap(drives ? drives : kDefaultDriveMap, options.drives, error)) {
    return false;
  }
  size_t heap = HeapBudget::kDefault;
  const char* heapValue = std::getenv("VELMOR_HEAP");
  if (heapValue && !ParseHeapBudget(heapValue, heap, error)) return false;

  std::unique_ptr<LinuxDos> dos;
  if (!LinuxDos::Create(options, dos, error)) return false;

  std::unique_ptr<Console> console = CreateHostConsole(codePage);
  theHostDos = dos.release();
  theHostConsole = console.release();
  TheHeap().Reset(heap);
  InstallPlatform(theHostDos, theHostConsole);
  return true;
}

}  // namespace dos
