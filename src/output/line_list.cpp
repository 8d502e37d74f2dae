// PLACEHOLDER: replaced by the output module.
#include "output/line_list.h"
LineList reportLines, configLines;
std::string reportFile;
void AddLine(LineList&, std::string_view, std::string_view, const std::string&) {}
void FlushLines(const std::string&, LineList&, std::string_view) {}
void FreeLines(LineList&) {}
void ReplaceLastLine(std::string_view) {}
const std::string* LastLine(const LineList&) { return nullptr; }
