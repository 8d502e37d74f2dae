// The end-to-end harness: a temporary drive tree, and runs of a built
// program against it with VELMOR_DRIVES pointing into that tree (or unset,
// with the program started inside it), keys on standard input, and the
// transcript (standard output) and exit code back.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

// A temporary folder that holds the drives of one test; removed at the end.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& rel) const;  // Root() + "/" + rel
  void MakeDir(const std::string& rel);
  void WriteFile(const std::string& rel, const std::string& content = "");
  std::string ReadFile(const std::string& rel) const;
  bool Exists(const std::string& rel) const;  // without following links
  // Every entry under rel, relative to it, sorted; directories end in "/".
  std::vector<std::string> List(const std::string& rel = "") const;

 private:
  std::string root_;
};

struct RunResult {
  int exitCode = -1;       // -1 when it did not exit normally
  int signal = 0;          // the signal that ended it, if any
  std::string transcript;  // standard output
  std::string errors;      // standard error
};

struct RunOptions {
  std::string program;                       // VELMOR_BIN by default
  std::vector<std::string> args;
  std::string keys;                          // standard input
  // Standard output and standard error: a pipe that the harness reads
  // (empty), closed ("&-", as the shell's >&-), or this file, device or
  // FIFO, opened for writing (a FIFO waits for its reader).
  std::string output;
  std::string errorOutput;
  std::string drives;                        // VELMOR_DRIVES, required
  std::string cwd;                           // required, inside the tree
  // No VELMOR_DRIVES at all (drives must be empty): the program maps its
  // start directory, cwd, as C:. HOME and XDG_CONFIG_HOME are set inside
  // the test's temporary folder and VELMOR_HOME is not, so the home is
  // the start directory's own below $XDG_CONFIG_HOME/velmor/trees/.
  bool noDriveMap = false;
  // More variables. Set already: TZ=UTC, HOME and VELMOR_HOME (with no
  // map, XDG_CONFIG_HOME) inside the test's temporary folder, outside its
  // drives; a HOME, VELMOR_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME or
  // VELMOR_LOG given here must lie inside a temporary folder too, and
  // VELMOR_DRIVES is never given here.
  std::map<std::string, std::string> env;
  int timeoutSeconds = 60;
  // Run as the unprivileged user 65534 when the tests run as root, so that
  // permissions bind the program (see GiveToUnprivilegedUser).
  bool unprivileged = false;
};

// As root: makes the whole tree belong to user and group 65534, as a user's
// own files belong to that user, so that an unprivileged run can reach it.
void GiveToUnprivilegedUser(const TempTree& tree);

// Runs the program; refuses (fails the test) unless every drive of the map
// (with no map, the working directory), the working directory and the
// homes lie inside a temporary folder.
RunResult RunVelmor(const RunOptions& options);

// A run held at its key reads: the test waits for a text of the transcript
// and for the program to wait for a key, changes the tree or sends a
// signal, and only then gives the next keys. Keys go through a pipe that is
// written only when the test says so.
class Session {
 public:
  // Starts the program; refuses (fails the test) as RunVelmor does.
  explicit Session(const RunOptions& options);
  ~Session();  // a program still running is killed
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Started() const { return pid_ > 0; }
  // Waits until the transcript holds text after the end of the text waited
  // for last, and then until the program waits for a key. False when the
  // program ended or the time ran out first.
  bool WaitFor(const std::string& text, int timeoutMs = 10000);
  // Only the first half of WaitFor: the text has come (the program may
  // still be at work).
  bool WaitForText(const std::string& text, int timeoutMs = 10000);
  // Waits until the program has written its banner, taken every key given
  // so far, its output is quiet and it sleeps: it waits for the next key.
  bool WaitForKeyRead(int timeoutMs = 10000);
  void Send(const std::string& keys);
  void CloseInput();  // the end of the piped input
  void Signal(int sig);
  pid_t Pid() const { return pid_; }
  const std::string& Transcript() const { return result_.transcript; }
  // Closes the input, waits for the end and gives what was collected.
  RunResult Finish();

