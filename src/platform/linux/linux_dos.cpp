// The Linux Dos: start-up on the host's current directory, drives and
// current directories, the resolution of DOS paths through the DOS views
// (with the directories of open searches and the last view kept), and
// Find First / Find Next.
#include "platform/linux/linux_dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/dos_path.h"
#include "platform/linux/beneath_root.h"
#include "platform/linux/host_errno.h"

namespace dos {
namespace {

// Normal files are always found; hidden, system and directory entries only
// when their bits are in the search mask.
bool PassesMask(uint8_t attr, uint8_t mask) {
  return (attr & (kHidden | kSystem | kDirectory) & ~mask) == 0;
}

std::string JoinHost(const std::string& dir, const std::string& name) {
  std::string joined;
  joined.reserve(dir.size() + 1 + name.size());
  joined += dir;
  if (dir.back() != '/') joined += '/';
  joined += name;
  return joined;
}

// The literal name part of a search pattern ("FOO" of "FOO.*"), so that the
// view's index can give its entries; false when it holds a wildcard.
bool LiteralNamePart(std::string_view pattern, std::string& namePart) {
  std::string_view part = pattern.substr(0, pattern.find('.'));
  part = part.substr(0, 8);
  if (part.find_first_of("?*") != std::string_view::npos) return false;
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  if (part.empty()) return false;
  namePart = UpCaseAscii(part);
  return true;
}

// A full path such as a walk gives, "C:\DIR\SUB\*.*": a drive, a root and
// no "." or ".." anywhere, which expands to itself upper-cased.
bool IsPlainFullPath(std::string_view path) {
  return path.size() >= 3 && path[1] == ':' && path[2] == '\\' && IsLetter(path[0]) &&
         path.find(':', 2) == std::string_view::npos &&
         path.find("\\.") == std::string_view::npos;
}

// The pool of readers beside the walk's own thread; null for one thread.
std::unique_ptr<ReadAhead> MakeReadAhead(unsigned threads, CodePage cp,
                                         const std::shared_ptr<MountTable>& mounts,
                                         const KeyEpoch* keyReads) {
  if (threads <= 1) return nullptr;
  const unsigned workers = threads - 1;
  ReadAhead::Limits limits;
  // Room for each reader to be several directories ahead; the bytes of
  // the views are bounded apart from this.
  limits.dirs = std::min<size_t>(16 + 8 * size_t{workers}, 192);
  return std::make_unique<ReadAhead>(workers, cp, mounts, keyReads, limits);
}

}  // namespace

// ---- The search position ----

class LinuxDos::Search : public DirSearch {
 public:
  Search(DirRef ref, bool withDots, std::string pattern, uint8_t mask)
      : dir_(std::move(ref.dir)),
        view_(std::move(ref.view)),
        restat_(ref.reused),
        pattern_(std::move(pattern)),
        mask_(mask),
        dotsLeft_(withDots ? 2 : 0),
        matchAll_(pattern_ == "*.*") {
    std::string namePart;
    listed_ = LiteralNamePart(pattern_, namePart);
    if (listed_) {
      view_->WithNamePart(namePart, candidates_);
    } else {
      listed_ = view_->ListingOrder(candidates_);
    }
  }

  int Next(DirEntry& entry) override {
    while (dotsLeft_ > 0) {
      const char* name = dotsLeft_-- == 2 ? "." : "..";
      // "*.*" matches both (no need to ask MatchesPattern).
      if ((mask_ & kDirectory) && (matchAll_ || MatchesPattern(name, pattern_))) {
        entry.attr = kDirectory;
        entry.time = view_->Time();
        entry.size = 0;
        entry.name = name;
        return kOk;
      }
    }
    while (true) {
      size_t index = 0;
      if (listed_) {
        if (pos_ >= candidates_.size()) return kNoMoreFiles;
        index = candidates_[pos_++];
      } else {
        if (pos_ >= view_->Size()) return kNoMoreFiles;
        index = pos_++;
      }
      ViewEntry& found = view_->At(index);
      if (found.removed) continue;
      if (!matchAll_ && !MatchesPattern(found.dosName, pattern_)) continue;
      if (restat_ && !Refresh(found)) continue;
      if (!PassesMask(found.attr, mask_)) continue;
      view_->NoteListed(index);
      entry.attr = found.attr;
      entry.time = found.time;
      entry.size = found.size;
      entry.name = found.dosName;
      return kOk;
    }
  }

