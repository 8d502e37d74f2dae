// Starting the host layer: the settings of the environment
// (VELMOR_DRIVES, VELMOR_HOME, VELMOR_HEAP, VELMOR_TRASH, VELMOR_LOG, ...),
// the drive map and current directory, the console backends, the break
// signals and the terminal restore; and the undo of a run (--undo), which
// is answered before any of that.
//
// Each host implements these in its own folder (src/platform/linux/).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/heap_budget.h"
#include "platform/key_epoch.h"

namespace dos {

// The services of the host, which the caller owns and keeps for as long as
// the run uses them: the disk and process services, the console, and the
// heap budget of the program's lists. The console comes first so that it
// goes after the Dos that uses it.
struct HostServices {
  // The count of key reads that the console keeps and the Dos consults
  // (null where the host reads nothing ahead); it outlives both.
  std::unique_ptr<KeyEpoch> keyReads;
  std::unique_ptr<Console> console;
  std::unique_ptr<Dos> dos;
  std::unique_ptr<HeapBudget> heap;
};

// What only a test build of the program hands the host (the shipped
// programs never set it): the directory that stands for the host's root in
// the rules on the installed system (its system directories, its dpkg
// records); empty for the real one.
struct TestHost {
  std::string hostRoot;
};

// Reads the host settings (VELMOR_DRIVES, VELMOR_HOME, VELMOR_HEAP,
// VELMOR_THREADS, VELMOR_HOSTNAMES where the host shows host names), builds
// the host's Dos over argv[1..] and its console in codePage (which installs
// the break signals and the terminal restore), and a heap budget of the
// asked size, and hands all three to out (set only on success; nothing is
// installed anywhere else). The Dos runs child programs beside that console
// and finishes it in Terminate, so out.console must live as long as
// out.dos. On a malformed setting it answers false, out is left as it was
// and error names the variable and what is wrong (one line, for standard
// error).
bool StartHost(int argc, char** argv, CodePage codePage, HostServices& out,
               std::string& error, const TestHost& test = TestHost());

// The GNU options, before the DOS program starts: with --help or --version
// as the only argument, writes helpText (code-page text, lines ending in
// LF) or versionLine to standard output in UTF-8 and answers true; the
// program then ends with exit code 0. Any other command line is left to
// the program (false).
bool AnswerGnuOption(int argc, char** argv, CodePage codePage,
                     std::string_view helpText, std::string_view versionLine);

// `--undo LOG`, before the DOS program starts: puts back what the last run
// recorded in the journal LOG moved to the trash, one line for each item
// on standard output (in English, as the GNU options are, with the host's
// paths), and answers true with the exit code (0 only when every item was
// restored). Nothing is appended to LOG. Any other command line is left to
// the program (false).
bool AnswerUndo(int argc, char** argv, int& exitCode);

}  // namespace dos
