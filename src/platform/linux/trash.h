// The user's trash as the freedesktop.org Trash specification 1.0 lays it
// out: which trash directory takes an entry (the home trash when it lies on
// the entry's device; else the top directory's .Trash/$uid when .Trash is a
// sticky directory and no link, else its .Trash-$uid), made 0700 where it
// is missing; the info file that says where an entry came from (Path=
// percent-encoded, DeletionDate= in local time); and which directories are
// trash directories, which the layer never lists.
//
// The freedesktop.org layout's directorysizes cache is not kept: every directory
// the layer moves to the trash is empty (Remove Directory takes no other),
// so its size is one stat away, and a cache that several programs rewrite
// at once is one more file to get wrong.
//
// Safe to use from several threads (the held removals are made on the
// readers' threads): the trash directories are found and made under one
// lock; an entry's own info file and move need none.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// One trash directory, open: its files/ and info/ directories.
struct TrashCan {
  uint64_t dev = 0;
  std::string path;  // the trash directory's absolute host path
  // Path= is relative to this directory (a top directory's trash) or, when
  // empty, absolute (the home trash).
  std::string base;
  int filesFd = -1;
  int infoFd = -1;
  // The next number to try for a name already taken in the trash.
  std::atomic<unsigned> nextNumber{2};
  ~TrashCan();
  // The DeletionDate of now: the local time is worked out once a second,
  // not once a file (and not under the C library's time zone lock by
  // every thread at once).
  std::string DateOfNow();

 private:
  std::mutex dateMutex_;
  time_t dateSecond_ = -1;  // guarded by dateMutex_
  std::string dateText_;    // guarded by dateMutex_
};

class Trash {
 public:
  // homeTrash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash (absolute);
  // empty when the user has no home trash.
  explicit Trash(std::string homeTrash);
  Trash(const Trash&) = delete;
  Trash& operator=(const Trash&) = delete;

  // The trash for an entry on device dev whose directory is dirPath (an
  // absolute host path without links), made when it is missing; null when
  // none can be used there (none is made, it is not the user's, or it lies
  // on another device).
  TrashCan* CanFor(uint64_t dev, std::string_view dirPath);

  // Is the directory open as dirFd, named name in the directory open as
  // parentFd, a trash directory: the home trash, or a .Trash or .Trash-N
  // of a top directory? Only those names are looked at further.
  bool IsTrashDir(int parentFd, std::string_view name, int dirFd) const;

 private:
  TrashCan* OpenHomeCan(uint64_t dev);
  TrashCan* OpenTopCan(uint64_t dev, const std::string& top);
  // The top directory (mount point) of dirPath on dev, or "".
  static std::string TopDirOf(uint64_t dev, std::string_view dirPath);

  const std::string homeTrash_;
  const uid_t uid_;
  std::mutex mutex_;
  bool homeDevKnown_ = false;  // guarded by mutex_
  uint64_t homeDev_ = 0;       // guarded by mutex_
  bool homeTried_ = false;     // guarded by mutex_
  std::vector<std::unique_ptr<TrashCan>> cans_;  // guarded by mutex_
  // Top directories found, with their devices; guarded by mutex_.
  std::vector<std::pair<uint64_t, std::string>> tops_;
};

// A time as the info file's DeletionDate= gives it: local, to the second
// ("2027-01-04T14:53:09").
std::string DeletionDate(time_t when);
// The text of an entry's .trashinfo file: Path= (the path below base, or
// absolute when base is empty) percent-encoded, and DeletionDate=.
std::string TrashInfoText(std::string_view hostPath, std::string_view base,
                          std::string_view date);
// Percent-encodes a path as the info file's Path= holds it: every byte
// but letters, digits, "-._~" and "/" as %XX.
std::string PercentEncodePath(std::string_view path);
// The reverse; false for a "%" not followed by two hexadecimal digits.
bool PercentDecodePath(std::string_view text, std::string& path);
// The name in the trash of an entry named name, the number-th try: the
// name itself first, then with ".N" before its extension ("a.bak",
// "a.2.bak"); a long name is cut so that its info file's name fits.
std::string TrashNameFor(std::string_view name, unsigned number);

}  // namespace dos
