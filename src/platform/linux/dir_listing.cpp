// Find First / Find Next over the DOS views, and Get Attributes.
#include "platform/linux/dir_listing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/linux/host_errno.h"

namespace dos {
namespace {

// Normal files are always found; hidden, system and directory entries only
// when their bits are in the search mask.
bool PassesMask(uint8_t attr, uint8_t mask) {
  return (attr & (kHidden | kSystem | kDirectory) & ~mask) == 0;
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

// ---- The search position ----

class Search : public DirSearch {
 public:
  Search(DirRef ref, Protection& protection, bool withDots, std::string pattern,
         uint8_t mask)
      : protection_(protection),
        dir_(std::move(ref.dir)),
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
    size_t index = 0;
    for (size_t pos = 0; pos + 1 < kLookAhead && At(pos, index); ++pos) {
      protection_.WillMark(*dir_, view_->At(index).hostName);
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
      if (!At(pos_++, index)) return kNoMoreFiles;
      // The lookups of what git tracks and dpkg installed miss the cache
      // mostly: an entry a few places on is fetched while this one goes.
      size_t ahead = 0;
      if (At(pos_ + kLookAhead - 1, ahead)) {
        protection_.WillMark(*dir_, view_->At(ahead).hostName);
      }
      ViewEntry& found = view_->At(index);
      if (found.removed) continue;
      if (!matchAll_ && !MatchesPattern(found.dosName, pattern_)) continue;
      if (restat_ && !Refresh(found)) continue;
      const uint8_t attr = found.attr | protection_.Marks(*dir_, found);
      if (!PassesMask(attr, mask_)) continue;
      view_->NoteListed(index);
      entry.attr = attr;
      entry.time = found.time;
      entry.size = found.size;
      entry.name = found.dosName;
      return kOk;
    }
  }

 private:
  static constexpr size_t kLookAhead = 4;

  // The view index of the entry at position pos of the listing; false past
  // its end.
  bool At(size_t pos, size_t& index) const {
    if (listed_) {
      if (pos >= candidates_.size()) return false;
      index = candidates_[pos];
    } else {
      if (pos >= view_->Size()) return false;
      index = pos;
    }
    return true;
  }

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

  Protection& protection_;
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

}  // namespace

int DirListing::FindFirst(const std::string& pattern, uint8_t attrMask,
                          std::unique_ptr<DirSearch>& search, DirEntry& entry) {
  search.reset();
  DosPath parsed;
  int code = paths_.Parse(pattern, parsed);
  if (code != kOk) return code;
  // A pattern that ends in "\" names no entry: it matches nothing.
  std::string name;
  if (!parsed.trailing && !parsed.parts.empty()) {
    name = parsed.parts.back();
    parsed.parts.pop_back();
  }
  DirRef ref;
  code = paths_.OpenDirectory(*parsed.drive, parsed.parts, parsed.parts.size(), ref,
                              true);
  if (code != kOk) return code;
  code = paths_.ViewOf(ref);
  if (code != kOk) return code;
  views_.NoteListing(ref);
  auto started = std::make_unique<Search>(std::move(ref), paths_.Protections(),
                                          !parsed.parts.empty(), name, attrMask);
  code = started->Next(entry);
  if (code == kOk) search = std::move(started);
  return code;
}

int DirListing::GetAttributes(const std::string& path, uint8_t& attr) {
  DirRef ref;
  size_t index = DirView::kNone;
  const int code = paths_.LookUpEntry(path, ref, index);
  if (code != kOk) return code;
  if (index == DirView::kNone) {
    attr = kDirectory;  // a drive's root
    return kOk;
  }
  struct stat st;
  if (!LookAgain(ref, index, st)) return errno == ENOENT ? kFileNotFound : DosCodeOf(errno);
  const ViewEntry& found = ref.view->At(index);
  attr = found.attr | paths_.Protections().Marks(*ref.dir, found);
  return kOk;
}

}  // namespace dos