 private:
  // A view kept from an earlier listing: the entry as it is now.
  bool Refresh(ViewEntry& found) {
    struct stat st;
    if (::fstatat(dir_->fd, found.hostName.c_str(), &st,
                  AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
      if (errno == ENOENT) found.removed = true;
      return errno != ENOENT;
    }
    DescribeEntry(st, found.hostName, found);
    found.shown = IdentityOf(st);  // what a change will be held to
    return true;
  }

  std::shared_ptr<OpenDir> dir_;
  std::shared_ptr<DirView> view_;
  bool restat_;
  std::string pattern_;
  uint8_t mask_;
  int dotsLeft_;
  bool matchAll_;  // "*.*": every view name is an 8.3 name it matches
  bool listed_ = false;  // go through candidates_, not the whole view
  std::vector<uint32_t> candidates_;
  size_t pos_ = 0;
};

// ---- Construction ----

LinuxDos::LinuxDos(const Options& options)
    : codePage_(options.codePage),
      drives_(options.drives),
      args_(options.args),
      programFile_(options.programFile),
      mounts_(std::make_shared<MountTable>(options.mountInfoFile)),
      keyReads_(options.keyReads),
      readAhead_(MakeReadAhead(options.threads, codePage_, mounts_, keyReads_)),
      views_(codePage_, *mounts_, keyReads_, readAhead_.get()) {}

LinuxDos::~LinuxDos() = default;

bool LinuxDos::Create(const Options& options, std::unique_ptr<LinuxDos>& dos,
                      std::string& error) {
  std::unique_ptr<LinuxDos> made(new LinuxDos(options));
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) {
    error = "VELMOR_DRIVES: the current directory cannot be read";
    return false;
  }
  std::vector<std::string> rest;
  Drive* drive = made->drives_.DriveOf(cwd, rest);
  if (drive == nullptr) {
    error = std::string("VELMOR_DRIVES: the current directory ") + cwd +
            " lies on no mapped drive";
    return false;
  }
  std::string dosPath;
  const int code = made->DosPathOf(cwd, dosPath);
  if (code != kOk) {
    error = std::string("VELMOR_DRIVES: the current directory ") + cwd +
            " cannot be named on drive " + drive->letter + ": (DOS error " +
            std::to_string(code) + ")";
    return false;
  }
  if (!WithinDirLimit(dosPath)) {
    error = "VELMOR_DRIVES: the current directory " +
            CodePageToUtf8(made->codePage_, dosPath) +
            " is longer than the 67 characters of a DOS directory";
    return false;
  }
  drive->currentDir = dosPath;
  made->drives_.SetCurrent(drive->letter);
  made->startupDir_ = dosPath;
  made->ChooseHome(options.home);
  made->views_.ForgetRecent();
  dos = std::move(made);
  return true;
}

// ---- Paths ----

std::string LinuxDos::UpCase(const std::string& name) const {
  std::string upper(name);
  for (char& c : upper) {
    c = static_cast<char>(DosUpCase(codePage_, static_cast<uint8_t>(c)));
  }
  return upper;
}

int LinuxDos::Parse(const std::string& path, DosPath& parsed) {
  // The walk's own paths are split as they are; any other is expanded
  // against the current directories first.
  const bool plain = IsPlainFullPath(path);
  const std::string full =
      plain ? std::string() : ExpandPathFrom(path, drives_.Current(), [this](char letter) {
        return drives_.CurrentDirOf(letter);
      });
  const std::string& text = plain ? path : full;
  if (text.size() < 3) return kPathNotFound;
  parsed.drive = drives_.Find(UpCaseAscii(text[0]));
  if (parsed.drive == nullptr) return kPathNotFound;
  parsed.parts.clear();
  parsed.parts.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\\')));
  size_t start = 3;
  while (start < text.size()) {
    size_t end = text.find('\\', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {  // an empty component, as in "C:\A\\B", is none
      std::string& part = parsed.parts.emplace_back(text, start, end - start);
      for (char& c : part) {
        c = static_cast<uint8_t>(c) >= 0x80
                ? static_cast<char>(DosUpCase(codePage_, static_cast<uint8_t>(c)))
                : UpCaseAscii(c);
      }
    }
    start = end + 1;
  }
  parsed.trailing = !parsed.parts.empty() && text.back() == '\\';
  return kOk;
}

int LinuxDos::OpenDirectory(Drive& drive, const std::vector<std::string>& parts,
                            size_t count, DirRef& ref, bool listing) {
  // The key of each leading part of the path is a prefix of one string,
  // "C:" and then "\PART" for each component; keyEnds_[k] is its length
  // for k components. The lookups take views of it.
  std::string& key = keyScratch_;
  key.assign({drive.letter, ':'});
  keyEnds_.assign(1, key.size());
  for (size_t i = 0; i < count; ++i) {
    key += '\\';
    key += parts[i];
    keyEnds_.push_back(key.size());
  }
  auto keyOf = [&key, this](size_t k) {
    return std::string_view(key).substr(0, keyEnds_[k]);
  };

  std::shared_ptr<OpenDir> dir;
  size_t done = 0;
  for (size_t k = count + 1; k-- > 0 && !dir;) {
    auto open = openDirs_.find(keyOf(k));
    if (open != openDirs_.end()) dir = open->second.lock();
    if (dir) done = k;
  }
  const bool kept = dir != nullptr;
  if (!dir) {
    const int fd = ::open(drive.root.c_str(), kDirFlags);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE) return kTooManyOpenFiles;
      return errno == ENOMEM ? kNotEnoughMemory : kDriveNotReady;
    }
    dir = std::make_shared<OpenDir>(fd, std::string(keyOf(0)), drive.root);
    dir->order.assign(1, static_cast<uint32_t>(drive.letter));
    openDirs_.insert_or_assign(std::string(keyOf(0)), dir);
    struct stat rootStat;
    if (::fstat(fd, &rootStat) == 0) drive.rootDev = rootStat.st_dev;
  }

