// The program's home made, locked and named at start; the directory of a
// VELMOR.CFG outside it locked when the run first uses that file.
#include "platform/linux/program_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/dos.h"

namespace dos {
namespace {

constexpr char kHomeVar[] = "VELMOR_HOME: ";

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// An absolute host directory without ".", "..", repeated or trailing slashes.
std::string NormalDirectory(const std::string& dir) {
  std::string normal = std::filesystem::path(dir).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? resolved : std::string();
}

// The nearest ancestor of a missing directory that exists ("/" at last).
std::string NearestExisting(const std::string& dir) {
  std::string existing = DirectoryOf(dir);
  struct stat st;
  while (existing != "/" && ::stat(existing.c_str(), &st) != 0) existing = DirectoryOf(existing);
  return existing;
}

// The drive that holds a directory that does not exist yet: the one of its
// nearest existing ancestor, links resolved, with the missing rest.
Drive* DriveOfFuture(DriveTable& drives, const std::string& dir) {
  const std::string existing = NearestExisting(dir);
  const std::string resolved = Resolved(existing);
  std::vector<std::string> below;
  return resolved.empty() ? nullptr
                          : drives.DriveOf(resolved + dir.substr(existing.size()), below);
}

// Makes dir and its missing parents: the parents as `mkdir -p` makes them
// (the umask's mode), dir itself private to the user, as a configuration
// directory is. Only the missing ones are made, from the nearest existing
// ancestor down. False (errno set) when one cannot be made.
bool MakeDirectories(const std::string& dir) {
  size_t pos = NearestExisting(dir).size() + 1;
  while (pos <= dir.size()) {
    size_t end = dir.find('/', pos);
    if (end == std::string::npos) end = dir.size();
    const std::string part = dir.substr(0, end);
    const mode_t mode = end == dir.size() ? 0700 : 0777;
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    pos = end + 1;
  }
  return true;
}

}  // namespace

bool ProgramHome::Make(const std::string& hostDir, std::string& error) {
  const Drive* drive = DriveOfFuture(drives_, hostDir);
  if (drive != nullptr && drive->readOnly) {
    error = std::string(kHomeVar) + "the home " + hostDir +
            " cannot be made on the read-only drive " + drive->letter + ":";
    return false;
  }
  if (!MakeDirectories(hostDir)) {
    error = std::string(kHomeVar) + "the home " + hostDir + " cannot be made: " +
            std::strerror(errno);
    return false;
  }
  return true;
}

bool ProgramHome::Name(const std::string& resolved, bool ownDrive, std::string& error) {
  std::vector<std::string> rest;
  std::string dos;
  if (!ownDrive && drives_.DriveOf(resolved, rest) != nullptr &&
      paths_.DosPathOf(resolved, dos) == kOk && WithinDirLimit(dos)) {
    dos_ = dos;
    return true;
  }
  const char letter = drives_.AddUnlisted(resolved);
  if (letter == 0) {
    error = std::string(kHomeVar) + "the home " + resolved +
            " lies on no drive, and all 26 drive letters are mapped";
    return false;
  }
  dos_ = std::string{letter, ':', '\\'};
  return true;
}

bool ProgramHome::Prepare(const std::string& hostDir, bool ownDrive, std::string& error) {
  if (hostDir.empty() || hostDir[0] != '/') {
    error = std::string(kHomeVar) + "the home " + hostDir + " is not absolute";
    return false;
  }
  const std::string home = NormalDirectory(hostDir);
  struct stat st;
  if (::stat(home.c_str(), &st) != 0 && errno == ENOENT && !Make(home, error)) return false;
  if (::stat(home.c_str(), &st) != 0) {
    error = std::string(kHomeVar) + "the home " + home + " cannot be reached: " +
            std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = std::string(kHomeVar) + "the home " + home + " is not a directory";
    return false;
  }
  if (!locks_.Take(home, std::string(kHomeVar) + "the home " + home, error)) return false;
  const std::string resolved = Resolved(home);
  return Name(resolved.empty() ? home : resolved, ownDrive, error);
}

bool ProgramHome::Claim(const std::string& hostDir, const std::string& what,
                        std::string& error) {
  return locks_.Take(hostDir, what, error);
}

std::string ProgramHome::ExecutablePath() const {
  return dos_.back() == '\\' ? dos_ + "VELMOR.EXE" : dos_ + "\\VELMOR.EXE";
}

}  // namespace dos
