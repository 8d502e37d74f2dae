// Pure text formatting of the console helpers: path shortening, grouped
// counts and two-digit fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The path itself when it has at most width characters; otherwise its first
// character, ":\..." and its last width - 6 characters. Cut to 80.
std::string ShortenPath(std::string_view path, size_t width);
// The same appended to out.
void AppendShortenedPath(std::string& out, std::string_view path, size_t width);

// The text itself when it has at most width characters; otherwise "..."
// and its last width - 3 characters (a host path, which has no drive
// letter to keep).
std::string ShortenStart(std::string_view text, size_t width);

// The value in decimal, right-aligned in width characters when width > 0,
// grouped by threes from the right with "," (blanks among leading blanks).
// plainLength receives the length before grouping. Cut to 80.
std::string FormatCount(int64_t value, int width, int* plainLength = nullptr);

// The value in decimal with a "0" in front of a single digit, cut to 4.
std::string TwoDigits(unsigned value);
