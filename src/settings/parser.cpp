// The parser of the parms syntax: the word splitter, the reordering that
// puts switches before targets, and the passes over the built-in defaults,
// the configuration's parms line, the command line and the default targets.
#include "settings/parser.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "base/exit_path.h"
#include "base/text_limits.h"
#include "messages/messages.h"
#include "output/console_helpers.h"
#include "settings/help_screens.h"
#include "settings/settings.h"
#include "settings/target_set.h"

namespace {

constexpr size_t kMaxWord = 80;
// What ExtractWord gives past the last word (no word begins with a blank).
constexpr std::string_view kEndMark = " ";
// The key of the configuration's parms line; as a word it is skipped.
constexpr std::string_view kParmsKey = "Parms:";

uint8_t Byte(char c) { return static_cast<uint8_t>(c); }

// Appends piece, keeping the text within the 255 bytes of a string.
void Append(std::string& text, std::string_view piece) {
  if (text.size() < kMaxText)
    text += piece.substr(0, kMaxText - text.size());
}

[[noreturn]] void QuotedError(dos::Console& console, msg::Text head,
                              std::string_view word) {
  std::string text(head);
  text += word;
  text += msg::kQuoteTail;
  ParameterError(console, text);
}

// The arguments of the DOS command tail, which are separated by any byte of
// 20h or below; each is followed by one blank. Returns the argument count.
int JoinCommandLine(std::string_view tail, std::string& joined) {
  joined.clear();
  int count = 0;
  size_t pos = 0;
  while (pos < tail.size()) {
    while (pos < tail.size() && Byte(tail[pos]) <= 0x20) ++pos;
    if (pos == tail.size()) break;
    const size_t start = pos;
    while (pos < tail.size() && Byte(tail[pos]) > 0x20) ++pos;
    ++count;
    Append(joined, tail.substr(start, pos - start));
    Append(joined, " ");
  }
  return count;
}

// One parse: what it builds and its pass flags.
struct Parse {
  ParsedParms& out;
  ParserState state;
  dos::Dos& dos;
  dos::Console& console;
  // The switches /S and /N that the command line turns off: their "on"
  // words in the configuration's parms are passed over, so that what the
  // first normalisation would derive from them (no questions, no warnings,
  // no protected lists) does not outlive the command line's /S- or /N-.
  std::string overruled;
};

// The value that the last switch word of a letter in text gives: 1 or 0,
// or -1 when text has no such word.
int LastSwitchValue(std::string_view text, char letter) {
  int value = -1;
  for (int n = 1;; ++n) {
    const std::string word = Cut(ExtractWord(text, n), kMaxWord);
    if (word == kEndMark) return value;
    if (word[0] != '/' || word.size() < 2 || word.size() > 3) continue;
    if (static_cast<char>(msg::EditionUpCase(Byte(word[1]))) != letter) continue;
    if (word.size() == 2 || word[2] == '+')
      value = 1;
    else if (word[2] == '-')
      value = 0;
  }
}

// The letters of /S and /N when the command line's last word for them
// turns them off.
std::string OverruledSwitches(std::string_view commandLine) {
  std::string letters;
  for (char letter : {'S', 'N'})
    if (LastSwitchValue(commandLine, letter) == 0) letters += letter;
  return letters;
}

// A word that begins with "/" and is at most three characters long.
void ApplySwitchWord(Parse& parse, const std::string& word) {
  ParserState& ps = parse.state;
  TargetSet& t = parse.out.targets;
  uint8_t value = 1;
  if (word.size() == 3) {
    if (word[2] == '+')
      value = 1;
    else if (word[2] == '-')
      value = 0;
    else
      QuotedError(parse.console, msg::kIllegalParameter, word);
  }
  if (word.size() < 2) QuotedError(parse.console, msg::kIllegalParameter, word);
  const char letter = static_cast<char>(msg::EditionUpCase(Byte(word[1])));
  // In the merge pass the suffixes act only on the mask that stands last.
  const bool suffixApplies = !ps.mergePass || t.currentMask == t.maskCount - 1;
  switch (letter) {
    case '!':
      if (suffixApplies && !(value == 1 && ps.noConfirmSeen) &&
          t.currentMask >= 0)
        t.masks[t.currentMask].complementary = value;
      return;
    case '-':
      if (suffixApplies && t.currentMask >= 0)
        t.masks[t.currentMask].exclude = value;
      return;
    case 'H':
      ShowUsage(parse.console);
      EndProgram(0);
    case 'P':
      ShowParmsHelp(parse.console);
    case '?':
      ShowUsage(parse.console);
      PressAnyKey(parse.console);
      ShowParmsHelp(parse.console);
    default:
      if (ps.configPass && value == 1 &&
          parse.overruled.find(letter) != std::string::npos)
        return;
      if (!SetSwitch(parse.out.settings, letter, value, ps.noConfirmSeen))
        QuotedError(parse.console, msg::kIllegalParameter, word);
  }
}

// Classifies one word (at most 80 bytes) and applies it.
void ApplyWord(Parse& parse, const std::string& word) {
  TargetSet& t = parse.out.targets;
  ParserState& ps = parse.state;
  const Settings& s = parse.out.settings;
  const char first = word[0];
  if (first == '*') {
    if (word.size() != 1)
      QuotedError(parse.console, msg::kIllegalParameter, word);
    for (char letter = 'C'; letter <= 'Z'; ++letter)
      AddDrive(parse.dos, parse.console, t, ps, letter);
    return;
  }
  if (first == '.') {
    if (word.size() != 1)
      QuotedError(parse.console, msg::kIllegalParameter, word);
    AddExtMask(parse.console, t, ps, s, "", word);
    return;
  }
  if (first == '/' && word.size() <= 3) {
    ApplySwitchWord(parse, word);
    return;
  }
  if (word.size() == 2 && word[1] == ':') {
    if (Byte(first) < 'A' || Byte(first) > 'z')
      QuotedError(parse.console, msg::kInvalidDriveName, word);
    AddDrive(parse.dos, parse.console, t, ps,
             static_cast<char>(msg::EditionUpCase(Byte(first))));
    return;
  }
  const bool hasDot = word.find('.') != std::string::npos;
  if (!hasDot) {
    if (word.size() <= 3) {
      AddExtMask(parse.console, t, ps, s, "." + word, word);
      return;
    }
    if (word != kParmsKey)
      QuotedError(parse.console, msg::kIllegalParameter, word);
    return;
  }
  AddFileName(parse.console, t, ps, s, word);
}

// Applies every word of the pass's text in order.
void RunPass(Parse& parse, const std::string& text) {
  for (int n = 1;; ++n) {
    const std::string word = Cut(ExtractWord(text, n), kMaxWord);
    if (word == kEndMark) return;
    ApplyWord(parse, word);
  }
}

}  // namespace

