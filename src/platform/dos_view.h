// The DOS view of one host directory: the unique 8.3 name of every entry
// (the host name itself when it is a valid DOS name, else an alias made
// from the host name alone, such as NOTE~48C.SWP), and each entry's
// attribute byte, packed time and size as the host's lstat gives them.
// Kernel pseudo file systems are left out.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/code_page.h"

namespace dos {

// The DOS names of the entries of one directory, one for each host name and
// in the same order. The result depends only on the set of names: exact
// names are given first, in the byte order of the host names; then each
// other name gets the alias of its own name part, extension and stem hash
// (four characters, "~", three base-36 digits), and where such aliases
// collide, or one is an exact name, the later host name in byte order takes
// the next free hash value. Host names are UTF-8.
std::vector<std::string> AssignDosNames(
    const std::vector<std::string_view>& hostNames, CodePage cp);
// The same for entries joining a directory whose names are taken already:
// the new names avoid every name of reserved.
std::vector<std::string> AssignMoreDosNames(
    const std::vector<std::string_view>& hostNames, CodePage cp,
    std::vector<std::string> reserved);

// The host name in the code page and upper-cased as DOS does, before any
// alias rule: a character that the page lacks, and a byte of invalid UTF-8,
// becomes a NUL byte, which no DOS name allows.
std::string HostNameToDos(std::string_view hostName, CodePage cp);

// Is the text a valid DOS name: NAME or NAME.EXT of 1 to 8 and 1 to 3
// characters that DOS names allow (upper case; no wildcards, no blanks)?
bool IsValidDosName(std::string_view name);

// Is a directory of this host name the metadata of a version-control
// system (.git, .hg, .svn, .bzr, _darcs)? Such a directory is shown, as a
// hidden one, but never listed nor entered: nothing in it is ever changed.
bool IsVersionControlDir(std::string_view hostName);

// A host modification time (seconds since 1970) as the DOS packed date and
// time (date in the high 16 bits) in the local time zone, seconds halved;
// clamped to 1 January 1980 00:00:00 and the last second of 2107.
uint32_t PackDosTime(int64_t seconds);

enum class EntryKind : uint8_t { kDirectory, kFile, kLink, kSpecial };

// What tells one host file from another, and one state of it from the next:
// an entry replaced, renamed over, grown or written since differs.
struct EntryIdentity {
  uint64_t dev = 0;
  uint64_t ino = 0;  // 0: never listed (an entry the program made)
  int64_t mtimeNs = 0;
  int64_t size = 0;   // as the entry's size: 0 but for files and links
  uint8_t type = 0;   // st_mode's file type, shifted down
  bool operator==(const EntryIdentity&) const = default;
};
EntryIdentity IdentityOf(const struct stat& st);

struct ViewEntry {
  std::string hostName;
  std::string dosName;
  EntryKind kind = EntryKind::kFile;
  uint8_t attr = 0;
  uint32_t time = 0;
  int64_t size = 0;
  bool removed = false;  // removed by the program since the listing
  // The program has cleared the read-only mark of a file that other links
  // share: the mode stays on disk, the entry shows it cleared.
  bool readOnlyLifted = false;
  // The entry as the listing gave it: set by the read of the directory and
  // by each listing that looks at it again, and left as it is by the
  // layer's other looks, so that a change is held to what was shown.
  EntryIdentity shown;
};

// Fills kind, attr, time and size from the entry's lstat: a directory is
// 10h, a regular file 20h (01h more when the owner write bit is clear), both
// 02h more for a name that begins with "."; a symbolic link is an archive
// file of the link's own size; a FIFO, socket or device is a system file of
// size 0. A read-only mark that the program lifted stays lifted while other
// links remain. The shown identity is not touched.
void DescribeEntry(const struct stat& st, std::string_view hostName,
                   ViewEntry& entry);

// The devices (st_dev) of the kernel pseudo file systems mounted, from the
// text of /proc/self/mountinfo; sorted.
std::vector<uint64_t> PseudoFsDevices(std::string_view mountInfo);

// Which devices hold kernel pseudo file systems, from the mount table
// (/proc/self/mountinfo), remembered per device and read again whenever a
// device turns up that has not been asked about: a mount made while the
// program runs is known as soon as a directory on it is looked at.
class MountTable {
 public:
  explicit MountTable(std::string mountInfoFile);

