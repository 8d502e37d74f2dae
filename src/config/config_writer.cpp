// The rewrite of VELMOR.CFG at the end of the run: comments and empty lines
// keep their places, the parms line and the sections are written from
// memory, unknown lines become comments. The new content goes to a
// replacement file that takes the old one's place only once all of it is
// written, so a failure leaves the old file as it was.
#include "config/config_writer.h"

#include <string>

#include "base/exit_path.h"
#include "base/run_state.h"
#include "base/text_limits.h"
#include "config/config_file.h"
#include "config/config_format.h"
#include "config/config_reader.h"
#include "messages/messages.h"
#include "output/console_helpers.h"
#include "output/line_list.h"
#include "platform/dos_path.h"
#include "settings/parser.h"

namespace {

constexpr std::string_view kPermanentPrefix = " * ";
constexpr std::string_view kPlainPrefix = "   ";
constexpr std::string_view kEmptyFileSuffix = " 0";

std::string PathOf(const ListEntry& entry) {
  return entry.dir + entry.name + entry.ext;
}

void FlushNewContent(ConfigState& config) {
  dos::TextWriter* writer = config.openConfig.writer.get();
  if (!writer || !config.newConfig.lines.first) return;
  dos::Console& console = *config.newConfig.console;
  StatusLine(console,
             std::string(msg::kWriting) +
                 std::string(config.newConfig.extension) +
                 std::string(msg::kWritingTail),
             false);
  for (const LineNode* node = config.newConfig.lines.first; node;
       node = node->next) {
    if (config.newConfig.failed) break;
    if (writer->WriteLine(node->text) != dos::kOk)
      config.newConfig.failed = true;
  }
  FreeLines(config.newConfig.lines);
  StatusLine(console, "", false);
}

// Appends a line to newConfig.lines; on a heap shortage the waiting lines are
// written into the replacement first.
void AddConfigLine(ConfigState& config, std::string_view text) {
  if (!AppendLine(config.newConfig.lines, text)) {
    FlushNewContent(config);
    if (!AppendLine(config.newConfig.lines, text))
      FatalError(msg::kNotEnoughMemory);
  }
  config.newConfig.anyLine = true;
  config.newConfig.lastLine = config.newConfig.lines.last->text;
}

// An empty line goes in front of a parms line or a section unless the new
// content is empty or already ends in an empty line.
void SeparateFromAbove(ConfigState& config) {
  if (config.newConfig.anyLine &&
      ExtractWord(config.newConfig.lastLine, 1) != kNoWord)
    AddConfigLine(config, "");
}

bool IsDrivePath(std::string_view word) {
  return word.size() >= 3 && word[1] == ':' && word[2] == '\\';
}

// The settings are saved when the user said Yes to the offer; a No leaves
// parmsLine at the bare key, which a saved parms line never is.
bool SettingsSaved(ConfigState& config) {
  return config.offerSettingsSave && config.parmsLine != kParmsKey;
}

struct Rewrite {
  // The list does not hold its section's old elements (not loaded, or
  // freed by a No at its review): its old element lines are kept.
  bool carryOver[kSectionCount];
  // parmsLine does not stand for the old file's parms and the settings are
  // not saved: its parms lines are kept.
  bool keepOldParms;
  bool parmsWritten = false;
  bool sectionWritten[kSectionCount] = {};
  Section inForce = Section::None;  // the old file's section at this line
};

void CopyOldLine(ConfigState& config, ProtectedLists& lists, Rewrite& rewrite,
                 const std::string& line) {
  const ConfigLine kind = ClassifyLine(line);
  switch (kind.kind) {
    case LineKind::Comment:
    case LineKind::Empty:
      AddConfigLine(config, line);
      return;
    case LineKind::Parms:
      if (rewrite.keepOldParms) {
        AddConfigLine(config, line);
      } else {
        SeparateFromAbove(config);
        AddConfigLine(config, config.parmsLine);
      }
      rewrite.parmsWritten = true;
      return;
    case LineKind::Header: {
      // A repeated header gets its header alone: the list went out at the
      // first one and was freed there.
      rewrite.inForce = kind.section;
      WriteListSection(config, SectionList(lists, kind.section),
                       SectionHeader(kind.section));
      rewrite.sectionWritten[static_cast<int>(kind.section)] = true;
      return;
    }
    case LineKind::Element:
      if (rewrite.inForce != Section::None &&
          rewrite.carryOver[static_cast<int>(rewrite.inForce)]) {
        AddConfigLine(config, line);
      } else if (!IsDrivePath(ParseElement(line).path)) {
        AddConfigLine(config, ";" + line);  // kept as a comment
      }
      // An element with a full path is written from its list.
      return;
  }
}

// Copies the old file through the rewrite rules. False when it cannot be
// read to its end.
bool CopyOldFile(ConfigState& config, ProtectedLists& lists, Rewrite& rewrite) {
  dos::TextReader& reader = *config.openConfig.reader;
  std::string line;
  bool first = true;
  int code;
  while ((code = reader.ReadLine(line)) == dos::kOk) {
    if (first && config.firstLineIsParms) {
      first = false;
      // Its parms are saved as a parms line at the end; when they are not
      // saved the line stays, so the user's parms are not lost.
      if (SettingsSaved(config)) continue;
      AddConfigLine(config, line);
      rewrite.parmsWritten = true;
      continue;
    }
    first = false;
    CopyOldLine(config, lists, rewrite, line);
  }
  config.openConfig.reader.reset();
  return code == dos::kNoMoreFiles;
}

void FailRewrite(dos::Console& console, ConfigState& config) {
  CloseConfigFile(config.openConfig);
  FreeLines(config.newConfig.lines);
  StatusLine(console, msg::kCantWriteConfig, true);
}

}  // namespace

