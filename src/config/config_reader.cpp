// The reader of VELMOR.CFG: finds the file, takes its parms line (or, when
// the user agrees, its first line), has the parms parsed together with the
// command line, and loads the enabled protected lists.
#include "config/config_reader.h"

#include "base/exit_path.h"
#include "base/run_state.h"
#include "base/text_limits.h"
#include "config/config_file.h"
#include "config/config_format.h"
#include "config/protected_list.h"
#include "messages/messages.h"
#include "output/console_helpers.h"
#include "platform/dos_path.h"
#include "settings/parser.h"
#include "settings/settings.h"

namespace {

// Parses the parms text with the command tail and makes the result the
// run's settings, targets and joined command line.
void Adopt(dos::Dos& dos, dos::Console& console, ConfigState& config,
           Settings& settings, TargetSet& targets) {
  AdoptParms(ParseParms(dos, console, config.parmsText, dos.CommandTail()),
             settings, targets, config.joinedCommandLine);
}

std::string KeyedParms(std::string_view parms) {
  return Cut(std::string(kParmsKey) + " " + std::string(parms), kMaxText);
}

// Without a file the command line alone decides; a switch on it is worth
// offering to save.
void ParseWithoutFile(dos::Dos& dos, dos::Console& console, ConfigState& config,
                      Settings& settings, TargetSet& targets) {
  Adopt(dos, console, config, settings, targets);
  if (config.joinedCommandLine.find('/') != std::string::npos)
    config.offerSettingsSave = true;
  config.parmsLine = KeyedParms(config.joinedCommandLine);
}

// Reads up to the first parms line, which becomes parmsLine; firstLine
// receives the file's first line. False when the file has none.
bool FindParmsLine(ConfigState& config, dos::TextReader& reader,
                   std::string& firstLine) {
  std::string line;
  for (bool first = true; reader.ReadLine(line) == dos::kOk; first = false) {
    if (first) firstLine = line;
    if (ExtractWord(line, 1) == kParmsKey) {
      config.parmsLine = line;
      return true;
    }
  }
  return false;
}

// A file without a parms line may hold the parms on its first line.
void AskAboutFirstLine(dos::Console& console, ConfigState& config,
                       const std::string& firstLine) {
  const std::string w1 = ExtractWord(firstLine, 1);
  if (w1[0] == ';' || w1 == kNoWord || w1 == kDontKey) return;
  if (!AskYesNo(console, msg::kFirstLineParms, false)) return;
  config.parmsLine = KeyedParms(firstLine);
  config.firstLineIsParms = true;
  config.offerSettingsSave = true;
}

bool SectionEnabled(const Settings& settings, Section section) {
  return section == Section::DontScan ? settings.useDontScanList != 0
                                      : settings.useDontRemoveLists != 0;
}

void AddElement(ProtectedLists& lists, Section section, std::string_view line) {
  const ElementLine element = ParseElement(line);
  // "*" alone names no path: expanding the end mark would make up an
  // element that reads back as the current directory.
  if (element.path == kNoWord) return;
  const uint8_t nonEmpty =
      section == Section::DontRemoveFiles && !element.emptyFile ? 1 : 0;
  AddEntry(SectionList(lists, section), element.path,
           element.permanent ? ListState::Permanent : ListState::Found,
           nonEmpty);
}

// The list pass: every element line of an enabled section goes into its
// list, in file order.
void LoadLists(dos::Dos& dos, dos::Console& console, ConfigState& config,
               ProtectedLists& lists, const Settings& settings,
               RunState& runState) {
  if (dos.OpenTextRead(config.configFile, config.openConfig.reader) !=
          dos::kOk ||
      !config.openConfig.reader) {
    config.openConfig.reader.reset();
    StatusLine(console, msg::kCantReadConfig, true);
    runState.pendingWarning = true;
    return;
  }
  for (int s = 0; s < kSectionCount; ++s) {
    const Section section = static_cast<Section>(s);
    SectionList(lists, section).fromFile = SectionEnabled(settings, section);
  }
  Section inForce = Section::None;
  std::string line;
  while (config.openConfig.reader->ReadLine(line) == dos::kOk) {
    const ConfigLine kind = ClassifyLine(line);
    if (kind.kind == LineKind::Header)
      inForce =
          SectionEnabled(settings, kind.section) ? kind.section : Section::None;
    else if (kind.kind == LineKind::Element && inForce != Section::None)
      AddElement(lists, inForce, line);
  }
  CloseConfigFile(config.openConfig);
}

// The search gives a bare name for a file in the current directory. The
// rewrite at the end must reach the same file even when the current
// directory has changed since (the startup directory, once emptied and
// removed, is left for its parent), so the name is made full at once.
std::string FullPathOf(dos::Dos& dos, const std::string& found) {
  if (found.empty()) return found;
  const std::string full = dos::ExpandPath(dos, found);
  return full.empty() ? found : full;
}

}  // namespace

void ReadConfig(dos::Dos& dos, dos::Console& console, ConfigState& config,
                ProtectedLists& lists, Settings& settings, TargetSet& targets,
                RunState& runState) {
  config.parmsLine = std::string(kParmsKey);
  config.firstLineIsParms = false;
  config.offerSettingsSave = false;
  config.configRead = false;

  config.configFile =
      FullPathOf(dos, dos::FileSearch(dos, kConfigName, dos.GetEnv("PATH")));
  if (config.configFile.empty()) {
    ParseWithoutFile(dos, console, config, settings, targets);
    return;
  }

  // Another run using this file at once would lose its changes or this
  // run's; the host has said which run holds it.
  if (dos.ClaimForRun(config.configFile) != dos::kOk) EndProgram(kExitRefusedByHost);
  WriteText(console, msg::kReadConfiguration);
  ConfigFileScope scope(config.openConfig);
  if (dos.OpenTextRead(config.configFile, config.openConfig.reader) !=
          dos::kOk ||
      !config.openConfig.reader) {
    config.openConfig.reader.reset();
    StatusLine(console, msg::kCantReadConfig, true);
    runState.pendingWarning = true;
    Adopt(dos, console, config, settings, targets);
    return;
  }
  std::string firstLine;
  const bool hasParmsLine =
      FindParmsLine(config, *config.openConfig.reader, firstLine);
  CloseConfigFile(config.openConfig);
  config.configRead = true;
  if (!hasParmsLine) AskAboutFirstLine(console, config, firstLine);

  config.parmsText = Cut(config.parmsText + config.parmsLine, kMaxText);
  Adopt(dos, console, config, settings, targets);

  if (settings.useDontScanList || settings.useDontRemoveLists)
    LoadLists(dos, console, config, lists, settings, runState);
}
