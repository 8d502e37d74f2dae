// The DOS view of one host directory, and its index by DOS name.
#include "platform/linux/dir_view.h"

#include <algorithm>
#include <numeric>

#include "platform/dos_names.h"
#include "platform/linux/dos_time.h"

namespace dos {
namespace {

// DOS names in an order that keeps every name with the same name part
// together: the dot sorts before every character of a name.
bool DosNameLess(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Plain byte order would put "FOO-A" between "FOO" and "FOO.TXT", as '-' (0x2D) is below '.'
    // (0x2E). With the dot as 1 the order is "FOO", "FOO.TXT", "FOO-A", so one name part is one
    // unbroken run.
    const uint8_t x = a[i] == '.' ? 1 : static_cast<uint8_t>(a[i]);
    const uint8_t y = b[i] == '.' ? 1 : static_cast<uint8_t>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// Host names in byte order with their ASCII letters upper-cased, as
// UpperCaseAlike folds them: names that upper-case alike stand together.
bool FoldedLess(std::string_view a, std::string_view b) {
  const auto fold = [](char c) {
    // The cast keeps bytes from 0x80 up above the ASCII ones even where char is signed.
    return static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  };
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
  }
  return a.size() < b.size();
}

std::string_view NamePartOf(std::string_view dosName) {
  // Without a dot, find gives npos and substr returns the whole name.
  return dosName.substr(0, dosName.find('.'));
}

// The entry vectors of views gone on this thread, emptied, for the next
// views: two, each of a small directory's size at most, so that sixteen
// threads keep a few hundred KiB at most.
constexpr size_t kKeptVectors = 2;
constexpr size_t kKeptCapacity = 128;

std::vector<std::vector<ViewEntry>>& SpareVectors() {
  thread_local std::vector<std::vector<ViewEntry>> spare;
  return spare;
}

}  // namespace

std::vector<ViewEntry> TakeEntryVector() {
  std::vector<std::vector<ViewEntry>>& spare = SpareVectors();
  if (spare.empty()) return {};
  std::vector<ViewEntry> entries = std::move(spare.back());
  spare.pop_back();
  return entries;
}

DirView::~DirView() {
  std::vector<std::vector<ViewEntry>>& spare = SpareVectors();
  // The spare list is that of the thread destroying the view, which need not be the one that made
  // it. A vector not kept is freed with the members.
  if (spare.size() == kKeptVectors || entries_.capacity() > kKeptCapacity) return;
  // clear() keeps the capacity, which is what the next view reuses.
  entries_.clear();
  spare.push_back(std::move(entries_));
}

// The entries must come sorted by host name in byte order, as FindHost searches them by halves.
// Moving names leaves its buffer in place, so the records the entries refer to stay valid.
// sortedCount_ reads the member, since the parameter has been moved from by then.
DirView::DirView(const struct stat& dirStat, std::vector<ViewEntry> entries,
                 std::vector<char> names)
    : dev_(dirStat.st_dev),
      ino_(dirStat.st_ino),
      mtime_(dirStat.st_mtim),
      time_(DosTimePacker().Pack(dirStat.st_mtim.tv_sec)),
      entries_(std::move(entries)),
      names_(std::move(names)),
      sortedCount_(entries_.size()) {}

size_t DirView::Bytes() const {
  size_t bytes = sizeof(DirView) + entries_.capacity() * sizeof(ViewEntry) +
                 names_.capacity() + byDos_.capacity() * sizeof(uint32_t);
  // Entries past sortedCount_ have their names in allocations of their own, which names_ does not
  // count.
  for (size_t i = sortedCount_; i < entries_.size(); ++i) {
    bytes += HostName::RecordSize(entries_[i].hostName.size());
  }
  return bytes;
}

void DirView::MakeIndex() const {
  if (indexed_) return;
  // Removed entries are indexed too and skipped at lookup, so Remove need not touch the index.
  byDos_.resize(entries_.size());
  std::iota(byDos_.begin(), byDos_.end(), 0);
  std::sort(byDos_.begin(), byDos_.end(), [this](uint32_t a, uint32_t b) {
    return DosNameLess(entries_[a].dosName, entries_[b].dosName);
  });
  indexed_ = true;
}

bool DirView::SameDirectory(const struct stat& dirStat) const {
  return static_cast<uint64_t>(dirStat.st_dev) == dev_ &&
         static_cast<uint64_t>(dirStat.st_ino) == ino_;
}

bool DirView::Matches(const struct stat& dirStat) const {
  return SameDirectory(dirStat) && dirStat.st_mtim.tv_sec == mtime_.tv_sec &&
         dirStat.st_mtim.tv_nsec == mtime_.tv_nsec;
}

void DirView::Touch(const struct stat& dirStat) {
  asRead_ = false;
  // Matches compares with this time from now on, so the change just made does not make the view
  // look outdated.
  mtime_ = dirStat.st_mtim;
  time_ = DosTimePacker().Pack(dirStat.st_mtim.tv_sec);
}

size_t DirView::FindDos(std::string_view dosName) const {
  // While the view holds only the entries its reads gave, no two of them
  // share a DOS name: the entry listed last, when it has the name, is the
  // one the index would find.
  if (listedLast_ < entries_.size() && sortedCount_ == entries_.size()) {
    const ViewEntry& last = entries_[listedLast_];
    // A removed or different entry proves nothing about the others, so the search goes on in the
    // index.
    if (!last.removed && last.dosName == dosName) return listedLast_;
  }
  MakeIndex();
  auto first = std::lower_bound(
      byDos_.begin(), byDos_.end(), dosName,
      [this](uint32_t index, std::string_view name) {
        return DosNameLess(entries_[index].dosName, name);
      });
  // A removed entry and a live one can share a DOS name: RefreshDirView gives a host name that
  // comes back its old name in a new entry.
  for (; first != byDos_.end() && entries_[*first].dosName == dosName; ++first) {
    if (!entries_[*first].removed) return *first;
  }
  return kNone;
}

size_t DirView::FindHost(std::string_view hostName) const {
  const auto sortedEnd = entries_.begin() + static_cast<std::ptrdiff_t>(sortedCount_);
  auto found = std::lower_bound(
      entries_.begin(), sortedEnd, hostName,
      [](const ViewEntry& entry, std::string_view name) {
        return entry.hostName.View() < name;
      });
  for (; found != sortedEnd && found->hostName == hostName; ++found) {
    if (!found->removed) return static_cast<size_t>(found - entries_.begin());
  }
  // Appended entries are in no host name order as a whole, so they are looked at one by one.
  for (size_t i = sortedCount_; i < entries_.size(); ++i) {
    if (!entries_[i].removed && entries_[i].hostName == hostName) return i;
  }
  return kNone;
}

bool DirView::HasCaseTwin(size_t index) const {
  const std::string_view host = entries_[index].hostName;
  const auto twin = [&](size_t other) {
    return other != index && !entries_[other].removed &&
           UpperCaseAlike(entries_[other].hostName, host);
  };
  // sortedCount_ is fixed at construction, so the size tells whether the index has been made;
  // appended entries never make it outdated.
  if (byFolded_.size() != sortedCount_) {
    byFolded_.resize(sortedCount_);
    std::iota(byFolded_.begin(), byFolded_.end(), 0);
    std::sort(byFolded_.begin(), byFolded_.end(), [this](uint32_t a, uint32_t b) {
      return FoldedLess(entries_[a].hostName, entries_[b].hostName);
    });
  }
  auto at = std::lower_bound(byFolded_.begin(), byFolded_.end(), host,
                             [this](uint32_t i, std::string_view name) {
                               return FoldedLess(entries_[i].hostName, name);
                             });
  // Names that fold alike are one run, which holds the entry itself when it was among those read;
  // twin passes over it.
  for (; at != byFolded_.end() && UpperCaseAlike(entries_[*at].hostName, host); ++at) {
    if (twin(*at)) return true;
  }
  for (size_t i = sortedCount_; i < entries_.size(); ++i) {
    if (twin(i)) return true;
  }
  return false;
}

void DirView::WithNamePart(std::string_view namePart,
                           std::vector<uint32_t>& out) const {
  MakeIndex();
  out.clear();
  // The bare name part sorts before its names with an extension: a search for "FOO" lands on "FOO"
  // or, without one, on the first "FOO.x", and the run is read from there.
  auto it = std::lower_bound(
      byDos_.begin(), byDos_.end(), namePart,
      [this](uint32_t index, std::string_view name) {
        return DosNameLess(entries_[index].dosName, name);
      });
  for (; it != byDos_.end() && NamePartOf(entries_[*it].dosName) == namePart;
       ++it) {
    if (!entries_[*it].removed) out.push_back(*it);
  }
  // With nothing appended, index order is already host name order, so comparing the numbers is
  // enough.
  if (sortedCount_ == entries_.size()) {
    std::sort(out.begin(), out.end());
  } else {
    std::sort(out.begin(), out.end(), [this](uint32_t a, uint32_t b) {
      return entries_[a].hostName.View() < entries_[b].hostName.View();
    });
  }
}

bool DirView::ListingOrder(std::vector<uint32_t>& order) const {
  order.clear();
  if (sortedCount_ == entries_.size()) return false;
  // Removed entries are included, so the caller has to skip them. With "a" and "c" read and "b"
  // appended, the order is 0, 2, 1.
  order.resize(entries_.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
    return entries_[a].hostName.View() < entries_[b].hostName.View();
  });
  return true;
}

size_t DirView::Add(ViewEntry entry, std::string_view hostName) {
  asRead_ = false;
  // Each record has its own block, so growth of madeNames_ moves only the pointers and the host
  // names held by entries stay valid.
  auto record = std::make_unique<char[]>(HostName::RecordSize(hostName.size()));
  HostName::WriteRecord(record.get(), hostName);
  entry.hostName = HostName::OfRecord(record.get());
  madeNames_.push_back(std::move(record));
  // This may move the entries: references got from At before the call are no longer good, while
  // indices are.
  entries_.push_back(entry);
  const uint32_t index = static_cast<uint32_t>(entries_.size() - 1);
  // The entry must already be in entries_, as the comparison reads it by index. An index not yet
  // made will take it in when MakeIndex runs.
  if (indexed_) {
    auto at = std::upper_bound(
        byDos_.begin(), byDos_.end(), index, [this](uint32_t a, uint32_t b) {
          return DosNameLess(entries_[a].dosName, entries_[b].dosName);
        });
    byDos_.insert(at, index);
  }
  return index;
}

}  // namespace dos
