// Lines waiting to be appended to a text file (the report, the new
// configuration file), written in batches.
#pragma once

#include <string>
#include <string_view>

struct LineNode {
  std::string text;  // at most 255
  LineNode* next = nullptr;
  LineNode* prev = nullptr;
};

struct LineList {
  LineNode* first = nullptr;
  LineNode* last = nullptr;
};

extern LineList reportLines, configLines;
extern std::string reportFile;  // the report's DOS path

// Appends a node holding text (cut to 255) at the end of list; false, with
// nothing changed, when the heap has no block for it.
bool AppendLine(LineList& list, std::string_view text);
// AppendLine, with one flush of list into file on a heap shortage and the
// fatal "Not enough memory." on a second.
void AddLine(LineList& list, std::string_view text, std::string_view extension,
             const std::string& file);
void FlushLines(const std::string& file, LineList& list,
                std::string_view extension);
void FreeLines(LineList& list);
void ReplaceLastLine(std::string_view text);
// The last line of a list ("" when empty), for the writer's empty-line test.
const std::string* LastLine(const LineList& list);