  ref.drive = &drive;
  for (size_t i = done; i < count; ++i) {
    DirRef at;
    at.drive = &drive;
    at.dir = dir;
    // A directory of an open search is named through the view that search
    // lists: the entry is opened below its handle, without following a
    // link, and a change below it is checked from the root all the same.
    if (i == done && kept) at.view = dir->listed.lock();
    if (!at.view) {
      const int code = views_.ViewOf(at);
      if (code != kOk) return code;
    }
    const size_t index = at.view->FindDos(parts[i]);
    if (index == DirView::kNone ||
        at.view->At(index).kind != EntryKind::kDirectory) {
      return kPathNotFound;
    }
    const std::string& host = at.view->At(index).hostName;
    if (IsVersionControlDir(host)) return kAccessDenied;  // never entered
    WalkOrder order;
    order.reserve(dir->order.size() + 1);  // one allocation, not a copy and a regrowth
    order = dir->order;
    order.push_back(static_cast<uint32_t>(index));
    // The readers opened it below this same parent, without following a
    // link, as this open would; a listing takes their handle.
    const int ahead =
        listing && i + 1 == count ? views_.TakeAheadHandle(order, ref) : -1;
    const int fd =
        ahead >= 0 ? ahead : ::openat(dir->fd, host.c_str(), kDirFlags | O_NOFOLLOW);
    if (fd < 0) return OpenDirCode(errno);
    auto opened = std::make_shared<OpenDir>(fd, std::string(keyOf(i + 1)),
                                            JoinHost(dir->hostPath, host));
    if (ahead >= 0) {
      opened->shared = ref.ahead.handle;
    } else {
      views_.NoteOpenedByName(*opened, *at.view, index);
    }
    dir = std::move(opened);
    dir->order = std::move(order);
    openDirs_.insert_or_assign(std::string(keyOf(i + 1)), dir);
  }
  ref.dir = dir;
  ref.view.reset();
  ref.reused = false;
  ref.kept = kept;

