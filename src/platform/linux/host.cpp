// Starting the Linux host: the GNU options answered; VELMOR_DRIVES,
// VELMOR_HOME, VELMOR_HEAP, VELMOR_THREADS and VELMOR_HOSTNAMES checked,
// the Linux Dos built on the host's current directory, the console (with
// the break signals and the terminal restore) created, and both handed to
// the caller with the heap budget.
#include "platform/host.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/host_console.h"
#include "platform/host_settings.h"
#include "platform/linux/drive_map.h"
#include "platform/linux/linux_console.h"
#include "platform/linux/linux_dos.h"

namespace dos {
namespace {

// The directory asked to be the program's home: VELMOR_HOME, else
// $XDG_CONFIG_HOME/velmor, else $HOME/.config/velmor (relative values of
// the last two are ignored, as the XDG directories say). Empty: none.
bool AskedHome(std::string& home, std::string& error) {
  home.clear();
  const char* asked = std::getenv("VELMOR_HOME");
  if (asked != nullptr && *asked != '\0') {
    if (*asked != '/') {
      error = std::string("VELMOR_HOME: ") + asked + " is not an absolute directory";
      return false;
    }
    home = asked;
    return true;
  }
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* user = std::getenv("HOME");
  if (config != nullptr && *config == '/') {
    home = std::string(config) + "/velmor";
  } else if (user != nullptr && *user == '/') {
    home = std::string(user) + "/.config/velmor";
  }
  return true;
}

}  // namespace

bool AnswerGnuOption(int argc, char** argv, CodePage codePage,
                     std::string_view helpText, std::string_view versionLine) {
  std::string_view text;
  if (!GnuOptionText(argc, argv, helpText, versionLine, text)) return false;
  const std::string shown = CodePageToUtf8(codePage, text);
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fflush(stdout);
  return true;
}

bool StartHost(int argc, char** argv, CodePage codePage, HostServices& out,
               std::string& error) {
  // Before anything is opened: a closed standard output must stay closed.
  if (!OccupyClosedStandardDescriptors(error)) return false;
  LinuxDos::Options options;
  options.codePage = codePage;
  for (int i = 1; i < argc; ++i) options.args.emplace_back(argv[i]);

  const char* drives = std::getenv("VELMOR_DRIVES");
  if (!ParseDriveMap(drives ? drives : kDefaultDriveMap, options.drives, error)) {
    return false;
  }
  if (!AskedHome(options.home, error)) return false;
  size_t heap = HeapBudget::kDefault;
  const char* heapValue = std::getenv("VELMOR_HEAP");
  if (heapValue && !ParseHeapBudget(heapValue, heap, error)) return false;
  options.threads = DefaultThreadCount();
  const char* threadsValue = std::getenv("VELMOR_THREADS");
  if (threadsValue && !ParseThreadCount(threadsValue, options.threads, error)) {
    return false;
  }
  const char* hostNames = std::getenv("VELMOR_HOSTNAMES");
  if (hostNames && !ParseSwitchSetting("VELMOR_HOSTNAMES", hostNames,
                                       options.showHostNames, error)) {
    return false;
  }
  // The console counts its key reads for the layer: what was read ahead
  // before a question is read again.
  auto keyReads = std::make_unique<KeyEpoch>();
  options.keyReads = keyReads.get();

  std::unique_ptr<LinuxDos> dos;
  if (!LinuxDos::Create(options, dos, error)) return false;

  std::unique_ptr<Console> console = CreateHostConsole(codePage, keyReads.get());
  dos->UseConsole(console.get());
  out.keyReads = std::move(keyReads);
  out.dos = std::move(dos);
  out.console = std::move(console);
  out.heap = std::make_unique<HeapBudget>(heap);
  return true;
}

}  // namespace dos
