// The process side: environment, command tail, the program's image, Exec
// and the end of the program.
#include "platform/linux/host_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/linux/drive_map.h"
#include "platform/linux/host_errno.h"

extern char** environ;

namespace dos {
namespace {

// The words of a command tail, split at blanks and tabs.
std::vector<std::string> WordsOf(std::string_view tail) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < tail.size()) {
    const size_t start = tail.find_first_not_of(" \t", pos);
    if (start == std::string_view::npos) break;
    size_t end = tail.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = tail.size();
    words.emplace_back(tail.substr(start, end - start));
    pos = end;
  }
  return words;
}

// A host argument in the code page: each UTF-8 character that the page has
// becomes its byte, anything else stays as it is.
std::string ArgumentInCodePage(std::string_view arg, CodePage cp) {
  std::string out;
  size_t pos = 0;
  while (pos < arg.size()) {
    const size_t start = pos;
    char32_t ch = 0;
    uint8_t byte = 0;
    if (DecodeUtf8(arg, pos, ch) && UnicodeToCodePage(cp, ch, byte)) {
      out += static_cast<char>(byte);
    } else {
      out.append(arg.substr(start, pos - start));
    }
  }
  return out;
}

}  // namespace

void HostProcess::TellUser(const std::string& line) {
  if (console_) console_->Flush();
  const std::string shown = "velmor: " + line + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
}

std::string HostProcess::GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (name != "PATH") return value == nullptr ? std::string() : value;

  // Each host directory that exists, lies on a drive and can be named
  // within the limits, as its DOS path; the program's home last, as a DOS
  // install puts the program's directory on PATH, so that a VELMOR.CFG
  // saved there is found from any start directory.
  std::string dosPath;
  bool homeOnPath = false;
  std::string_view rest = value == nullptr ? std::string_view() : value;
  while (value != nullptr) {
    const size_t colon = rest.find(':');
    std::string entry(rest.substr(0, colon));
    if (entry.empty()) entry.push_back('.');  // the current directory
    char resolved[PATH_MAX];
    struct stat st;
    std::string dir;
    if (::realpath(entry.c_str(), resolved) != nullptr &&
        ::stat(resolved, &st) == 0 && S_ISDIR(st.st_mode) &&
        paths_.DosPathOf(resolved, dir) == kOk && WithinDirLimit(dir)) {
      if (!dosPath.empty()) dosPath += ';';
      dosPath += dir;
      homeOnPath = homeOnPath || dir == home_.DosDir();
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  if (!homeOnPath) {
    if (!dosPath.empty()) dosPath += ';';
    dosPath += home_.DosDir();
  }
  return dosPath;
}

std::string HostProcess::CommandTail() {
  std::string tail;
  for (size_t i = 0; i < args_.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += ArgumentInCodePage(args_[i], cp_);
  }
  return tail;
}

int HostProcess::ReadExecutableImage(std::string& image) {
  const int fd = ::open(programFile_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return DosCodeOf(errno);
  // Read straight into the image, all of it in one read where the file
  // allows: no chunk buffer to copy from, one call instead of one per 64 KiB.
  std::string bytes;
  struct stat st;
  size_t expected = 64 * 1024;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    expected = static_cast<size_t>(st.st_size) + 1;  // + 1: the end is seen
  }
  size_t used = 0;
  while (true) {
    if (used == bytes.size()) bytes.resize(used < expected ? expected : 2 * used);
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int code = DosCodeOf(errno);
      ::close(fd);
      return code;
    }
    used += static_cast<size_t>(got);
  }
  ::close(fd);
  bytes.resize(used);
  image = std::move(bytes);
  return kOk;
}

int HostProcess::Exec(const std::string& program, const std::string& tail) {
  // The program may change the tree: nothing read before it is used.
  if (readAhead_) readAhead_->Forget();
  views_.ProgramRan();
  std::vector<std::string> words = WordsOf(tail);
  if (!program.empty()) {
    // A host program, with the words of the tail as its arguments.
    words.insert(words.begin(), program);
    return RunChild(program, words, program.find('/') == std::string::npos);
  }
  // The layer's own interpreter: "/C batch item" runs the batch file's host
  // file with /bin/sh, the item's host path as its argument.
  if (words.size() != 3 || UpCase(words[0]) != "/C") return kFileNotFound;
  std::string batch, item;
  int code = paths_.HostPathOf(words[1], batch);
  if (code != kOk) return code == kPathNotFound ? kPathNotFound : kFileNotFound;
  // Only a regular file is run: a FIFO would hold the shell, and a link is
  // never followed.
  struct stat st;
  if (::lstat(batch.c_str(), &st) != 0) return kFileNotFound;
  if (!S_ISREG(st.st_mode)) return kAccessDenied;
  std::string itemPath = words[2];
  if (itemPath.size() > 3 && itemPath.back() == '\\') itemPath.pop_back();
  code = paths_.HostPathOf(itemPath, item);
  if (code != kOk) return code == kPathNotFound ? kPathNotFound : kFileNotFound;
  return RunChild("/bin/sh", {"/bin/sh", batch, item}, false);
}

int HostProcess::RunChild(const std::string& file,
                          const std::vector<std::string>& args, bool searchPath) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  if (console_) {
    console_->Flush();
    console_->Suspend();
  }
  pid_t pid = 0;
  const int err = searchPath
                      ? ::posix_spawnp(&pid, file.c_str(), nullptr, nullptr,
                                       argv.data(), environ)
                      : ::posix_spawn(&pid, file.c_str(), nullptr, nullptr,
                                      argv.data(), environ);
  if (err == 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (console_) console_->Resume();
  switch (err) {
    case 0:
      return kOk;  // it ran; its own exit status is not looked at
    case ENOENT:
    case ENOTDIR:
      return kFileNotFound;
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
      return kNotEnoughMemory;
    default:
      return kAccessDenied;
  }
}

void HostProcess::Terminate(int exitCode) {
  if (readAhead_) readAhead_->Stop();  // and none is waited for
  if (console_) console_->Finish();
  std::exit(exitCode);
}

std::string HostProcess::UpCase(const std::string& name) const {
  std::string upper(name);
  for (char& c : upper) {
    c = static_cast<char>(DosUpCase(cp_, static_cast<uint8_t>(c)));
  }
  return upper;
}

}  // namespace dos