  if (openDirs_.size() > purgeAt_) {
    std::erase_if(openDirs_, [](const auto& open) { return open.second.expired(); });
    const size_t views = views_.PurgeExpired();
    purgeAt_ = 2 * (openDirs_.size() + views) + 64;
  }
  return kOk;
}

int LinuxDos::ResolveParent(const std::string& path, DirRef& ref,
                            size_t& index, std::string& leaf, bool byListing) {
  DosPath parsed;
  int code = Parse(path, parsed);
  if (code != kOk) return code;
  leaf = parsed.parts.empty() ? std::string() : parsed.parts.back();
  const size_t depth = parsed.parts.empty() ? 0 : parsed.parts.size() - 1;
  code = OpenDirectory(*parsed.drive, parsed.parts, depth, ref);
  if (code != kOk) return code;
  // A change in a directory that a search lists goes by the names that
  // search showed; the change itself checks the path and the entry.
  if (byListing && ref.kept) ref.view = ref.dir->listed.lock();
  if (!ref.view) {
    code = views_.ViewOf(ref);
    if (code != kOk) return code;
  }
  views_.KeepRecent(ref.view);
  index = leaf.empty() ? DirView::kNone : ref.view->FindDos(leaf);
  return kOk;
}

int LinuxDos::ResolveEntry(const std::string& path, DirRef& ref, size_t& index,
                           bool byListing) {
  std::string leaf;
  const int code = ResolveParent(path, ref, index, leaf, byListing);
  if (code != kOk) return code;
  if (!leaf.empty() && index == DirView::kNone) return kFileNotFound;
  return kOk;
}

int LinuxDos::CheckForChange(DirRef& ref, bool syncable) {
  if (!ref.kept) return kOk;
  uint64_t dev = 0, ino = 0;
  int code = KeptIdentity(*ref.dir, dev, ino);
  if (code != kOk) return code;
  // O_PATH is enough for the *at calls of a change, and cheaper.
  int fd = -1;
  code = ReopenSame(*ref.drive, ref.dir->hostPath, dev, ino, !syncable, fd);
  if (code != kOk) return code;
  auto fresh = std::make_shared<OpenDir>(fd, ref.dir->dosPath, ref.dir->hostPath);
  fresh->read = true;  // never listed: ViewOf is not for this handle
  fresh->dev = dev;
  fresh->ino = ino;
  ref.dir = std::move(fresh);
  ref.kept = false;
  return kOk;
}

int LinuxDos::CheckLeadsToEntry(DirRef& ref, size_t index) {
  struct stat expected;
  std::string hostPath = ref.dir->hostPath;
  if (index == DirView::kNone) {
    if (::fstat(ref.dir->fd, &expected) != 0) return MovedCode(errno);
  } else {
    const ViewEntry& entry = ref.view->At(index);
    hostPath = JoinHost(hostPath, entry.hostName);
    if (entry.shown.ino != 0) {
      expected.st_dev = static_cast<dev_t>(entry.shown.dev);
      expected.st_ino = static_cast<ino_t>(entry.shown.ino);
    } else if (!Restat(ref, index, expected)) {  // one the program made
      return MovedCode(errno);
    }
  }
  const int fd = ReopenBelowRoot(*ref.drive, hostPath, true);
  if (fd < 0) return MovedCode(errno);
  struct stat now;
  const bool same = ::fstat(fd, &now) == 0 && SameInode(now, expected);
  ::close(fd);
  return same ? kOk : kPathNotFound;
}

void LinuxDos::ForgetOpenDirs(const std::string& dosPath) {
  std::erase_if(openDirs_, [&dosPath](const auto& open) {
    const std::string& key = open.first;
    return key == dosPath || (key.size() > dosPath.size() &&
                              key.compare(0, dosPath.size(), dosPath) == 0 &&
                              key[dosPath.size()] == '\\');
  });
}

