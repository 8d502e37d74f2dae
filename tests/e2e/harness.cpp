// The end-to-end harness: temporary trees and runs of the built programs.
#include "e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

// Builds throwaway directory trees and runs the program in them as a child process on three pipes.
// RunVelmor and Session both refuse options that point outside the temporary directory, then share
// Spawn, which sets up streams, arguments and a fixed environment. RunVelmor feeds all keys and
// collects both outputs in one poll loop. Session keeps the child waiting between keys, so that
// RunSteps can wait for a text, act and answer before Finish collects the exit status.
extern char** environ;

namespace e2e {
namespace fs = std::filesystem;

TempTree::TempTree() {
  std::string base = fs::temp_directory_path().string() + "/velmor-e2e-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) std::abort();
  root_ = buf.data();
}

TempTree::~TempTree() {
  std::error_code ec;
  // Give back write permission that a test took away, then remove all.
  for (auto it = fs::recursive_directory_iterator(
           root_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // chmod follows symlinks and could change a target outside the tree, so links are skipped. The
    // mode is restored before the increment that enters the directory.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      chmod(it->path().c_str(), 0755);
  }
  chmod(root_.c_str(), 0755);
  fs::remove_all(root_, ec);
}

std::string TempTree::Path(const std::string& rel) const {
  return rel.empty() ? root_ : root_ + "/" + rel;
}

void TempTree::MakeDir(const std::string& rel) { fs::create_directories(Path(rel)); }

void TempTree::WriteFile(const std::string& rel, const std::string& content) {
  fs::path p(Path(rel));
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << content;
}

// A missing file reads as an empty string, just like an empty one; Exists tells them apart.
std::string TempTree::ReadFile(const std::string& rel) const {
  std::ifstream in(Path(rel), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempTree::Exists(const std::string& rel) const {
  struct stat st;
  // lstat looks at the entry itself, so a dangling symlink still exists.
  return lstat(Path(rel).c_str(), &st) == 0;
}

std::vector<std::string> TempTree::List(const std::string& rel) const {
  std::vector<std::string> out;
  fs::path base(Path(rel));
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(base, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::string name = fs::relative(it->path(), base).string();
    if (it->is_directory(ec) && !it->is_symlink(ec)) name += "/";
    out.push_back(name);
  }
  // Directory iteration has no fixed order; sorting lets tests compare whole lists. A missing
  // directory gives an empty list.
  std::sort(out.begin(), out.end());
  return out;
}

// The owner becomes 65534, the same id that Spawn drops to for an unprivileged run, so the program
// owns the files it works on.
void GiveToUnprivilegedUser(const TempTree& tree) {
  if (geteuid() != 0) return;  // the tests' own user is unprivileged already
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(tree.Root(), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    EXPECT_EQ(lchown(it->path().c_str(), 65534, 65534), 0) << it->path();
  }
  EXPECT_EQ(chown(tree.Root().c_str(), 65534, 65534), 0) << tree.Root();
}

std::string Drive(char letter, const TempTree& tree, const std::string& rel,
                  bool readOnly) {
  // With readOnly, folder d becomes "D=<root>/d,ro"; callers join several drives with ";".
  return std::string(1, letter) + "=" + tree.Path(rel) + (readOnly ? ",ro" : "");
}

namespace {

// The program's home that a run with a map gets, in the test's folder.
constexpr char kHomeDir[] = "velmor-home";

bool InsideTemp(const std::string& path) {
  std::string tmp = fs::temp_directory_path().string();
  // rfind with position 0 tests the beginning only. The path need not exist, which matters for
  // homes that the program makes itself.
  return path.rfind(tmp + "/velmor-", 0) == 0 ||
         path.rfind(tmp + "/velmor-e2e-", 0) == 0;
}

// Every drive of the map must lie inside a temporary tree of this harness.
bool SafeDriveMap(const std::string& drives) {
  // Without this, an empty map would pass, because the loop would have no entry to reject.
  if (drives.empty()) return false;
  std::stringstream entries(drives);
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    size_t eq = entry.find('=');
    if (eq == std::string::npos) return false;
    // From "D=/tmp/velmor-e2e-ab/d,ro" this leaves the part after "=", and ",ro" is then cut only
    // at the very end.
    std::string dir = entry.substr(eq + 1);
    if (size_t comma = dir.rfind(",ro"); comma != std::string::npos &&
                                         comma + 3 == dir.size())
      dir.resize(comma);
    if (!InsideTemp(dir)) return false;
  }
  return true;
}

// The test's temporary folder: the first component below the temporary
// directory of a path inside it.
std::string TreeRootOf(const std::string& path) {
  const std::string tmp = fs::temp_directory_path().string() + "/";
  // "/tmp/velmor-e2e-ab/c/START" gives "/tmp/velmor-e2e-ab"; a path that is already the root has
  // no further slash and comes back whole.
  return path.substr(0, path.find('/', tmp.size()));
}

// The program's home, the user's home it is derived from, the user's data
// home (with the trash in it) and the journal are never the real ones: a
// test that sets one sets it inside a temporary folder.
bool SafeHomes(const RunOptions& o) {
  for (const char* name :
       {"VELMOR_HOME", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
        "VELMOR_LOG"}) {
    const auto it = o.env.find(name);
    if (it != o.env.end() && !it->second.empty() && !InsideTemp(it->second)) return false;
  }
  return true;
}

// The drives a run can reach lie inside a temporary folder: those of its
// map, or with no map the working directory that the program then maps as
// C: (a map given beside noDriveMap, in drives or in env, is refused).
bool SafeRun(const RunOptions& o) {
  if (!InsideTemp(o.cwd) || !SafeHomes(o)) return false;
  if (!o.noDriveMap) return SafeDriveMap(o.drives);
  return o.drives.empty() && o.env.count("VELMOR_DRIVES") == 0;
}

std::vector<std::string> BuildEnvironment(const RunOptions& o) {
  // The program's home lies in the test's folder, outside its drives (so
  // on a drive of its own, which no scan reaches), unless the test maps
  // the home on a drive itself. With no map the user's directories lie
  // there too, and the home is the start directory's own below them.
  const std::string root = TreeRootOf(o.cwd);
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/bin:/bin"}, {"TZ", "UTC"}, {"LANG", "C.UTF-8"},
      {"HOME", root + "/user"}};
  if (o.noDriveMap) {
    env["XDG_CONFIG_HOME"] = root + "/user/.config";
  } else {
    env["VELMOR_DRIVES"] = o.drives;
    env["VELMOR_HOME"] = root + "/" + kHomeDir;
  }
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS",
                           "TSAN_OPTIONS", "VELMOR_THREADS"})
    if (const char* v = getenv(keep)) env[keep] = v;
  for (const auto& [k, v] : o.env) env[k] = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

void DrainInto(int fd, std::string& sink, bool& open) {
  char buf[65536];
  // A single read per call, made after poll reports the descriptor, does not wait for more data.
  // Zero means end of file; EINTR and EAGAIN leave the stream open for a later try.
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) sink.append(buf, static_cast<size_t>(n));
  else if (n == 0 || (errno != EINTR && errno != EAGAIN)) open = false;
}

constexpr const char* kSetpriv = "/usr/bin/setpriv";

constexpr const char* kClosed = "&-";

// Standard output or error (fd) as the options ask: closed, a file opened
// for writing, or the write end of the pipe given.
void PlaceOutput(posix_spawn_file_actions_t& actions, int fd,
                 const std::string& where, int pipeEnd) {
  if (where.empty()) {
    posix_spawn_file_actions_adddup2(&actions, pipeEnd, fd);
  } else if (where == kClosed) {
    posix_spawn_file_actions_addclose(&actions, fd);
  } else {
    posix_spawn_file_actions_addopen(&actions, fd, where.c_str(), O_WRONLY, 0);
  }
}

// Starts the program with its standard streams on pipes (or the outputs
// that the options name); the parent's ends come back in in, out and err
// (-1 for an output that is no pipe). False (the test failed) when it
// cannot start.
bool Spawn(const RunOptions& o, pid_t& pid, int& inFd, int& outFd, int& errFd) {
  std::string program = o.program.empty() ? VELMOR_BIN : o.program;
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  PlaceOutput(actions, 1, o.output, out[1]);
  PlaceOutput(actions, 2, o.errorOutput, err[1]);
  // Nothing else of the test process (the test runner's pipes included)
  // reaches the program or a batch file it starts.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawn_file_actions_addchdir_np(&actions, o.cwd.c_str());

  std::vector<std::string> argStore = {program};
  argStore.insert(argStore.end(), o.args.begin(), o.args.end());
  if (o.unprivileged && geteuid() == 0) {
    // setpriv drops to the user and execs the program in the same process.
    argStore.insert(argStore.begin(), {kSetpriv, "--reuid=65534", "--regid=65534",
                                       "--clear-groups", "--"});
  }
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = BuildEnvironment(o);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  int rc = posix_spawn(&pid, argStore.front().c_str(), &actions, nullptr, argv.data(),
                       envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(rc);
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return false;
  }
  signal(SIGPIPE, SIG_IGN);
  inFd = in[1];
  outFd = out[0];
  errFd = err[0];
  // An output that is no pipe: the harness's end is closed, so that the
  // program alone holds the pipe that it does not use.
  if (!o.output.empty()) {
    close(outFd);
    outFd = -1;
  }
  if (!o.errorOutput.empty()) {
    close(errFd);
    errFd = -1;
  }
  return true;
}

bool SafeOutputs(const RunOptions& o) {
  for (const std::string* where : {&o.output, &o.errorOutput})
    if (!where->empty() && *where != kClosed && *where != "/dev/full" &&
        !InsideTemp(*where))
      return false;
  return true;
}

}  // namespace

