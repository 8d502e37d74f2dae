// PLACEHOLDER: replaced by the output module.
#include "output/text_format.h"
// Turns paths and numbers into strings; FormatCount also reports the text's length, minus sign
// included, unless plainLength is null.
std::string ShortenPath(std::string_view path, size_t) { return std::string(path); }
std::string FormatCount(int64_t value, int, int* plainLength) { std::string s = std::to_string(value); if (plainLength) *plainLength = static_cast<int>(s.size()); return s; }
std::string TwoDigits(unsigned value) { return std::to_string(value); }