 private:
  // Reads what the program wrote, waiting at most timeoutMs; false once
  // both outputs are closed.
  bool Pump(int timeoutMs);
  bool Sleeping() const;
  // The program runs behind a shell script (the Windows build under Wine),
  // whose own state is all the harness sees.
  bool ThroughScript() const;
  int PendingKeys() const;

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  bool outOpen_ = false, errOpen_ = false;
  size_t searchFrom_ = 0;
  int timeoutSeconds_ = 60;
  RunResult result_;
};

// One step of a held run: wait for the text (empty: only for the key
// read), run the action (which may change the tree), then send the keys.
struct Step {
  std::string waitFor;
  std::function<void()> action;
  std::string keys;
};

// Runs the program through the steps, sends the rest (keys for questions
// that may or may not come), then closes its input and collects the result.
// A step whose text never comes fails the test.
RunResult RunSteps(const RunOptions& options, const std::vector<Step>& steps,
                   const std::string& rest = "");

// A drive map entry "C=<tree>/<rel>".
std::string Drive(char letter, const TempTree& tree, const std::string& rel,
                  bool readOnly = false);

// A run on drive C: mapped to <tree>/c (read-only when asked), started in
// its root, with the given arguments and keys.
RunOptions OnDriveC(const TempTree& tree, std::vector<std::string> args = {},
                    std::string keys = "", bool readOnly = false);

// A file of the program's home that the harness sets (VELMOR_HOME, beside
// the drives), relative to the tree: where the report and a first
// VELMOR.CFG go.
std::string InHome(const std::string& name);

// OnDriveC with a VELMOR.CFG whose parms ask nothing beyond the finds: no
// sentence, no new list elements, empty directories removed without a
// query, nothing to offer to save; more parms may follow.
RunOptions QuietOnDriveC(TempTree& tree, const std::string& parms = "");

// Another process changing the tree: a thread that runs one round of
// changes after the other, without pause, from its making until it goes
// out of scope (however the test ends).
class ChangeLoop {
 public:
  explicit ChangeLoop(std::function<void()> round);
  ~ChangeLoop();
  ChangeLoop(const ChangeLoop&) = delete;
  ChangeLoop& operator=(const ChangeLoop&) = delete;
  size_t Rounds() const { return rounds_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<size_t> rounds_{0};
  std::thread thread_;
};

// Polls done every 20 ms until it holds or timeoutMs has passed.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// For runs on a real terminal: whether tmux is installed, and the screen of
// the pane that the tmux command (with its socket option) addresses.
bool TmuxAvailable();
std::string TmuxCapture(const std::string& tmux);

// The programs under test are the Windows ones, run under Wine (their
// end-to-end build defines VELMOR_E2E_WINDOWS): they name host paths the
// Windows way and end the lines of standard error in CR LF.
#ifdef VELMOR_E2E_WINDOWS
inline constexpr bool kWindowsPrograms = true;
#else
inline constexpr bool kWindowsPrograms = false;
#endif
// A host path of the tree as the programs name it: under Wine its Z: form
// with "\" between its names ("/tmp/x" is "Z:\tmp\x"), and a path
// relative to a drive's root ("docs/a.tmp") with "\" too.
std::string AsShown(const std::string& path);
// Standard error's lines with LF ends alone.
std::string ErrorLines(const RunResult& r);

// The transcript's lines, without their LF.
std::vector<std::string> Lines(const std::string& transcript);
// Whether the run's transcript holds this whole line.
bool HasLine(const RunResult& r, const std::string& line);
// How many times part stands in text (overlapping ones counted).
size_t Count(const std::string& text, const std::string& part);
// A count as the totals show it, its digits grouped by commas: 4,156.
std::string Grouped(size_t n);
// The warning that stands above "Erase? " for a backup without siblings.
std::string Alone(const std::string& name);

}  // namespace e2e