int LinuxDos::DosPathOf(const std::string& hostDir, std::string& dosPath) {
  std::vector<std::string> rest;
  Drive* drive = drives_.DriveOf(hostDir, rest);
  if (drive == nullptr) return kPathNotFound;
  DirRef ref;
  int code = OpenDirectory(*drive, {}, 0, ref);
  if (code != kOk) return code;
  std::vector<std::string> parts;
  for (const std::string& host : rest) {
    code = views_.ViewOf(ref);
    if (code != kOk) return code;
    const size_t index = ref.view->FindHost(host);
    if (index == DirView::kNone ||
        ref.view->At(index).kind != EntryKind::kDirectory) {
      return kPathNotFound;
    }
    parts.push_back(ref.view->At(index).dosName);
    code = OpenDirectory(*drive, parts, parts.size(), ref);
    if (code != kOk) return code;
  }
  dosPath = std::string{drive->letter, ':', '\\'};
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) dosPath += '\\';
    dosPath += parts[i];
  }
  return kOk;
}

int LinuxDos::HostPathOf(const std::string& dosPath, std::string& hostPath) {
  DirRef ref;
  size_t index = DirView::kNone;
  int code = ResolveEntry(dosPath, ref, index);
  if (code != kOk) return code;
  // The path goes to another program: it must lead, now, to what was listed.
  code = CheckLeadsToEntry(ref, index);
  if (code != kOk) return code;
  hostPath = index == DirView::kNone
                 ? ref.dir->hostPath
                 : JoinHost(ref.dir->hostPath, ref.view->At(index).hostName);
  return kOk;
}

// ---- Drives and current directories ----

int LinuxDos::DriveMap(char letter) {
  return drives_.Find(letter) ? kOk : kInvalidDrive;
}

char LinuxDos::CurrentDrive() { return drives_.Current(); }

std::string LinuxDos::GetCurrentDirectory(char drive) {
  const Drive* found = drives_.Find(drive);
  struct stat st;
  if (found && ::stat(found->root.c_str(), &st) != 0) {
    return std::string{found->letter, ':', '\\'};
  }
  return drives_.CurrentDirOf(drive);
}

int LinuxDos::ChangeDirectory(const std::string& path) {
  if (path.empty()) return kPathNotFound;
  DosPath parsed;
  int code = Parse(path, parsed);
  if (code != kOk) return code;
  DirRef ref;
  code = OpenDirectory(*parsed.drive, parsed.parts, parsed.parts.size(), ref);
  if (code != kOk) return code;
  std::string dosDir{parsed.drive->letter, ':', '\\'};
  for (size_t i = 0; i < parsed.parts.size(); ++i) {
    if (i > 0) dosDir += '\\';
    dosDir += parsed.parts[i];
  }
  if (!WithinDirLimit(dosDir)) return kPathNotFound;
  if (parsed.drive->letter == drives_.Current() && ::fchdir(ref.dir->fd) != 0) {
    return DosCodeOf(errno);
  }
  parsed.drive->currentDir = dosDir;
  return kOk;
}

// ---- Directory search ----

int LinuxDos::FindFirst(const std::string& pattern, uint8_t attrMask,
                        std::unique_ptr<DirSearch>& search, DirEntry& entry) {
  search.reset();
  DosPath parsed;
  int code = Parse(pattern, parsed);
  if (code != kOk) return code;
  // A pattern that ends in "\" names no entry: it matches nothing.
  std::string name;
  if (!parsed.trailing && !parsed.parts.empty()) {
    name = parsed.parts.back();
    parsed.parts.pop_back();
  }
  DirRef ref;
  code = OpenDirectory(*parsed.drive, parsed.parts, parsed.parts.size(), ref,
                       true);
  if (code != kOk) return code;
  code = views_.ViewOf(ref);
  if (code != kOk) return code;
  views_.NoteListing(ref);
  auto started = std::make_unique<Search>(std::move(ref), !parsed.parts.empty(),
                                          name, attrMask);
  code = started->Next(entry);
  if (code == kOk) search = std::move(started);
  return code;
}

int LinuxDos::GetAttributes(const std::string& path, uint8_t& attr) {
  DirRef ref;
  size_t index = DirView::kNone;
  const int code = ResolveEntry(path, ref, index);
  if (code != kOk) return code;
  if (index == DirView::kNone) {
    attr = kDirectory;  // a drive's root
    return kOk;
  }
  struct stat st;
  if (!Restat(ref, index, st)) return errno == ENOENT ? kFileNotFound : DosCodeOf(errno);
  attr = ref.view->At(index).attr;
  return kOk;
}

}  // namespace dos
