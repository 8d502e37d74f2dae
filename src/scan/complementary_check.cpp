// The complementary check: looks at the other files with the name of a found
// file in its directory, lists them with /X, and chooses the warning that
// the found-item handler shows before it asks.
#include "scan/complementary_check.h"

#include <cstdint>
#include <limits>
#include <memory>

#include "messages/messages.h"
#include "output/console_helpers.h"
#include "platform/dos_path.h"
#include "scan/found_item.h"
#include "scan/run.h"
#include "settings/settings.h"
#include "settings/target_match.h"

namespace {

// The siblings that are not targets: the extremes of their packed dates and
// times (unsigned, so that 2044 and later are newer) and of their sizes.
struct Others {
  // The starting values lie at the opposite ends, so the first file added normally replaces them.
  // With a count of 0 they mean nothing, which is why CheckComplementary tests the count before it
  // compares.
  unsigned count = 0;
  uint32_t newest = 0;
  uint32_t oldest = 0xFFFFFFFF;
  int64_t largest = 0;
  int64_t smallest = std::numeric_limits<int64_t>::max();

  void Add(const dos::DirEntry& entry) {
    ++count;
    if (entry.time > newest) newest = entry.time;
    if (entry.size < smallest) smallest = entry.size;
    if (entry.time < oldest) oldest = entry.time;
    if (entry.size > largest) largest = entry.size;
  }
};

// A missing attribute gives four blanks, as wide as the texts passed in, so the flags stay in
// their columns.
std::string AttrFlagText(uint8_t attr, uint8_t bit, std::string_view text) {
  return (attr & bit) ? std::string(text) : std::string(4, ' ');
}

// Unpacks a DOS date and time, day first. In 0x5A8F6C20 the upper half holds day 15, month 4 and
// year 1980 + 45; the lower half holds 13 hours, 33 minutes and 0 seconds. Seconds are stored in
// steps of two, hence the doubling.
std::string DateTimeText(uint32_t packed) {
  return TwoDigits((packed >> 16) & 0x1F) + "/" +
         TwoDigits((packed >> 21) & 0x0F) + "/" +
         TwoDigits(1980 + (packed >> 25)) + " " +
         TwoDigits((packed >> 11) & 0x1F) + ":" +
         TwoDigits((packed >> 5) & 0x3F) + ":" + TwoDigits(2 * (packed & 0x1F));
}

void WriteListingLine(Run& run, const std::string& marker,
                      const dos::DirEntry& entry) {
  WriteText(run.console, marker + entry.name);
  // The marker takes 4 columns and an 8.3 name at most 12, so column 19 lies beyond both and the
  // sizes line up.
  run.console.SetCursorColumn(19);
  WriteText(run.console, "  " + FormatCount(entry.size, 8) +
                             std::string(msg::kSiblingBytes) +
                             DateTimeText(entry.time) +
                             AttrFlagText(entry.attr, dos::kReadOnly, " R/O") +
                             AttrFlagText(entry.attr, dos::kHidden, " Hid") +
                             AttrFlagText(entry.attr, dos::kSystem, " Sys") +
                             AttrFlagText(entry.attr, dos::kArchive, " Arc"));
  WriteLineEnd(run.console);
}

}  // namespace

ComplementaryResult CheckComplementary(Run& run, std::string_view directory,
                                       const dos::DirEntry& entry,
                                       std::string_view name) {
  ComplementaryResult result;
  unsigned total = 0;
  Others others;
  int pageLines = 0;

  const std::string dir(directory);
  std::unique_ptr<dos::DirSearch> search;
  dos::DirEntry sibling;
  // The pattern also matches the found file itself, so a total of 1 later means that it has no
  // siblings.
  int code = run.dos.FindFirst(dir + std::string(name) + ".*", dos::kAllEntries,
                               search, sibling);
  for (; code == dos::kOk; code = search->Next(sibling)) {
    if (sibling.attr & (dos::kDirectory | dos::kVolume)) continue;
    ++total;
    std::string marker = "    ";
    std::string_view siblingName, siblingExt;
    dos::SplitEntryName(sibling.name, siblingName, siblingExt);
    // A sibling that is a target may go as well, so it is only marked. The comparisons below are
    // made against the files that are not targets.
    if (MatchTarget(run.targetSet, run.settings.deleteEmptyFiles, siblingName,
                    siblingExt, sibling.size)
            .kind != MatchKind::None)
      marker = " =  ";
    else
      others.Add(sibling);
    // Without extended warnings the loop only gathers the counts and extremes; nothing is listed.
    if (!run.settings.extendedWarnings) continue;
    if (result.listedLines == 0) {
      if (run.separatorPending) StatusLine(run.console, "", true);
      StatusLine(run.console, msg::SiblingHeader(dir), true);
      run.separatorPending = false;
    }
    ++pageLines;
    ++result.listedLines;
    // Set last, so that the found file shows the arrow even though it matched as a target above.
    if (sibling.name == entry.name) marker = " => ";
    WriteListingLine(run, marker, sibling);
    // The pause comes after the 22nd line, and the count goes on from the value that PressAnyKey
    // returns.
    if (pageLines > 21) pageLines = PressAnyKey(run.console);
  }

  // The first test that holds chooses the text, so the order matters. A file of 500 bytes beside
  // others of 100 and 900, and not newer than both, fails the test on the largest and passes the
  // one on the smallest. Only the last branch takes the warning back; with extended warnings there
  // is always one.
  result.warning = true;
  if (total == 1)
    result.warnText = msg::WarnAlone(name);
  else if (others.count == 0)
    result.warnText = msg::WarnAllDeleted(name);
  else if (entry.time > others.newest)
    result.warnText = msg::WarnNewer(name);
  else if (entry.size > others.largest)
    result.warnText = msg::WarnLarger(name);
  else if (entry.size > others.smallest)
    result.warnText = msg::WarnSmaller(name);
  else if (entry.time > others.oldest)
    result.warnText = msg::WarnOlder(name);
  else if (run.settings.extendedWarnings)
    result.warnText = msg::kWarnChecking;
  else
    result.warning = false;
  return result;
}