std::string ExtractWord(std::string_view text, int n) {
  text = text.substr(0, kMaxText);
  std::string word;
  size_t pos = 0;
  int counter = 0;
  while (pos < text.size() && counter < n) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    ++counter;
    if (pos == text.size()) break;
    const size_t start = pos++;  // a "/" belongs to the word it begins
    while (pos < text.size() && text[pos] != ' ' && text[pos] != '/') ++pos;
    if (counter == n) word = text.substr(start, pos - start);
  }
  return word.empty() ? std::string(kEndMark) : word;
}

void ReorderParms(std::string& text) {
  std::string switches, targets, lastG;
  for (int n = 1;; ++n) {
    const std::string word = Cut(ExtractWord(text, n), kMaxWord);
    if (word == kEndMark) break;
    const char second = word.size() > 1 ? word[1] : '\0';
    if (word[0] == '/' && (second == 'G' || second == 'g')) {
      lastG = " " + word;
    } else if (word[0] == '/' && second != '!' && second != '-') {
      Append(switches, word);
      Append(switches, " ");
    } else {
      Append(targets, word);
      Append(targets, " ");
    }
  }
  std::string result = switches;
  Append(result, " ");
  Append(result, targets);
  Append(result, lastG);
  text = result;
}

ParsedParms ParseParms(dos::Dos& dos, dos::Console& console,
                       std::string_view parms, std::string_view commandTail) {
  ParsedParms out;
  Parse parse{out, ParserState{}, dos, console, {}};
  ParserState& ps = parse.state;
  TargetSet& t = out.targets;
  Settings& settings = out.settings;
  std::string parmsText = Cut(parms, kMaxText);
  ReorderParms(parmsText);
  ps.configPass = true;
  const int argumentCount = JoinCommandLine(commandTail, out.joinedCommandLine);
  parse.overruled = OverruledSwitches(out.joinedCommandLine);

  std::string savedText;
  for (;;) {
    RunPass(parse, parmsText);

    // The end of a pass.
    savedText = parmsText;
    parmsText.clear();
    if (ps.configPass) {
      ps.configPass = false;
      ps.mergePass = true;
      if (settings.addDefaultTargets) parmsText = DefaultTargets;
      settings.addDefaultTargets = 0;
      continue;
    }
    ps.drivesStarted = ps.masksStarted = ps.namesStarted = false;
    if (ps.mergePass) {
      ps.mergePass = false;
      ps.defaultsPending = true;
      NormaliseSettings(settings);
      ps.noConfirmSeen = false;
      if (argumentCount > 0) {
        parmsText = out.joinedCommandLine;
        ReorderParms(parmsText);
        continue;
      }
    }

    // The final step: add the default targets when nothing is left to
    // search, or when /G asks for them.
    MergeMasks(t);
    if ((NothingToSearch(t) || settings.addDefaultTargets) &&
        !settings.combineTargets)
      t.maskCount = 0;
    if ((t.maskCount > 0 || t.nameCount > 0) && !settings.addDefaultTargets)
      break;
    if (!ps.defaultsPending) break;
    settings.addDefaultTargets = 0;
    parmsText = DefaultTargets;
    Append(parmsText, savedText);
    ReorderParms(parmsText);
    settings.combineTargets = 1;
    ps.defaultsPending = false;
  }

  if (NothingToSearch(t)) FatalError(msg::kNothingToSearch);
  NormaliseSettings(settings);
  return out;
}

void AdoptParms(ParsedParms parsed, Settings& settings, TargetSet& targets,
                std::string& joinedCommandLine) {
  settings = parsed.settings;
  targets = parsed.targets;
  joinedCommandLine = std::move(parsed.joinedCommandLine);
}
