// The mount table, from /proc/self/mountinfo.
#include "platform/linux/mount_table.h"

#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace dos {

namespace {

bool IsPseudoFsType(std::string_view type) {
  static constexpr std::string_view kTypes[] = {
      "proc",   "sysfs",      "devtmpfs", "devpts",    "cgroup",
      "cgroup2", "debugfs",   "tracefs",  "securityfs", "pstore",
      "bpf",    "configfs",   "mqueue",   "hugetlbfs", "binfmt_misc",
      "fusectl", "autofs"};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

}  // namespace

// Each line is parsed on its own and skipped if it is malformed or of another type. The result is
// sorted and free of duplicates, which the binary search in Reload relies on.
std::vector<uint64_t> PseudoFsDevices(std::string_view mountInfo) {
  std::vector<uint64_t> devices;
  size_t start = 0;
  while (start < mountInfo.size()) {
    size_t end = mountInfo.find('\n', start);
    if (end == std::string_view::npos) end = mountInfo.size();
    const std::string_view line = mountInfo.substr(start, end - start);
    // Moved on before the line is parsed, so that each continue below goes to the next line.
    start = end + 1;
    // "36 35 98:0 /root /mount/point options [optional...] - type source ..."
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (pos < line.size()) {
      const size_t next = line.find(' ', pos);
      const size_t stop = next == std::string_view::npos ? line.size() : next;
      if (stop > pos) fields.push_back(line.substr(pos, stop - pos));
      pos = stop + 1;
    }
    // The number of optional fields varies, so the type is found from the separator: in "36 35 0:5
    // / /proc rw shared:1 - proc proc rw" the dash is field 7 and the type field 8, while the
    // device stays field 2.
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 3 || dash == fields.end() || dash + 1 == fields.end()) {
      continue;
    }
    if (!IsPseudoFsType(*(dash + 1))) continue;
    const std::string numbers(fields[2]);
    unsigned major = 0, minor = 0;
    if (std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2) continue;
    // Packed as st_dev is, so that the two compare equal.
    devices.push_back(static_cast<uint64_t>(makedev(major, minor)));
  }
  std::sort(devices.begin(), devices.end());
  devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
  return devices;
}

// ---- Mounts ----

namespace {

// The type of the file system that dirFd lies on, or -1.
int64_t FileSystemType(int dirFd) {
  struct statfs fs;
  if (dirFd < 0 || ::fstatfs(dirFd, &fs) != 0) return -1;
  return static_cast<int64_t>(fs.f_type);
}

// A file that cannot be opened gives an empty text, and so no devices.
std::string ReadMountInfo(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

MountTable::MountTable(std::string mountInfoFile)
    : file_(std::move(mountInfoFile)) {}

// Known devices are marked anew in both directions and keep their type; devices new to the map
// start with type -1, so the first directory seen on one reads the table once more.
void MountTable::Reload() {
  const std::vector<uint64_t> pseudo = PseudoFsDevices(ReadMountInfo(file_));
  for (auto& [dev, known] : known_) {
    known.pseudo = std::binary_search(pseudo.begin(), pseudo.end(), dev);
  }
  for (uint64_t dev : pseudo) known_.try_emplace(dev, Known{true, -1});
}

bool MountTable::IsPseudo(uint64_t dev, int dirFd) {
  MutexLock lock(mutex_);
  return IsPseudoLocked(dev, dirFd);
}

bool MountTable::IsPseudoLocked(uint64_t dev, int dirFd) {
  auto found = known_.find(dev);
  const int64_t type = FileSystemType(dirFd);
  // A device number seen before may have passed to a new mount since: a
  // directory of another type than the one seen on it asks the table again.
  if (found == known_.end() || (dirFd >= 0 && found->second.type != type)) {
    Reload();
    // Reload may have rehashed the map, so the old iterator is not used again. A device the table
    // does not name as pseudo is remembered as an ordinary one.
    found = known_.try_emplace(dev, Known{false, -1}).first;
  }
  // Without this the type would differ at every call and the table be read each time.
  if (dirFd >= 0) found->second.type = type;
  return found->second.pseudo;
}

bool MountTable::MayList(int dirFd, uint64_t dev, uint64_t rootDev,
                         bool stayOnRootFs) {
  // The root's own device passes even if it is a pseudo file system, without taking the lock.
  if (dev == rootDev) return true;
  return !stayOnRootFs && !IsPseudo(dev, dirFd);
}

}  // namespace dos
