// The self-integrity reference: a stamp in the program's data holds a marker
// and 16 hex digits; the reference is a 64-bit multiply-xor sum of the whole
// program file with those digits counted as "0". The build stamps it after
// link; the program checks its own file at start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t kStampDigits = 16;

// The marker that precedes the digits. Built at run time from two pieces so
// that the whole marker occurs in a program only once, in its stamp.
std::string StampMarker();
// Position of the stamp's digits in image; false when there is no single stamp.
bool FindStampDigits(std::string_view image, size_t& digitsPos);
uint64_t ImageSum(std::string_view image, size_t digitsPos);
std::string SumDigits(uint64_t sum);
// True when image carries a stamp that matches its contents.
bool ImageIntact(std::string_view image);
