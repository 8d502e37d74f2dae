// The format of VELMOR.CFG, shared by its reader and its writer: the keys
// (the same in both editions), the kinds of lines and the parts of an
// element line.
#pragma once

#include <string>
#include <string_view>

#include "config/protected_list.h"

inline constexpr std::string_view kConfigName = "VELMOR.CFG";
inline constexpr std::string_view kConfigExtension = ".CFG";
inline constexpr std::string_view kParmsKey = "Parms:";
inline constexpr std::string_view kDontKey = "Don't";
inline constexpr std::string_view kNoWord = " ";  // ExtractWord's end mark

// The three sections, in the order in which a new file holds them.
enum class Section { DontScan, DontRemoveFiles, DontRemoveDirs, None };
inline constexpr int kSectionCount = 3;

ProtectedList& SectionList(ProtectedLists& lists, Section section);
std::string_view SectionHeader(Section section);  // "Don't scan:" ...

enum class LineKind { Comment, Empty, Parms, Header, Element };

struct ConfigLine {
  LineKind kind;
  Section section = Section::None;  // of a header
};

// The kind of a line, tested in the order of the format: comment, empty
// line, parms line, the three headers, and every other line an element.
ConfigLine ClassifyLine(std::string_view line);

// An element line: [*] path [mark].
struct ElementLine {
  bool permanent = false;  // the first word was "*"
  std::string path;        // " " when the line has no path word
  bool emptyFile = false;  // the mark "0"
};
ElementLine ParseElement(std::string_view line);