RunResult RunVelmor(const RunOptions& o) {
  RunResult result;
  if (!SafeRun(o) || !SafeOutputs(o)) {
    ADD_FAILURE() << "refusing to run outside a temporary tree: " << o.drives;
    return result;
  }
  pid_t pid;
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if (!Spawn(o, pid, in[1], out[0], err[0])) return result;
  size_t written = 0;
  if (o.keys.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  bool outOpen = out[0] >= 0, errOpen = err[0] >= 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeoutSeconds);
  bool killed = false;
  while (outOpen || errOpen || in[1] >= 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      killed = true;
      ADD_FAILURE() << "program timed out";
      break;
    }
    std::vector<pollfd> fds;
    if (outOpen) fds.push_back({out[0], POLLIN, 0});
    if (errOpen) fds.push_back({err[0], POLLIN, 0});
    if (in[1] >= 0) fds.push_back({in[1], POLLOUT, 0});
    if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) break;
    for (const pollfd& p : fds) {
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR | POLLOUT))) continue;
      if (p.fd == out[0]) DrainInto(out[0], result.transcript, outOpen);
      else if (p.fd == err[0]) DrainInto(err[0], result.errors, errOpen);
      else if (p.fd == in[1]) {
        ssize_t n = write(in[1], o.keys.data() + written, o.keys.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        if (n < 0 || written == o.keys.size()) {
          close(in[1]);
          in[1] = -1;
        }
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  if (out[0] >= 0) close(out[0]);
  if (err[0] >= 0) close(err[0]);
  // Without an output to read to its end, the end is waited for here.
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(pid, &status, killed ? 0 : WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) break;
    if (ended == 0 && std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      killed = true;
      ADD_FAILURE() << "program timed out";
    }
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// ---- Held runs ----

Session::Session(const RunOptions& o) : timeoutSeconds_(o.timeoutSeconds) {
  if (!SafeRun(o) || !SafeOutputs(o)) {
    ADD_FAILURE() << "refusing to run outside a temporary tree: " << o.drives;
    return;
  }
  pid_t pid;
  if (!Spawn(o, pid, in_, out_, err_)) return;
  pid_ = pid;
  outOpen_ = out_ >= 0;
  errOpen_ = err_ >= 0;
  if (!o.keys.empty()) Send(o.keys);
}

Session::~Session() {
  // Finish sets pid_ to -1, so only an unfinished child is killed and reaped here.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  for (int fd : {in_, out_, err_})
    if (fd >= 0) close(fd);
}

// Reads at most once from each ready stream. False means that both streams are closed, not that
// nothing arrived in time.
bool Session::Pump(int timeoutMs) {
  if (!outOpen_ && !errOpen_) return false;
  std::vector<pollfd> fds;
  if (outOpen_) fds.push_back({out_, POLLIN, 0});
  if (errOpen_) fds.push_back({err_, POLLIN, 0});
  if (poll(fds.data(), fds.size(), timeoutMs) > 0) {
    for (const pollfd& p : fds) {
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (p.fd == out_) DrainInto(out_, result_.transcript, outOpen_);
      else DrainInto(err_, result_.errors, errOpen_);
    }
  }
  return outOpen_ || errOpen_;
}

// Whether the program waits for a key: its main thread blocked in the
// keyboard's wait, a ppoll of one descriptor without a time limit. Sleeping
// alone is not enough: at its start the program also sleeps while its
// threads start, before its break handlers are in place, and a break sent
// then kills it. A program run through a shell script (the Windows build
// under Wine) is judged by the state of its process alone.
bool Session::Sleeping() const {
  const std::string proc = "/proc/" + std::to_string(pid_);
  std::ifstream in(proc + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size() ||
      stat[close + 2] != 'S') {
    return false;
  }
  if (ThroughScript()) return true;
  // "<number> <arg1> ... <arg6> <sp> <pc>": ppoll(fds, 1, NULL, ...).
  std::ifstream calls(proc + "/syscall");
  long number = -1;
  std::string fds, count, limit;
  calls >> number >> fds >> count >> limit;
  return calls && number == SYS_ppoll && count == "0x1" && limit == "0x0";
}

bool Session::ThroughScript() const {
  std::error_code error;
  const std::string exe =
      std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/exe", error)
          .filename()
          .string();
  return exe == "sh" || exe == "dash" || exe == "bash";
}

int Session::PendingKeys() const {
  int pending = 0;
  // FIONREAD reports the bytes sent but not yet read by the program; closed input counts as none.
  if (in_ < 0 || ioctl(in_, FIONREAD, &pending) != 0) return 0;
  return pending;
}

bool Session::WaitForKeyRead(int timeoutMs) {
  if (pid_ <= 0) return false;
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(timeoutMs);
  int quiet = 0;  // samples in a row without output, keys or running
  while (std::chrono::steady_clock::now() < deadline) {
    const size_t before = result_.transcript.size() + result_.errors.size();
    if (!Pump(5)) return false;
    // A program waits for a key only once its banner is out: before that
    // it may sleep while it starts (its threads), with no handler of the
    // break installed yet.
    const bool calm =
        result_.transcript.size() + result_.errors.size() == before &&
        !result_.transcript.empty() && PendingKeys() == 0 && Sleeping();
    quiet = calm ? quiet + 1 : 0;
    // A program behind a script (Wine) shows no wait of its own: only a
    // longer silence tells a key read from a pause of its start.
    if (quiet >= (ThroughScript() ? 40 : 3)) return true;
  }
  return false;
}

bool Session::WaitForText(const std::string& text, int timeoutMs) {
  if (pid_ <= 0) return false;
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(timeoutMs);
  while (true) {
    const size_t at = result_.transcript.find(text, searchFrom_);
    if (at != std::string::npos) {
      // The next search starts behind this match, so waiting twice for the same question needs it
      // to appear twice.
      searchFrom_ = at + text.size();
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The last read may bring the text together with the end of output; the second search keeps
    // that match for the next pass.
    if (!Pump(20) &&
        result_.transcript.find(text, searchFrom_) == std::string::npos)
      return false;
  }
}

bool Session::WaitFor(const std::string& text, int timeoutMs) {
  auto start = std::chrono::steady_clock::now();
  if (!WaitForText(text, timeoutMs)) return false;
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  return WaitForKeyRead(
      std::max<int>(timeoutMs - static_cast<int>(spent.count()), 1000));
}

void Session::Send(const std::string& keys) {
  if (in_ < 0) return;
  size_t written = 0;
  while (written < keys.size()) {
    ssize_t n = write(in_, keys.data() + written, keys.size() - written);
    // An interrupted write is retried and a partial one continued; any other failure drops the
    // remaining keys silently.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
}

void Session::CloseInput() {
  if (in_ >= 0) close(in_);
  // The -1 makes a second call harmless and keeps the destructor from closing a reused descriptor.
  in_ = -1;
}

void Session::Signal(int sig) {
  // After Finish pid_ is -1, and kill with -1 would signal every process the user may reach.
  if (pid_ > 0) kill(pid_, sig);
}

RunResult Session::Finish() {
  // A program still waiting for a key now sees the end of input and can finish, instead of running
  // into the timeout.
  CloseInput();
  if (pid_ <= 0) return result_;
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::seconds(timeoutSeconds_);
  while (Pump(100)) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      ADD_FAILURE() << "program timed out";
      break;
    }
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // A reaped pid may be given to another process, so it is forgotten; a second Finish returns the
  // stored result.
  pid_ = -1;
  if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
  return result_;
}

RunResult RunSteps(const RunOptions& options, const std::vector<Step>& steps,
                   const std::string& rest) {
  Session session(options);
  for (const Step& step : steps) {
    // A step without a text waits just for the next key read.
    const bool reached = step.waitFor.empty() ? session.WaitForKeyRead()
                                              : session.WaitFor(step.waitFor);
    if (!reached) {
      ADD_FAILURE() << "never came: \"" << step.waitFor << "\"\n"
                    << session.Transcript();
      break;
    }
    // The action runs while the program is held at its question, so changes to the tree are in
    // place before the answer arrives.
    if (step.action) step.action();
    session.Send(step.keys);
  }
  session.Send(rest);
  return session.Finish();
}

RunOptions OnDriveC(const TempTree& tree, std::vector<std::string> args,
                    std::string keys, bool readOnly) {
  RunOptions o;
  o.drives = Drive('C', tree, "c", readOnly);
  o.cwd = tree.Path("c");
  o.args = std::move(args);
  o.keys = std::move(keys);
  return o;
}

std::string InHome(const std::string& name) { return std::string(kHomeDir) + "/" + name; }

RunOptions QuietOnDriveC(TempTree& tree, const std::string& parms) {
  // This replaces any VELMOR.CFG in c, so a test with its own must write it afterwards.
  tree.WriteFile("c/VELMOR.CFG", "Parms: /C /K- /R- " + parms + "\r\n");
  return OnDriveC(tree);
}

ChangeLoop::ChangeLoop(std::function<void()> round)
    : thread_([this, round = std::move(round)] {
        while (!stop_.load()) {
          round();
          rounds_.fetch_add(1);
        }
      }) {}

ChangeLoop::~ChangeLoop() {
  stop_ = true;
  thread_.join();
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A last check catches a condition that came true during the final sleep, and gives a zero
  // timeout one try.
  return done();
}

bool TmuxAvailable() { return std::system("command -v tmux > /dev/null 2>&1") == 0; }

std::string TmuxCapture(const std::string& tmux) {
  std::string out;
  // The argument is a shell command prefix, so it may carry tmux options; on failure the result is
  // an empty string.
  FILE* pipe = popen((tmux + " capture-pane -p 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

std::string AsShown(const std::string& path) {
  if (!kWindowsPrograms) return path;
  std::string shown = path.rfind('/', 0) == 0 ? "Z:" + path : path;
  std::replace(shown.begin(), shown.end(), '/', '\\');
  return shown;
}

std::string ErrorLines(const RunResult& r) {
  std::string lines = r.errors;
  std::erase(lines, '\r');
  return lines;
}

// A final line break adds no empty entry, and "\r" stays in the line: "a\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> Lines(const std::string& transcript) {
  std::vector<std::string> lines;
  std::stringstream s(transcript);
  std::string line;
  while (std::getline(s, line)) lines.push_back(line);
  return lines;
}

bool HasLine(const RunResult& r, const std::string& line) {
  for (const std::string& l : Lines(r.transcript))
    if (l == line) return true;
  return false;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Moving on by one character also counts overlapping matches, such as two neighbouring lines
  // that share the "\r\n" between them.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

std::string Grouped(size_t n) {
  std::string digits = std::to_string(n);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string Alone(const std::string& name) {
  // The text ends in a line break, so it suits a search in the transcript, not HasLine, whose
  // lines have none.
  return "WARNING: In the directory exist this files with name \"" + name +
         "\" only.\n";
}

}  // namespace e2e
