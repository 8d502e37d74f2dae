// Target matching: whether an extension mask accepts an extension text, and
// whether a file is a target (a named file, a mask's extension, an empty
// file) and needs the complementary check.
#include "settings/target_match.h"

#include <string>

#include "settings/settings.h"
#include "settings/target_set.h"

namespace {

// The byte at position p of a text; 00h beyond its end.
char ByteAt(std::string_view text, size_t p) {
  return p < text.size() ? text[p] : '\0';
}

}  // namespace

bool MaskAccepts(const TargetSet& targets, std::string_view text, int i) {
  const ExtMask& mask = targets.masks[i];
  const std::string_view maskText(mask.text, mask.length);
  for (size_t p = 3; p >= 1; --p) {
    if (mask.mustMatch[p] && ByteAt(text, p) != ByteAt(maskText, p))
      return false;
  }
  return true;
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
  for (int i = 0; i < targets.maskCount; ++i) {
    if (!MaskAccepts(targets, extension, i)) continue;
    const ExtMask& mask = targets.masks[i];
    if (mask.exclude) return match;
    match.kind = MatchKind::Mask;
    match.checkSiblings = mask.complementary && size > 0;
    return match;
  }
  if (size == 0 && deleteEmptyFiles) match.kind = MatchKind::Empty;
  return match;
}
