// The program's home: chosen at start, named in DOS form (also before it
// exists), and made when the first file is written in it.
#include "platform/linux/program_home.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/linux/dir_read.h"
#include "platform/linux/drive_map.h"

namespace dos {
namespace {

std::string DirectoryOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// An absolute host directory without ".", ".." or a trailing slash.
std::string NormalDirectory(const std::string& dir) {
  std::string normal = std::filesystem::path(dir).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::string JoinDos(const std::string& dir, const std::string& name) {
  return dir.back() == '\\' ? dir + name : dir + '\\' + name;
}

// Makes the directory and its missing parents, private to the user as a
// configuration directory is. False (errno set) when one cannot be made.
bool MakeDirectories(const std::string& dir) {
  size_t pos = 1;
  while (pos <= dir.size()) {
    size_t end = dir.find('/', pos);
    if (end == std::string::npos) end = dir.size();
    const std::string part = dir.substr(0, end);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    pos = end + 1;
  }
  return true;
}

}  // namespace

bool ProgramHome::FutureDosPathOf(const std::string& hostDir, std::string& dosPath,
                                  bool& missing) {
  if (hostDir.empty() || hostDir[0] != '/') return false;
  std::string existing = NormalDirectory(hostDir);
  std::vector<std::string> toMake;  // innermost first
  struct stat st;
  while (::stat(existing.c_str(), &st) != 0) {
    if (errno != ENOENT || existing == "/") return false;
    toMake.push_back(LastComponent(existing));
    existing = DirectoryOf(existing);
  }
  char resolved[PATH_MAX];
  if (!S_ISDIR(st.st_mode) || ::realpath(existing.c_str(), resolved) == nullptr ||
      paths_.DosPathOf(resolved, dosPath) != kOk) {
    return false;
  }
  missing = !toMake.empty();
  // The first missing directory gets the name that the view of its
  // existing parent would give it; each one below is alone in its parent.
  std::vector<std::string> parentNames;
  if (missing) {
    const int fd = ::open(resolved, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat dirStat;
    std::shared_ptr<DirView> view;
    if (fd >= 0 && ::fstat(fd, &dirStat) == 0 &&
        ReadDirView(fd, dirStat, cp_, mounts_, view, true) == kOk) {
      for (size_t i = 0; i < view->Size(); ++i) parentNames.push_back(view->At(i).hostName);
    }
    if (fd >= 0) ::close(fd);
  }
  for (auto it = toMake.rbegin(); it != toMake.rend(); ++it) {
    parentNames.push_back(*it);
    std::vector<std::string_view> names(parentNames.begin(), parentNames.end());
    dosPath = JoinDos(dosPath, AssignDosNames(names, cp_).back());
    parentNames.clear();
  }
  return WithinDirLimit(dosPath);
}

void ProgramHome::Choose(const std::string& askedHome, const std::string& programFile,
                         const std::string& startupDir) {
  bool missing = false;
  std::string dos;
  if (FutureDosPathOf(askedHome, dos, missing)) {
    dos_ = dos;
    if (missing) toMake_ = NormalDirectory(askedHome);
    return;
  }
  char resolved[PATH_MAX];
  if (::realpath(programFile.c_str(), resolved) != nullptr &&
      paths_.DosPathOf(DirectoryOf(resolved), dos) == kOk && WithinDirLimit(dos)) {
    dos_ = dos;
    return;
  }
  dos_ = startupDir;
}

void ProgramHome::MakeFor(const std::string& path) {
  if (toMake_.empty()) return;
  DosPath file, home;
  if (paths_.Parse(path, file) != kOk || file.parts.empty() ||
      paths_.Parse(dos_, home) != kOk) {
    return;
  }
  file.parts.pop_back();
  if (file.drive != home.drive || file.parts != home.parts) return;
  if (file.drive->readOnly) return;  // the write is refused as it is
  if (MakeDirectories(toMake_)) toMake_.clear();
}

std::string ProgramHome::ExecutablePath() const { return JoinDos(dos_, "VELMOR.EXE"); }

}  // namespace dos
