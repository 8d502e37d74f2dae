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

void AddLine(LineList& list, std::string_view text, std::string_view extension,
             const std::string& file);
void FlushLines(const std::string& file, LineList& list,
                std::string_view extension);
void FreeLines(LineList& list);
void ReplaceLastLine(std::string_view text);
// The last line of a list ("" when empty), for the writer's empty-line test.
const std::string* LastLine(const LineList& list);
