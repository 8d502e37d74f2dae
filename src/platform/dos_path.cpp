// PLACEHOLDER: replaced by the platform helpers module.
#include "platform/dos_path.h"
namespace dos {
char UpCaseAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
std::string UpCaseAscii(std::string_view text) { std::string s(text); for (auto& c : s) c = UpCaseAscii(c); return s; }
bool MatchesPattern(std::string_view, std::string_view) { return true; }
SplitPath SplitDosPath(std::string_view) { return {}; }
void SplitEntryName(std::string_view entryName, std::string& name, std::string& ext) { name = std::string(entryName); ext.clear(); }
std::string ExpandPath(std::string_view path) { return std::string(path); }
std::string FileSearch(std::string_view, std::string_view) { return {}; }
}  // namespace dos
