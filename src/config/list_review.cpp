// The end-of-run review: the offer to save the settings and the review of
// each protected list's new and vanished elements, which decide whether
// VELMOR.CFG is rewritten.
#include "config/list_review.h"

#include <string>

#include "config/config_format.h"
#include "config/config_reader.h"
#include "config/config_writer.h"
#include "messages/messages.h"
#include "output/console_helpers.h"
#include "settings/settings.h"

namespace {

constexpr std::string_view kListIndent = "  ";
constexpr size_t kReviewPathWidth = 60;
// Compared with ">", so the pause comes after the 22nd element line; the header isn't counted.
constexpr unsigned kReviewPageLines = 21;

// The directory ends in a backslash and the extension holds its own dot, so plain joining gives
// the full path.
std::string PathOf(const ListEntry& entry) {
  return entry.dir + entry.name + entry.ext;
}

}  // namespace

void EndOfRunReview(dos::Dos& dos, dos::Console& console, ConfigState& config,
                    ProtectedLists& lists, const Settings& settings,
                    std::string_view exePath, PendingFile& report) {
  StatusLine(console, "", true);
  const bool saveSettings = OfferSettingsSave(console, config);
  // Each answer is stored before the || test below; calling the reviews inside it would skip the
  // remaining questions after the first yes.
  const bool saveDontScan =
      ReviewList(console, lists.DontScan, msg::kTitleDontScan, settings);
  const bool saveDontRemoveFiles = ReviewList(
      console, lists.DontRemoveFiles, msg::kTitleDontRemoveFiles, settings);
  const bool saveDontRemoveDirs = ReviewList(
      console, lists.DontRemoveDirs, msg::kTitleDontRemoveDirs, settings);
  // Answers that the end of the input gave are nobody's decision: once a
  // key read has met it, VELMOR.CFG stays as it was, also for what was
  // answered before.
  if ((saveSettings || saveDontScan || saveDontRemoveFiles ||
       saveDontRemoveDirs) &&
      !console.InputEnded())
    RewriteConfig(dos, console, config, lists, exePath, report);
}

bool OfferSettingsSave(dos::Console& console, ConfigState& config) {
  if (!config.offerSettingsSave) return false;
  if (config.firstLineIsParms)
    StatusLine(console, msg::kConfigNeedsChange, true);
  else
    StatusLine(console, "", false);
  const bool yes = AskYesNo(console, msg::kSaveSettings, false);
  // A no cuts the line back to its bare key, because a yes to one of the lists can still send this
  // config to RewriteConfig.
  if (!yes) config.parmsLine = std::string(kParmsKey);
  if (config.firstLineIsParms) StatusLine(console, "", true);
  return yes;
}

bool ReviewList(dos::Console& console, ProtectedList& list,
                std::string_view title, const Settings& settings) {
  if (!list.first || settings.scanOnly) return false;
  // Without extended warnings the elements aren't shown, but the question is still asked.
  const bool listing = settings.extendedWarnings != 0;
  unsigned lineCount = 0;
  bool firstShown = true, anyNew = false, anyNotFound = false;
  for (const ListEntry* entry = list.last; entry; entry = entry->prev) {
    const bool notFound = entry->state == ListState::NotFound;
    // NotFound (0) is tested by itself because it too lies below Permanent (16); Found (1) and
    // Permanent are passed over, and New (17) gets through.
    if (!notFound && entry->state <= ListState::Permanent) continue;
    // The first changed element settles it, before anything of this list is shown or asked.
    if (settings.autosaveLists || settings.noConfirm) return true;
    (notFound ? anyNotFound : anyNew) = true;
    if (listing) {
      ++lineCount;
      if (firstShown)
        StatusLine(console,
                   std::string(msg::kReviewHeader) + std::string(title) +
                       std::string(msg::kReviewHeaderTail),
                   true);
      WriteText(console, kListIndent);
      WriteText(console, ShortenPath(PathOf(*entry), kReviewPathWidth));
      console.Flush();
      WriteText(console, notFound ? msg::kReviewNotFound : msg::kReviewNew);
      WriteLineEnd(console);
      if (lineCount > kReviewPageLines) lineCount = PressAnyKey(console);
    }
    // Cleared even when nothing is listed, so after the loop it is still true only if no element
    // was new or missing.
    firstShown = false;
  }
  if (firstShown) return false;

  StatusLine(console, "", listing);
  // With both kinds present the English text reads: "Don't scan" -> save new and remove not
  // founded elements?
  std::string question = std::string(title) + std::string(msg::kReviewArrow);
  if (anyNew) {
    question += msg::kReviewSave;
    question += msg::kReviewNewWord;
    if (anyNotFound) question += msg::kReviewAnd;
  }
  if (anyNotFound) {
    question += msg::kReviewRemove;
    question += msg::kReviewNotFounded;
  }
  question += msg::kReviewElements;
  if (AskYesNo(console, question, false)) return true;
  // Freeing also clears fromFile, so if another answer causes a rewrite, the writer carries this
  // list's old element lines over instead of the refused changes.
  FreeList(list);
  return false;
}
