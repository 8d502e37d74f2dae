// Starting the Linux host: the GNU options and --undo answered;
// VELMOR_DRIVES (or the start directory as C:), VELMOR_HOME (or its
// default), VELMOR_HEAP, VELMOR_THREADS, VELMOR_HOSTNAMES, VELMOR_TRASH and
// VELMOR_LOG checked, the Linux Dos built on the host's current directory
// with its home taken for the run, the console (with the break signals and
// the terminal restore) created, and both handed to the caller with the
// heap budget.
#include "platform/host.h"

#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/host_console.h"
#include "platform/host_settings.h"
#include "platform/linux/drive_map.h"
#include "platform/linux/home_choice.h"
#include "platform/linux/linux_console.h"
#include "platform/linux/linux_dos.h"
#include "platform/linux/system_dirs.h"
#include "platform/linux/trash_undo.h"

namespace dos {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : value;
}

std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? resolved : std::string();
}

// The user's cache directory for the program: $XDG_CACHE_HOME/velmor, or
// ~/.cache/velmor; empty when neither is an absolute path.
std::string CacheDirectory() {
  const std::string xdg = Variable("XDG_CACHE_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/velmor";
  const std::string home = Variable("HOME");
  if (!home.empty() && home[0] == '/') return home + "/.cache/velmor";
  return {};
}

std::string StartDirectory() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : std::string();
}

// The drive map: VELMOR_DRIVES, or with no such variable the start
// directory as C:, which must then lie outside the installed system and
// every version-control directory (no map is no explicit choice of them).
bool ReadDriveMap(const std::string& hostRoot, const std::string& startDir,
                  std::vector<DriveMapping>& drives, std::string& error) {
  const char* map = std::getenv("VELMOR_DRIVES");
  if (map != nullptr) return ParseDriveMap(map, drives, error);
  return MayStartIn(hostRoot, startDir, error) &&
         DefaultDriveMap(startDir, drives, error);
}

// The program's home from VELMOR_HOME and the user's directories, with the
// running program's directory and the drives to tell a portable install.
bool ReadHome(const LinuxDos::Options& options, const std::string& startDir,
              std::string& home, std::string& apart, std::string& error) {
  HomeSettings settings;
  settings.velmorHome = Variable("VELMOR_HOME");
  settings.xdgConfigHome = Variable("XDG_CONFIG_HOME");
  settings.userHome = Variable("HOME");
  settings.driveMapGiven = std::getenv("VELMOR_DRIVES") != nullptr;
  HomePlaces places;
  const std::string program = Resolved(options.programFile);
  const size_t slash = program.rfind('/');
  if (slash != std::string::npos) places.programDir.assign(program, 0, slash > 0 ? slash : 1);
  for (const DriveMapping& drive : options.drives) {
    const std::string root = Resolved(drive.root);
    if (!root.empty()) places.driveRoots.push_back(root);
  }
  places.startDir = startDir;
  return ChooseHome(settings, places, home, error, &apart);
}

// The home trash: $XDG_DATA_HOME/Trash, else $HOME/.local/share/Trash
// (relative values ignored, as the XDG directories say). Empty: none.
std::string HomeTrash() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* user = std::getenv("HOME");
  if (data != nullptr && *data == '/') return std::string(data) + "/Trash";
  if (user != nullptr && *user == '/') return std::string(user) + "/.local/share/Trash";
  return "";
}

}  // namespace

bool AnswerUndo(int argc, char** argv, int& exitCode) {
  std::string_view log;
  const UndoRequest request = UndoOption(argc, argv, log);
  if (request == UndoRequest::kNotUndo) return false;
  if (request == UndoRequest::kUndoMalformed) {
    std::fputs("velmor: --undo takes one argument, the journal file (VELMOR_LOG)\n", stderr);
    exitCode = 2;
    return true;
  }
  exitCode = UndoLastRun(std::string(log), [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  });
  std::fflush(stdout);
  return true;
}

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
               std::string& error, const TestHost& test) {
  // A view of a big directory is freed as soon as the walk is past it, on
  // whichever thread made it: blocks of 64 KiB and more (the names of a
  // directory of a few thousand entries) are given back to the system at
  // once rather than kept in that thread's heap (the C library would raise
  // the limit to the largest block freed, and sixteen threads would each
  // keep a big directory's worth, cut up by the smaller blocks between).
  ::mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  // Before anything is opened: a closed standard output must stay closed.
  if (!OccupyClosedStandardDescriptors(error)) return false;
  LinuxDos::Options options;
  options.codePage = codePage;
  if (!test.hostRoot.empty()) options.hostRoot = test.hostRoot;
  for (int i = 1; i < argc; ++i) options.args.emplace_back(argv[i]);

  const std::string startDir = StartDirectory();
  if (!ReadDriveMap(options.hostRoot, startDir, options.drives, error) ||
      !ReadHome(options, startDir, options.home, options.homesApart, error)) {
    return false;
  }
  size_t heap = HeapBudget::kDefault;
  const char* heapValue = std::getenv("VELMOR_HEAP");
  if (heapValue && !ParseHeapBudget(heapValue, heap, error)) return false;
  options.threads = DefaultThreadCount();
  const char* threadsValue = std::getenv("VELMOR_THREADS");
  if (threadsValue && !ParseThreadCount(threadsValue, options.threads, error)) {
    return false;
  }
  // Unless a count was chosen, twice as many once the reads wait for the
  // disk (a cold cache of 200,000 files: 0.28 s, against 0.31 s with the
  // CPUs' count alone).
  options.diskThreads = threadsValue ? options.threads : 2 * options.threads;
  options.cacheDir = CacheDirectory();
  const char* hostNames = std::getenv("VELMOR_HOSTNAMES");
  if (hostNames && !ParseSwitchSetting("VELMOR_HOSTNAMES", hostNames,
                                       options.showHostNames, error)) {
    return false;
  }
  const char* trash = std::getenv("VELMOR_TRASH");
  if (trash && !ParseSwitchSetting("VELMOR_TRASH", trash, options.useTrash, error)) {
    return false;
  }
  options.homeTrash = HomeTrash();
  const char* log = std::getenv("VELMOR_LOG");
  if (log && !ParseJournalPath(log, false, options.journalFile, error)) return false;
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
