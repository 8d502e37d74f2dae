// The resolution of DOS paths through the DOS views, with the directories
// of open searches kept.
#include "platform/linux/path_resolver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/linux/beneath_root.h"

namespace dos {
namespace {

// A full path such as a walk gives, "C:\DIR\SUB\*.*": a drive, a root and
// no "." or ".." anywhere, which expands to itself upper-cased.
bool IsPlainFullPath(std::string_view path) {
  return path.size() >= 3 && path[1] == ':' && path[2] == '\\' && IsLetter(path[0]) &&
         path.find(':', 2) == std::string_view::npos &&
         path.find("\\.") == std::string_view::npos;
}

}  // namespace

PathResolver::PathResolver(DriveTable& drives, CodePage cp, ViewCache& views,
                           Protection& protection, const LayerHooks& hooks,
                           const Trash* trash)
    : drives_(drives), cp_(cp), views_(views), protection_(protection), hooks_(hooks),
      trash_(trash) {}

int PathResolver::ViewOf(DirRef& ref) {
  const int code = views_.ViewOf(ref);
  return code == kOk ? protection_.Look(ref) : code;
}

int PathResolver::Parse(const std::string& path, DosPath& parsed) {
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
                ? static_cast<char>(DosUpCase(cp_, static_cast<uint8_t>(c)))
                : UpCaseAscii(c);
      }
    }
    start = end + 1;
  }
  parsed.trailing = !parsed.parts.empty() && text.back() == '\\';
  return kOk;
}

int PathResolver::OpenDirectory(Drive& drive, const std::vector<std::string>& parts,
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
    protection_.AtRoot(drive, *dir);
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
      const int code = ViewOf(at);
      if (code != kOk) return code;
    }
    const size_t index = at.view->FindDos(parts[i]);
    if (index == DirView::kNone ||
        at.view->At(index).kind != EntryKind::kDirectory) {
      return kPathNotFound;
    }
    const HostName host = at.view->At(index).hostName;  // the view outlives it
    if (IsVersionControlDir(host)) return kAccessDenied;  // never entered
    WalkOrder order;
    order.reserve(dir->order.size() + 1);  // one allocation, not a copy and a regrowth
    order = dir->order;
    order.push_back(static_cast<uint32_t>(index));
    // The readers opened it below this same parent, without following a
    // link, as this open would; a listing takes their handle, which saves
    // the open (the view cache takes it only when it was opened after the
    // last key read).
    const int ahead =
        listing && i + 1 == count ? views_.TakeAheadHandle(order, ref) : -1;
    if (ahead < 0 && hooks_.beforeOpenListed) {
      hooks_.beforeOpenListed(JoinHost(dir->hostPath, host));
    }
    const int fd =
        ahead >= 0 ? ahead : ::openat(dir->fd, host.c_str(), kDirFlags | O_NOFOLLOW);
    if (fd < 0) return OpenDirCode(errno);
    if (trash_ && trash_->IsTrashDir(dir->fd, host, fd)) {
      if (ahead < 0) ::close(fd);  // else the readers' handle owns it
      return kAccessDenied;  // never entered: no run cleans the trash
    }
    auto opened = std::make_shared<OpenDir>(fd, std::string(keyOf(i + 1)),
                                            JoinHost(dir->hostPath, host));
    protection_.Below(*dir, host, *opened);
    if (ahead >= 0) {
      opened->shared = ref.ahead.handle;  // the readers' handle owns fd
      // They read the directory through it: a read of it again (its view
      // gone stale) starts from its beginning, not from their end.
      opened->read = true;
    }
    dir = std::move(opened);
    dir->order = std::move(order);
    openDirs_.insert_or_assign(std::string(keyOf(i + 1)), dir);
  }
  ref.dir = dir;
  ref.view.reset();
  ref.reused = false;
  ref.kept = kept;

  // The entries of handles and views gone are dropped now and then, so
  // that the maps stay within about twice what is still alive.
  if (openDirs_.size() > purgeAt_) {
    std::erase_if(openDirs_, [](const auto& open) { return open.second.expired(); });
    const size_t views = views_.PurgeExpired();
    purgeAt_ = 2 * (openDirs_.size() + views) + 64;
  }
  return kOk;
}

int PathResolver::ResolveParent(const std::string& path, DirRef& ref,
                                size_t& index, std::string& leaf, bool byListing) {
  return Resolve(path, ref, index, leaf, byListing, false);
}

int PathResolver::Resolve(const std::string& path, DirRef& ref, size_t& index,
                          std::string& leaf, bool byListing, bool lookOnly) {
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
    code = ViewOf(ref);
    if (code != kOk) return code;
  }
  views_.KeepRecent(ref.view);
  if (!lookOnly) ref.view->NoLongerAsRead();
  index = leaf.empty() ? DirView::kNone : ref.view->FindDos(leaf);
  return kOk;
}

int PathResolver::LookUpEntry(const std::string& path, DirRef& ref, size_t& index) {
  std::string leaf;
  const int code = Resolve(path, ref, index, leaf, false, true);
  if (code != kOk) return code;
  if (!leaf.empty() && index == DirView::kNone) return kFileNotFound;
  return kOk;
}

int PathResolver::ResolveEntry(const std::string& path, DirRef& ref, size_t& index,
                               bool byListing) {
  std::string leaf;
  const int code = ResolveParent(path, ref, index, leaf, byListing);
  if (code != kOk) return code;
  if (!leaf.empty() && index == DirView::kNone) return kFileNotFound;
  return kOk;
}

void PathResolver::ForgetOpenDirs(const std::string& dosPath) {
  std::erase_if(openDirs_, [&dosPath](const auto& open) {
    const std::string& key = open.first;
    return key == dosPath || (key.size() > dosPath.size() &&
                              key.compare(0, dosPath.size(), dosPath) == 0 &&
                              key[dosPath.size()] == '\\');
  });
}

int PathResolver::DosPathOf(const std::string& hostDir, std::string& dosPath) {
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
    parts.push_back(ref.view->At(index).dosName.str());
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

int PathResolver::HostPathOf(const std::string& dosPath, std::string& hostPath) {
  DirRef ref;
  size_t index = DirView::kNone;
  int code = LookUpEntry(dosPath, ref, index);
  if (code != kOk) return code;
  // The path goes to another program: it must lead, now, to what was listed.
  code = CheckLeadsToEntry(ref, index);
  if (code != kOk) return code;
  hostPath = index == DirView::kNone
                 ? ref.dir->hostPath
                 : JoinHost(ref.dir->hostPath, ref.view->At(index).hostName);
  return kOk;
}

std::string PathResolver::HostPathToShow(const std::string& dosPath) {
  DosPath parsed;
  if (Parse(dosPath, parsed) != kOk) return {};
  std::string hostPath;
  bool hidden = false;
  DirRef ref;
  for (size_t i = 0; i < parsed.parts.size(); ++i) {
    if (OpenDirectory(*parsed.drive, parsed.parts, i, ref) != kOk ||
        views_.ViewOf(ref) != kOk) {
      return {};
    }
    const DirView& view = *ref.view;
    const size_t index = view.FindDos(parsed.parts[i]);
    if (index == DirView::kNone) return {};
    const std::string_view host = view.At(index).hostName;
    hidden = hidden || !IsHostNameUpperCased(host, parsed.parts[i]) ||
             view.HasCaseTwin(index);
    if (i > 0) hostPath += '/';
    hostPath += host;
  }
  return hidden ? HostPathText(hostPath, cp_) : std::string();
}

}  // namespace dos
