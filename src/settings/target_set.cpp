// The target set: drives in scan order, extension masks and file names,
// filled word by word by the parser, with the limits, the character checks,
// the replacing of earlier passes, and the merge of masks that others cover.
#include "settings/target_set.h"

#include <string>

#include "base/text_limits.h"
#include "messages/messages.h"
#include "settings/help_screens.h"
#include "settings/settings.h"
#include "settings/target_match.h"

const std::string_view DefaultTargets = " BAK/! TMP/! ~?? /! $$$ SWP ";

namespace {

constexpr uint16_t kMaxDrives = 26;
constexpr uint16_t kMaxMasks = 20;
constexpr uint16_t kMaxNames = 20;

uint8_t Byte(char c) { return static_cast<uint8_t>(c); }

char UpCase(char c) {
  return static_cast<char>(msg::EditionUpCase(Byte(c)));
}

[[noreturn]] void QuotedError(dos::Console& console, msg::Text head,
                              std::string_view word) {
  std::string text(head);
  text += word;
  text += msg::kQuoteTail;
  ParameterError(console, text);
}

bool SameText(const ExtMask& mask, const ExtMask& u) {
  if (mask.length != u.length) return false;
  for (int p = 0; p < 4; ++p)
    if (mask.text[p] != u.text[p]) return false;
  return true;
}

std::string_view MaskText(const ExtMask& mask) {
  return std::string_view(mask.text, mask.length);
}

// Mask a accepts the stored text of mask b.
bool Covers(const TargetSet& t, int a, int b) {
  return MaskAccepts(t, MaskText(t.masks[b]), a);
}

void RemoveMask(TargetSet& t, int i) {
  for (int k = i + 1; k < t.maskCount; ++k) t.masks[k - 1] = t.masks[k];
  --t.maskCount;
}

}  // namespace

bool DrivePresent(dos::Dos& dos, char letter) {
  // DOS numbers the drives from A: = 1 to Z: = 26; the numbers that the
  // bytes 5Bh to 60h would give (27 to 32) are invalid drives to it.
  if (Byte(letter) < 'A' || Byte(letter) > 'Z') return false;
  return dos.DriveMap(letter) != dos::kInvalidDrive;
}

void AddDrive(dos::Dos& dos, dos::Console& console, TargetSet& t,
              ParserState& parserState, char letter) {
  if (!parserState.mergePass && !parserState.drivesStarted) {
    t.driveCount = 0;
    parserState.drivesStarted = true;
  }
  if (t.driveCount == kMaxDrives) ParameterError(console, msg::kTooManyDrives);
  t.drivesNamed = true;
  if (!DrivePresent(dos, letter)) return;
  for (int k = 0; k < t.driveCount; ++k)
    if (t.drives[k] == letter) return;
  t.drives[t.driveCount++] = letter;
}

void AddExtMask(dos::Console& console, TargetSet& t, ParserState& parserState,
                const Settings& settings, std::string_view text,
                std::string_view word) {
  if (!parserState.mergePass && !settings.combineTargets &&
      !parserState.masksStarted) {
    t.maskCount = 0;
    parserState.masksStarted = true;
  }
  if (t.maskCount == kMaxMasks)
    ParameterError(console, msg::kTooManyExtensions);

  ExtMask u;
  text = text.substr(0, 4);
  u.length = static_cast<uint8_t>(text.size());
  for (size_t p = 0; p < text.size(); ++p) u.text[p] = UpCase(text[p]);

  int k = t.maskCount;
  for (int i = 0; i < t.maskCount; ++i) {
    if (SameText(t.masks[i], u)) {
      k = i;
      break;
    }
  }
  t.currentMask = static_cast<int16_t>(k);
  if (k == t.maskCount)
    t.maskCount = static_cast<uint16_t>(k + 1);
  else if (parserState.mergePass)
    return;  // the merge pass keeps an existing mask with its flags

  // A mask given again outside the merge pass starts afresh, without flags.
  ExtMask& mask = t.masks[k];
  mask = u;
  for (int p = 0; p < 4; ++p) mask.mustMatch[p] = 1;
  for (size_t p = 1; p < text.size(); ++p) {
    const uint8_t c = Byte(text[p]);
    if (c == '?') {
      mask.mustMatch[p] = 0;
    } else if (c == '*') {
      for (size_t q = p; q < 4; ++q) mask.mustMatch[q] = 0;
    } else if (c < 0x20 || c == '/' || c == ':' || c == '\\') {
      QuotedError(console, msg::kInvalidExtension, word);
    }
  }
  mask.mustMask = 0;
  for (int p = 1; p < 4; ++p) {
    if (mask.mustMatch[p]) mask.mustMask |= 0xFFu << (8 * (p - 1));
  }
  mask.mustBytes = ExtensionChars(std::string_view(mask.text, 4)) & mask.mustMask;
}

void AddFileName(dos::Console& console, TargetSet& t, ParserState& parserState,
                 const Settings& settings, std::string_view word) {
  const size_t n = word.size();
  const size_t dot = word.find('.');
  const size_t e = dot == std::string_view::npos ? 0 : dot + 1;
  if (n > kMaxFileName || e >= 10 || n - e >= 4)
    QuotedError(console, msg::kInvalidFilename, word);
  if (!parserState.mergePass && !settings.combineTargets &&
      !parserState.namesStarted) {
    t.maskCount = 0;
    t.nameCount = 0;
    parserState.namesStarted = true;
  }
  if (t.nameCount == kMaxNames) ParameterError(console, msg::kTooManyFilenames);

  std::string name;
  for (char c : word) {
    const uint8_t b = Byte(c);
    if (b < 0x20 || b == '*' || b == '/' || b == ':' || b == '?')
      QuotedError(console, msg::kInvalidFilename, word);
    name += UpCase(c);
  }
  if (e != 0 && e == n) name.pop_back();  // "TYRPYR." is the file TYRPYR
  t.names[t.nameCount++] = name;
}

void MergeMasks(TargetSet& t) {
  for (int i = t.maskCount - 1; i >= 0; --i) {
    for (int j = 0; j < t.maskCount; ++j) {
      if (j == i) continue;
      if (Covers(t, j, i)) {
        RemoveMask(t, i);
        break;
      }
      if (Covers(t, i, j)) {
        t.masks[j] = t.masks[i];
        RemoveMask(t, i);
        break;
      }
    }
  }
}

bool NothingToSearch(const TargetSet& t) {
  if (t.nameCount > 0) return false;
  for (int i = 0; i < t.maskCount; ++i)
    if (!t.masks[i].exclude) return false;
  return true;
}
