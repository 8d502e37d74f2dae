// The trash directories, found and made, and the info files' text.
#include "platform/linux/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/json_line.h"

namespace dos {
namespace {

// Finds the trash directory for an entry by the device the entry lies on, and builds the names and
// info text used in it. CanFor takes the home trash when the devices agree; otherwise it climbs
// from the entry's directory to the top of its file system and opens the trash there. Cans once
// opened stay open and are handed out again, so callers get plain pointers that live as long as
// the Trash. CanFor holds the lock under which the two opening methods read and change the kept
// lists. The functions for names, dates and paths share no state.
constexpr int kTrashDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The longest name given in the trash: its info file's name still fits.
constexpr size_t kMostNameBytes = 200;

// Takes any user's number, not just this one's: ".Trash-1000" passes, while ".Trash-" and
// ".Trash-1a" do not.
bool IsTopTrashName(std::string_view name) {
  if (name == ".Trash") return true;
  constexpr std::string_view kPrefix = ".Trash-";
  if (name.size() <= kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix) return false;
  for (char c : name.substr(kPrefix.size())) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Opens (making it 0700 when missing) the directory name of atFd, which
// must be a real directory of the user's own.
int OpenOwnDir(int atFd, const char* name, uid_t uid) {
  // A directory that is already there is no failure; the checks below decide whether it will do.
  if (::mkdirat(atFd, name, 0700) != 0 && errno != EEXIST) return -1;
  const int fd = ::openat(atFd, name, kTrashDirFlags);
  if (fd < 0) return -1;
  struct stat st;
  // The open handle is checked, not the name, so what passes here is the very directory the caller
  // goes on to use.
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) {
    ::close(fd);
    // Set after the close, which may change errno itself.
    errno = EACCES;
    return -1;
  }
  return fd;
}

// Makes the directory path and its missing parents (0700, as the XDG
// data directories are made).
void MakeDirs(const std::string& path) {
  // The search starts past the leading slash: "/a/b" makes "/a", then, with no slash left, the
  // whole "/a/b". Failures are passed over, since most parents exist already; the caller's open
  // shows whether the directory is there.
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    ::mkdir(part.c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

// The device of path, or of the nearest of its parents that exists.
bool DeviceOf(std::string path, uint64_t& dev) {
  while (!path.empty()) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
      dev = static_cast<uint64_t>(st.st_dev);
      return true;
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    path.resize(slash == 0 ? 1 : slash);
    // The root ends the climb here: cutting "/" at its last slash would give "/" again without
    // end.
    if (path == "/") {
      if (::stat("/", &st) != 0) return false;
      dev = static_cast<uint64_t>(st.st_dev);
      return true;
    }
  }
  return false;
}

// Does the directory dir lie at or below top (component-wise)?
bool IsAtOrBelow(std::string_view dir, std::string_view top) {
  if (top == "/") return true;
  // The byte after the prefix must be a slash, so that "/mnt/ab" does not count as below "/mnt/a".
  return dir.substr(0, top.size()) == top && (dir.size() == top.size() || dir[top.size()] == '/');
}

// The files/ and info/ of the trash directory open as trashFd.
std::unique_ptr<TrashCan> OpenCan(int trashFd, uint64_t dev, std::string path,
                                  std::string base, uid_t uid) {
  // The can owns each handle as soon as it is opened, so a return of null closes whichever of the
  // two was opened. trashFd stays the caller's to close.
  auto can = std::make_unique<TrashCan>();
  can->dev = dev;
  can->path = std::move(path);
  can->base = std::move(base);
  can->filesFd = OpenOwnDir(trashFd, "files", uid);
  can->infoFd = OpenOwnDir(trashFd, "info", uid);
  struct stat st;
  // files/ may itself be a mount point; on another device no rename from the entry's file system
  // could reach it.
  if (can->filesFd < 0 || can->infoFd < 0 || ::fstat(can->filesFd, &st) != 0 ||
      static_cast<uint64_t>(st.st_dev) != dev) {
    return nullptr;
  }
  return can;
}

}  // namespace

TrashCan::~TrashCan() {
  if (filesFd >= 0) ::close(filesFd);
  if (infoFd >= 0) ::close(infoFd);
}

Trash::Trash(std::string homeTrash) : homeTrash_(std::move(homeTrash)), uid_(::geteuid()) {}

TrashCan* Trash::CanFor(uint64_t dev, std::string_view dirPath) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Asked again on each call until it succeeds, then kept.
  if (!homeTrash_.empty() && !homeDevKnown_) {
    homeDevKnown_ = DeviceOf(homeTrash_, homeDev_);
  }
  // On the home trash's device its answer is final: when it cannot be opened, no top directory is
  // tried instead.
  if (homeDevKnown_ && homeDev_ == dev) return OpenHomeCan(dev);
  std::string top;
  for (const auto& [knownDev, knownTop] : tops_) {
    if (knownDev == dev && IsAtOrBelow(dirPath, knownTop)) top = knownTop;
  }
  if (top.empty()) {
    top = TopDirOf(dev, dirPath);
    if (top.empty()) return nullptr;
    // Kept even if the opening below fails: a later call then skips the climb but tries to open
    // the trash again.
    tops_.emplace_back(dev, top);
  }
  return OpenTopCan(dev, top);
}

TrashCan* Trash::OpenHomeCan(uint64_t dev) {
  for (const auto& can : cans_) {
    // An empty base marks the home trash; a top directory's can always has one.
    if (can->dev == dev && can->base.empty()) return can.get();
  }
  if (homeTried_) return nullptr;
  // Set before the attempt, so one failure holds for the life of this object.
  homeTried_ = true;
  MakeDirs(homeTrash_);
  const int fd = ::open(homeTrash_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  std::unique_ptr<TrashCan> can;
  // Its path without links, as the journal gives it and the undo opens it
  // (through no link).
  char resolved[PATH_MAX];
  if (::fstat(fd, &st) == 0 && st.st_uid == uid_ &&
      ::realpath(homeTrash_.c_str(), resolved) != nullptr) {
    can = OpenCan(fd, dev, resolved, "", uid_);
  }
  ::close(fd);
  if (!can) return nullptr;
  cans_.push_back(std::move(can));
  // The vector may move its pointers as it grows, but not the cans they point to, and none is ever
  // taken out, so the address stays good.
  return cans_.back().get();
}

TrashCan* Trash::OpenTopCan(uint64_t dev, const std::string& top) {
  const std::string uid = std::to_string(uid_);
  // For the top "/mnt/usb" and user 1000 the two candidates are "/mnt/usb/.Trash/1000" and
  // "/mnt/usb/.Trash-1000"; the root is dropped to avoid "//.Trash".
  const std::string shared = (top == "/" ? "" : top) + "/.Trash";
  const std::string own = shared + "-" + uid;
  for (const auto& can : cans_) {
    if (can->dev == dev && can->base == top) return can.get();
  }
  const int topFd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (topFd < 0) return nullptr;
  std::unique_ptr<TrashCan> can;
  // $topdir/.Trash/$uid, when .Trash is a sticky directory and no link.
  struct stat st;
  if (::fstatat(topFd, ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
      (st.st_mode & S_ISVTX) != 0) {
    const int sharedFd = ::openat(topFd, ".Trash", kTrashDirFlags);
    if (sharedFd >= 0) {
      const int userFd = OpenOwnDir(sharedFd, uid.c_str(), uid_);
      if (userFd >= 0) {
        can = OpenCan(userFd, dev, shared + "/" + uid, top, uid_);
        ::close(userFd);
      }
      ::close(sharedFd);
    }
  }
  // Reached also when the shared .Trash is there but the user's directory in it could not be
  // opened or made.
  if (!can) {
    const int ownFd = OpenOwnDir(topFd, (".Trash-" + uid).c_str(), uid_);
    if (ownFd >= 0) {
      can = OpenCan(ownFd, dev, own, top, uid_);
      ::close(ownFd);
    }
  }
  ::close(topFd);
  if (!can) return nullptr;
  cans_.push_back(std::move(can));
  return cans_.back().get();
}

// Climbs while the parent is on the same device: from "/mnt/usb/a/b", with "/mnt" on another one,
// the answer is "/mnt/usb". dirPath must be absolute, as the loop ends only at a change of device,
// a failed lstat or "/".
std::string Trash::TopDirOf(uint64_t dev, std::string_view dirPath) {
  std::string at(dirPath);
  struct stat st;
  if (::lstat(at.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_dev) != dev) return "";
  while (at != "/") {
    const size_t slash = at.rfind('/');
    const std::string parent = slash == 0 ? "/" : at.substr(0, slash);
    if (::lstat(parent.c_str(), &st) != 0) return "";
    if (static_cast<uint64_t>(st.st_dev) != dev) return at;
    at = parent;
  }
  return at;
}

bool Trash::IsTrashDir(int parentFd, std::string_view name, int dirFd) const {
  struct stat dir, other;
  if (IsTopTrashName(name)) {
    // At a top directory: its parent lies on another device, or it is the
    // root of the whole tree ("/..", itself).
    return ::fstat(parentFd, &dir) == 0 &&
           ::fstatat(parentFd, "..", &other, AT_SYMLINK_NOFOLLOW) == 0 &&
           (dir.st_dev != other.st_dev || dir.st_ino == other.st_ino);
  }
  if (name != "Trash" || homeTrash_.empty()) return false;
  // Device and inode are compared, so the home trash is recognised whatever path led to it.
  return ::fstat(dirFd, &dir) == 0 && ::stat(homeTrash_.c_str(), &other) == 0 &&
         dir.st_dev == other.st_dev && dir.st_ino == other.st_ino;
}

std::string PercentEncodePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    // Unsigned, so that the shift below gives 0 to 15 for bytes from 0x80 up too: "é" in UTF-8
    // becomes "%C3%A9".
    const auto byte = static_cast<uint8_t>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

// On false, path holds what was decoded before the bad "%".
bool PercentDecodePath(std::string_view text, std::string& path) {
  path.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      path += text[i];
      continue;
    }
    // Both digits must lie within the text: "%4" fails here, "%41" gives "A".
    if (i + 2 >= text.size()) return false;
    const int high = HexDigitValue(text[i + 1]);
    const int low = HexDigitValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

std::string DeletionDate(time_t when) {
  struct tm local {};
  ::localtime_r(&when, &local);
  char date[64];
  std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return date;
}

std::string TrashCan::DateOfNow() {
  const time_t now = ::time(nullptr);
  std::lock_guard<std::mutex> lock(dateMutex_);
  // Threads asking within the same second share one text; the lock covers the copy returned as
  // well.
  if (now != dateSecond_) {
    dateText_ = DeletionDate(now);
    dateSecond_ = now;
  }
  return dateText_;
}

std::string TrashInfoText(std::string_view hostPath, std::string_view base,
                          std::string_view date) {
  std::string_view shown = hostPath;
  if (!base.empty()) {
    // Cuts by length alone, so hostPath must lie below base: "/mnt/usb/a/b" with base "/mnt/usb"
    // loses 9 bytes and leaves "a/b". The root already ends in its slash, so only 1 goes.
    shown.remove_prefix(base == "/" ? 1 : base.size() + 1);
  }
  std::string text = "[Trash Info]\nPath=" + PercentEncodePath(shown) + "\nDeletionDate=";
  text.append(date);
  text += '\n';
  return text;
}

std::string TrashNameFor(std::string_view name, unsigned number) {
  const size_t dot = name.rfind('.');
  // A leading dot starts no extension: ".profile" becomes ".profile.2". A tail over 16 bytes, dot
  // included, counts as part of the stem, which also keeps the room below well above zero.
  const bool hasExt = dot != std::string_view::npos && dot > 0 && name.size() - dot <= 16;
  std::string_view stem = hasExt ? name.substr(0, dot) : name;
  const std::string_view ext = hasExt ? name.substr(dot) : std::string_view();
  const std::string tag = number <= 1 ? std::string() : "." + std::to_string(number);
  // Only the stem is cut; tag and extension stay whole. With ".txt" and number 12 the stem may
  // have 200 - 4 - 3 = 193 bytes.
  const size_t room = kMostNameBytes - ext.size() - tag.size();
  if (stem.size() > room) {
    size_t cut = room;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<uint8_t>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem = stem.substr(0, cut);
  }
  std::string trashName;
  trashName.reserve(stem.size() + tag.size() + ext.size());
  trashName.append(stem).append(tag).append(ext);
  return trashName;
}

}  // namespace dos
