// Target matching: whether an extension mask accepts an extension text, and
// whether a file is a target (a named file, a mask's extension, an empty
// file) and needs the complementary check.
#include "settings/target_match.h"

#include <string>

#include "settings/settings.h"
#include "settings/target_set.h"

namespace {

bool Accepts(const ExtMask& mask, uint32_t chars) {
  return ((chars ^ mask.mustBytes) & mask.mustMask) == 0;
}

}  // namespace

uint32_t ExtensionChars(std::string_view text) {
  uint32_t chars = 0;
  for (size_t p = 1; p < 4 && p < text.size(); ++p) {
    chars |= static_cast<uint32_t>(static_cast<uint8_t>(text[p])) << (8 * (p - 1));
  }
  return chars;
}

bool MaskAccepts(const TargetSet& targets, std::string_view text, int i) {
  return Accepts(targets.masks[i], ExtensionChars(text));
}

TargetMatch MatchTarget(const TargetSet& targets, bool deleteEmptyFiles,
                        std::string_view name, std::string_view extension,
                        int64_t size) {
  TargetMatch match;
  // A named file is its name part (at most eight characters) and extension.
  const std::string_view part = name.substr(0, 8);
  for (int n = 0; n < targets.nameCount; ++n) {
    const std::string_view named = targets.names[n];
    if (named.size() == part.size() + extension.size() &&
        named.starts_with(part) && named.ends_with(extension)) {
      match.kind = MatchKind::Named;
      return match;
    }
  }
  const uint32_t chars = ExtensionChars(extension);
  for (int i = 0; i < targets.maskCount; ++i) {
    const ExtMask& mask = targets.masks[i];
    if (!Accepts(mask, chars)) continue;
    if (mask.exclude) return match;
    match.kind = MatchKind::Mask;
    match.checkSiblings = mask.complementary && size > 0;
    return match;
  }
  if (size == 0 && deleteEmptyFiles) match.kind = MatchKind::Empty;
  return match;
}