  // Does dev hold a kernel pseudo file system? dirFd, when not -1, is a
  // directory open on dev; a file system type other than the one seen on
  // dev before (a device number passed to a new mount) asks the table again.
  bool IsPseudo(uint64_t dev, int dirFd = -1);
  // May the directory open as dirFd, on dev, be listed on a drive whose
  // root lies on rootDev: not on a pseudo file system, and on a drive that
  // stays on its root's file system (stayOnRootFs), on rootDev alone?
  bool MayList(int dirFd, uint64_t dev, uint64_t rootDev, bool stayOnRootFs);

 private:
  void Reload();

  struct Known {
    bool pseudo = false;
    int64_t type = -1;  // the file system type seen on the device, or -1
  };
  std::string file_;
  std::unordered_map<uint64_t, Known> known_;
};

// The view of one directory, identified by its device and inode and valid
// while its modification time is unchanged. Entries are in the byte order
// of their host names; entries that the program creates are appended.
class DirView {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  DirView(const struct stat& dirStat, std::vector<ViewEntry> entries);

  // Same directory, unchanged since the view was made (or last touched)?
  bool Matches(const struct stat& dirStat) const;
  bool SameDirectory(const struct stat& dirStat) const;
  // Takes the directory's new time after the program's own change.
  void Touch(const struct stat& dirStat);
  uint32_t Time() const { return time_; }

  size_t Size() const { return entries_.size(); }
  ViewEntry& At(size_t index) { return entries_[index]; }
  const ViewEntry& At(size_t index) const { return entries_[index]; }

  // The entry that is not removed with this DOS name, or kNone.
  size_t FindDos(std::string_view dosName) const;
  size_t FindHost(std::string_view hostName) const;
  // The entries (not removed) whose DOS name has this name part (before the
  // dot), in listing order.
  void WithNamePart(std::string_view namePart, std::vector<uint32_t>& out) const;

  // The entry indices in listing order, when entries made by the program
  // are out of it; false (and order left empty) when index order is it.
  bool ListingOrder(std::vector<uint32_t>& order) const;

  // An entry made by the program (its DOS name is its host name); it is
  // appended, so that the indices held by searches stay valid.
  size_t Add(ViewEntry entry);
  void Remove(size_t index) { entries_[index].removed = true; }

 private:
  // The index by DOS name is made at its first use: most directories of a
  // walk are listed and never looked into by name.
  void MakeIndex() const;

  uint64_t dev_;
  uint64_t ino_;
  struct timespec mtime_;
  uint32_t time_;
  std::vector<ViewEntry> entries_;
  size_t sortedCount_;          // entries_[0, sortedCount_) by host name
  mutable bool indexed_ = false;
  mutable std::vector<uint32_t> byDos_;  // entry indices by DOS name
};

// Reads the directory open as dirFd (whose fstat is dirStat) in one pass,
// looking at each entry with fstatat relative to it without following
// links or triggering automounts; a mount point of a pseudo file system is
// left out. kOk, or the DOS code of the failure
// (5 when it cannot be read, 8 without memory, 4 without descriptors).
// The handle is moved back to the directory's start first, unless it has
// just been opened and never read (freshHandle), which saves the call.
int ReadDirView(int dirFd, const struct stat& dirStat, CodePage cp,
                MountTable& mounts, std::shared_ptr<DirView>& view,
                bool freshHandle = false);

// Brings a view that the program still holds up to a directory changed
// from outside, read again in one pass: an entry still there keeps its DOS
// name, a gone one is marked removed and its name stays reserved, so that
// no name passes to another file while the view is held; a host name that
// comes back gets the name it had, other new entries names that no entry
// of the view has had.
int RefreshDirView(int dirFd, const struct stat& dirStat, CodePage cp,
                   MountTable& mounts, DirView& view);

}  // namespace dos
