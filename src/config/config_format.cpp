// The line kinds of VELMOR.CFG and the parts of an element line.
#include "config/config_format.h"

#include "settings/parser.h"

namespace {

constexpr std::string_view kScanWord = "scan:";
constexpr std::string_view kFilesWord = "files:";
constexpr std::string_view kDirsWord = "dirs:";
constexpr std::string_view kPermanentMark = "*";
constexpr std::string_view kEmptyFileMark = "0";

}  // namespace

// Section::None has no list of its own and would fall to the default, the dirs list, so callers
// test for it before they ask.
ProtectedList& SectionList(ProtectedLists& lists, Section section) {
  switch (section) {
    case Section::DontScan:
      return lists.DontScan;
    case Section::DontRemoveFiles:
      return lists.DontRemoveFiles;
    default:
      return lists.DontRemoveDirs;
  }
}

std::string_view SectionHeader(Section section) {
  switch (section) {
    case Section::DontScan:
      return "Don't scan:";
    case Section::DontRemoveFiles:
      return "Don't remove files:";
    default:
      return "Don't remove dirs:";
  }
}

// The order of the tests matters: a first word starting with ";" makes the line a comment whatever
// follows, and an element is only what no earlier test took.
ConfigLine ClassifyLine(std::string_view line) {
  const std::string w1 = ExtractWord(line, 1);
  if (w1[0] == ';') return {LineKind::Comment};
  if (w1 == kNoWord) return {LineKind::Empty};
  if (w1 == kParmsKey) return {LineKind::Parms};
  // The second word of a three-word header is not checked; the third alone picks files or dirs. A
  // line with this key that completes no header counts as an element.
  if (w1 == kDontKey) {
    if (ExtractWord(line, 2) == kScanWord)
      return {LineKind::Header, Section::DontScan};
    const std::string w3 = ExtractWord(line, 3);
    if (w3 == kFilesWord) return {LineKind::Header, Section::DontRemoveFiles};
    if (w3 == kDirsWord) return {LineKind::Header, Section::DontRemoveDirs};
  }
  return {LineKind::Element};
}

ElementLine ParseElement(std::string_view line) {
  ElementLine element;
  int pathWord = 1;
  // The mark shifts the other words by one: "* C:\A.TXT 0" takes its path from word 2 and the
  // empty-file mark from word 3.
  if (ExtractWord(line, 1) == kPermanentMark) {
    element.permanent = true;
    pathWord = 2;
  }
  element.path = ExtractWord(line, pathWord);
  element.emptyFile = ExtractWord(line, pathWord + 1) == kEmptyFileMark;
  return element;
}
