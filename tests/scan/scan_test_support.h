// Shared set-up for the scan engine's tests: the default switches and
// targets applied by hand, and a console that logs its status lines and key
// reads.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "support/memory_console.h"
#include "settings/settings.h"
#include "settings/target_set.h"

namespace scantest {

// The switches of the default parms string.
inline void ApplyDefaultSwitches(Settings& settings) {
  settings = Settings{};
  settings.confirmEmptyFile = 1;
  settings.confirmEmptyDir = 1;
  settings.confirmNamedFile = 1;
  settings.warnings = 1;
  settings.extendedWarnings = 1;
  settings.deleteEmptyFiles = 1;
  settings.deleteEmptyDirs = 1;
  settings.showSize = 1;
  settings.scanSubdirs = 1;
  settings.dropMissingElements = 1;
  settings.useDontRemoveLists = 1;
  settings.useDontScanList = 1;
  settings.addNewElements = 1;
}

// Adds one extension mask as the parser would ("BAK" gives .BAK), after
// the masks already there; an error would go to console.
inline void AddMask(dos::Console& console, TargetSet& targetSet,
                    const Settings& settings, const std::string& word,
                    bool complementary = false, bool exclude = false) {
  ParserState appending;
  appending.masksStarted = true;
  AddExtMask(console, targetSet, appending, settings,
             word == "." ? "" : "." + word, word);
  ExtMask& mask = targetSet.masks[targetSet.currentMask];
  mask.complementary = complementary;
  mask.exclude = exclude;
}

// The default targets: BAK/! TMP/! ~??/! $$$ SWP.
inline void ApplyDefaultTargets(dos::Console& console, TargetSet& targetSet,
                                const Settings& settings) {
  AddMask(console, targetSet, settings, "BAK", true);
  AddMask(console, targetSet, settings, "TMP", true);
  AddMask(console, targetSet, settings, "~??", true);
  AddMask(console, targetSet, settings, "$$$");
  AddMask(console, targetSet, settings, "SWP");
}

// A packed DOS date and time.
constexpr uint32_t PackedTime(unsigned year, unsigned month, unsigned day,
                              unsigned hour = 0, unsigned minute = 0,
                              unsigned second = 0) {
  return ((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) |
         (minute << 5) | (second / 2);
}

// The first entry that Find First gives for a full path.
inline dos::DirEntry EntryOf(dos::Dos& dos, const std::string& path) {
  std::unique_ptr<dos::DirSearch> search;
  dos::DirEntry entry;
  // A missing entry gives an empty one, which the caller's expectations
  // then reject.
  (void)dos.FindFirst(path, dos::kAllEntries, search, entry);
  return entry;
}

// A console that remembers each status line (a line deletion followed by
// its text) and how many lines were final when a key was read, and that can
// run a hook before each key read.
class LoggingConsole : public dos::MemoryConsole {
 public:
  void DeleteLine() override {
    statusLines.emplace_back();
    MemoryConsole::DeleteLine();
  }
  void Write(std::string_view bytes) override {
    if (!statusLines.empty()) statusLines.back() += bytes;
    MemoryConsole::Write(bytes);
  }
  uint8_t ReadKey() override {
    const std::string transcript = Transcript();
    linesAtKeyRead.push_back(static_cast<int>(
        std::count(transcript.begin(), transcript.end(), '\n')));
    if (beforeKey) beforeKey();
    return MemoryConsole::ReadKey();
  }
  // The status texts that begin with prefix, without their leading CR.
  std::vector<std::string> StatusTexts(const std::string& prefix) const {
    std::vector<std::string> texts;
    for (std::string line : statusLines) {
      if (!line.empty() && line[0] == '\r') line.erase(0, 1);
      if (line.rfind(prefix, 0) == 0) texts.push_back(line);
    }
    return texts;
  }

  std::vector<std::string> statusLines;
  std::vector<int> linesAtKeyRead;
  std::function<void()> beforeKey;
};

}  // namespace scantest
