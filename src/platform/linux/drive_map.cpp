// VELMOR_DRIVES parsed and checked, the match of host paths
// against the drive roots, and the drive table with the current directories.
#include "platform/linux/drive_map.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/host_settings.h"

namespace dos {
namespace {

constexpr std::string_view kDrivesVar = "VELMOR_DRIVES: ";
constexpr size_t kMaxDirPath = 67;

// The parts are views into text, so text must outlive them. Separators that touch, or stand at an
// end, give empty parts ("a;;b" gives "a", "" and "b"), and an empty text gives one empty part;
// callers drop those they don't want.
std::vector<std::string_view> SplitOn(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos
                                           ? std::string_view::npos
                                           : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The components of an absolute path: empty ones and "." dropped.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  for (std::string_view part : SplitOn(path, '/')) {
    // A ".." stays as an ordinary part. "/" has no parts at all, which is why LongestRootOf finds
    // that it leads every path.
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  return parts;
}

// Folds ASCII letters only, whatever the locale; all other bytes must be equal as they are.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Takes the options off the end of a drive's directory: ",ro" and ",xdev",
// in either order, each at most once. Any other comma belongs to the
// directory's name.
void TakeOptions(std::string_view& dir, DriveMapping& mapping) {
  // Works from the end inwards: "/a,b,ro,xdev" loses "xdev", then "ro", and stops at "b", leaving
  // "/a,b".
  while (true) {
    const size_t comma = dir.rfind(',');
    if (comma == std::string_view::npos) return;
    const std::string_view option = dir.substr(comma + 1);
    bool* mark = nullptr;
    if (EqualsIgnoringCase(option, "ro")) mark = &mapping.readOnly;
    if (EqualsIgnoringCase(option, "xdev")) mark = &mapping.stayOnRootFs;
    // A flag already set means the option was taken before, so "/a,ro,ro" loses one ",ro" and the
    // directory is "/a,ro".
    if (mark == nullptr || *mark) return;
    *mark = true;
    dir = dir.substr(0, comma);
  }
}

// One "X=HOSTDIR[,ro][,xdev]" entry.
bool ParseEntry(std::string_view entry, DriveMapping& mapping, std::string& error) {
  // The first "=" divides the entry, so the directory may hold others. It can't hold a ";", as
  // ParseDriveMap has split there already.
  const size_t equals = entry.find('=');
  if (equals == std::string_view::npos) {
    error = std::string(kDrivesVar) + "entry " + QuotedSetting(entry) +
            " is not of the form X=DIRECTORY";
    return false;
  }
  const std::string_view letter = entry.substr(0, equals);
  // Only capitals pass, so the letters of a parsed map can be compared as they stand, both for
  // duplicates and in DriveTable::Find.
  if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') {
    error = std::string(kDrivesVar) + QuotedSetting(letter) +
            " is not a drive letter from A to Z";
    return false;
  }
  mapping.letter = letter[0];
  std::string_view dir = entry.substr(equals + 1);
  // Both flags must be false before TakeOptions, which takes a set flag as an option already seen.
  mapping.readOnly = false;
  mapping.stayOnRootFs = false;
  TakeOptions(dir, mapping);
  // Tested after the options are off, so "C=,ro" is refused for its empty directory.
  if (dir.empty() || dir[0] != '/') {
    error = std::string(kDrivesVar) + "the directory of drive " + mapping.letter +
            ": is not absolute: " + QuotedSetting(dir);
    return false;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  mapping.root = std::string(dir);
  return true;
}

// realpath fails when a component is missing; the path is then only tidied as text, "/a//./b/" to
// "/a/b", with links and ".." left in.
std::string Canonical(const std::string& root) {
  char resolved[PATH_MAX];
  if (::realpath(root.c_str(), resolved) != nullptr) return resolved;
  std::string lexical;
  for (std::string_view part : Components(root)) {
    lexical += '/';
    lexical += part;
  }
  // Only a root without components, such as "/", leaves the text empty.
  return lexical.empty() ? "/" : lexical;
}

// Drive numbers count from 1, so 3 gives 'C'. Anything else comes back unchanged, 0 included:
// callers put the current drive in its place first.
char LetterOf(char letter) {
  if (letter >= 1 && letter <= 26) return static_cast<char>('A' + letter - 1);
  if (letter >= 'a' && letter <= 'z') return static_cast<char>(letter - 'a' + 'A');
  return letter;
}

}  // namespace

bool ParseDriveMap(std::string_view value, std::vector<DriveMapping>& drives,
                   std::string& error) {
  // After a failure drives may still hold the entries before the faulty one, so it is of use only
  // when the result is true.
  drives.clear();
  for (std::string_view entry : SplitOn(value, ';')) {
    if (entry.empty()) continue;  // "C=/a;" or "C=/a;;D=/b"
    DriveMapping mapping;
    if (!ParseEntry(entry, mapping, error)) return false;
    for (const DriveMapping& earlier : drives) {
      if (earlier.letter == mapping.letter) {
        error = std::string(kDrivesVar) + "drive " + mapping.letter +
                ": is mapped more than once";
        return false;
      }
    }
    // The order of the entries is kept, as DriveTable makes the first one the current drive.
    drives.push_back(mapping);
  }
  if (drives.empty()) {
    error = std::string(kDrivesVar) + "no drive is mapped: " + QuotedSetting(value);
    return false;
  }
  return true;
}

bool DefaultDriveMap(const std::string& startDir, std::vector<DriveMapping>& drives,
                     std::string& error) {
  if (startDir.empty() || startDir[0] != '/') {
    error = std::string(kDrivesVar) + "not set, and the current directory cannot be read";
    return false;
  }
  DriveMapping c;
  c.letter = 'C';
  c.root = startDir;
  drives.assign(1, c);
  return true;
}

bool CheckDriveRoots(const std::vector<DriveMapping>& drives, std::string& error) {
  for (const DriveMapping& drive : drives) {
    if (drive.letter == 'A' || drive.letter == 'B') continue;
    struct stat st;
    const char* fault = nullptr;
    if (::stat(drive.root.c_str(), &st) != 0) {
      // ENOTDIR means that a leading component is not a directory, so nothing can exist at the
      // full path.
      fault = errno == ENOENT || errno == ENOTDIR ? "does not exist" : std::strerror(errno);
    } else if (!S_ISDIR(st.st_mode)) {
      fault = "is not a directory";
    }
    if (fault == nullptr) continue;
    error = std::string(kDrivesVar) + "the directory of drive " + drive.letter + ": " +
            QuotedSetting(drive.root) + " " + fault;
    return false;
  }
  return true;
}

unsigned DefaultThreadCount() {
  // The CPUs this process may run on (a cpuset or taskset gives fewer than
  // the machine has), else the online ones.
  long cpus = 0;
  cpu_set_t allowed;
  // The call fails when the kernel's CPU mask is larger than cpu_set_t; cpus then stays 0 and the
  // online count is used.
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) cpus = CPU_COUNT(&allowed);
  if (cpus < 1) cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  return cpus < 1 ? 1u : static_cast<unsigned>(std::min(cpus, 16L));
}

int LongestRootOf(const std::vector<std::string>& roots,
                  std::string_view hostPath, std::vector<std::string>& rest) {
  const std::vector<std::string_view> path = Components(hostPath);
  int best = -1;
  size_t bestLength = 0;
  for (size_t i = 0; i < roots.size(); ++i) {
    const std::vector<std::string_view> root = Components(roots[i]);
    if (root.size() > path.size()) continue;
    // Needing strictly more components keeps the earlier root on a tie. The test of best is needed
    // because a matched "/" also has length 0.
    if (best >= 0 && root.size() <= bestLength) continue;
    bool leads = true;
    for (size_t k = 0; k < root.size() && leads; ++k) leads = root[k] == path[k];
    if (!leads) continue;
    best = static_cast<int>(i);
    bestLength = root.size();
  }
  rest.clear();
  if (best >= 0) {
    for (size_t k = bestLength; k < path.size(); ++k) rest.emplace_back(path[k]);
  }
  return best;
}

bool WithinDirLimit(std::string_view dosDir) {
  const bool slash = !dosDir.empty() && dosDir.back() == '\\';
  // "C:\WORK" has 7 characters and counts as 8, so a path without the final "\" may have 66 at
  // most.
  return dosDir.size() + (slash ? 0 : 1) <= kMaxDirPath;
}

DriveTable::DriveTable(const std::vector<DriveMapping>& mappings) {
  for (const DriveMapping& mapping : mappings) {
    Drive drive;
    drive.letter = mapping.letter;
    drive.root = mapping.root;
    // Links are resolved once, here; a link changed later does not alter the matching.
    drive.canonicalRoot = Canonical(mapping.root);
    drive.readOnly = mapping.readOnly;
    drive.stayOnRootFs = mapping.stayOnRootFs;
    drive.currentDir = std::string{mapping.letter, ':', '\\'};
    drives_.push_back(std::move(drive));
  }
  if (!drives_.empty()) current_ = drives_.front().letter;
}

char DriveTable::AddUnlisted(const std::string& root) {
  for (char letter = 'Z'; letter >= 'A'; --letter) {
    if (Find(letter) != nullptr) continue;
    Drive drive;
    drive.letter = letter;
    drive.root = root;
    drive.canonicalRoot = root;
    drive.currentDir = std::string{letter, ':', '\\'};
    drive.listed = false;
    // Growing the vector can move the drives, so pointers from Find or DriveOf must not be kept
    // across this call.
    drives_.push_back(std::move(drive));
    return letter;
  }
  return 0;
}

Drive* DriveTable::Find(char letter) {
  // In an empty table current_ is 0 too, which matches no drive and gives null.
  const char wanted = LetterOf(letter == 0 ? current_ : letter);
  for (Drive& drive : drives_) {
    if (drive.letter == wanted) return &drive;
  }
  return nullptr;
}

const Drive* DriveTable::Find(char letter) const {
  // The cast is sound because the other overload changes nothing.
  return const_cast<DriveTable*>(this)->Find(letter);
}

Drive* DriveTable::DriveOf(std::string_view hostPath,
                           std::vector<std::string>& rest) {
  std::vector<std::string> roots;
  roots.reserve(drives_.size());
  // The roots are in the order of drives_, so the index found serves for both. Unlisted drives
  // take part: one whose root lies inside a listed drive's root wins for the paths below it.
  for (const Drive& drive : drives_) roots.push_back(drive.canonicalRoot);
  const int index = LongestRootOf(roots, hostPath, rest);
  return index < 0 ? nullptr : &drives_[static_cast<size_t>(index)];
}

std::string DriveTable::CurrentDirOf(char letter) const {
  const Drive* drive = Find(letter);
  if (drive) return drive->currentDir;
  return std::string{LetterOf(letter == 0 ? current_ : letter), ':', '\\'};
}

}  // namespace dos