void NewConfig::Clear() {
  FreeLines(lines);
  anyLine = false;
  lastLine.clear();
  failed = false;
}

void WriteListSection(ConfigState& config, ProtectedList& list,
                      std::string_view header) {
  SeparateFromAbove(config);
  AddConfigLine(config, header);
  for (const ListEntry* entry = list.first; entry; entry = entry->next) {
    if (entry->state == ListState::NotFound) continue;  // so they are removed
    std::string text(entry->state == ListState::Permanent ? kPermanentPrefix
                                               : kPlainPrefix);
    text += PathOf(*entry);
    if (entry->nonEmpty == 0) text += kEmptyFileSuffix;
    AddConfigLine(config, text);
  }
  FreeList(list);
}

void RewriteConfig(dos::Dos& dos, dos::Console& console, ConfigState& config,
                   ProtectedLists& lists, std::string_view exePath,
                   PendingFile& report) {
  report.Flush();

  // A file beside the executable that was not found at start-up was not
  // read either: its parms and elements are kept like those of unloaded
  // lists.
  const bool readAtStart = config.configRead && !config.configFile.empty();
  if (config.configFile.empty())
    config.configFile =
        dos::SplitDosPath(std::string(exePath)).dir + std::string(kConfigName);

  Rewrite rewrite;
  rewrite.keepOldParms = !readAtStart && !SettingsSaved(config);
  for (int s = 0; s < kSectionCount; ++s)
    rewrite.carryOver[s] =
        !SectionList(lists, static_cast<Section>(s)).fromFile;

  ConfigFileScope scope(config.openConfig);
  config.newConfig.Clear();
  config.newConfig.path = config.configFile;
  if (dos.ClaimForRun(config.configFile) != dos::kOk) {
    FailRewrite(console, config);
    return;
  }
  const int readCode =
      dos.OpenTextRead(config.configFile, config.openConfig.reader);
  if (readCode != dos::kOk) config.openConfig.reader.reset();
  // An old file that is there but cannot be read is not replaced blindly.
  const bool oldFileMissing =
      readCode == dos::kFileNotFound || readCode == dos::kPathNotFound;
  if ((readCode != dos::kOk && !oldFileMissing) ||
      dos.OpenTextReplace(config.newConfig.path, config.openConfig.writer) !=
          dos::kOk ||
      !config.openConfig.writer) {
    FailRewrite(console, config);
    return;
  }

  if (config.openConfig.reader && !CopyOldFile(config, lists, rewrite)) {
    FailRewrite(console, config);
    return;
  }
  // What was copied ends in an empty line: one is added when it lacks it,
  // so a file rewritten again keeps its length.
  SeparateFromAbove(config);
  if (!rewrite.parmsWritten) AddConfigLine(config, config.parmsLine);
  for (int s = 0; s < kSectionCount; ++s) {
    const Section section = static_cast<Section>(s);
    if (!rewrite.sectionWritten[s])
      WriteListSection(config, SectionList(lists, section),
                       SectionHeader(section));
  }

  FlushNewContent(config);
  if (config.newConfig.failed ||
      config.openConfig.writer->Close() != dos::kOk) {
    FailRewrite(console, config);
    return;
  }
  config.newConfig.Clear();
}
