// Length limits of the program's texts: a longer value keeps its first
// characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kMaxText = 255;
constexpr size_t kMaxPath = 79;
constexpr size_t kMaxDirPath = 67;
constexpr size_t kMaxFileName = 12;

inline std::string Cut(std::string_view text, size_t max) {
  return std::string(text.substr(0, max));
}
