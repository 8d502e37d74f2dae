// Text eight bytes at a time: the tests that let the per-byte loops of the
// screen model and the transcript pass a whole word of plain text at once.
#pragma once

#include <cstdint>
#include <cstring>

namespace dos {

constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline uint64_t LoadWord(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether a byte of the word is below n (n at most 128).
constexpr bool AnyByteBelow(uint64_t word, uint8_t n) {
  return ((word - kEveryByte * n) & ~word & kHighBits) != 0;
}

// Whether a byte of the word is above n (n at most 127); bytes from 80h up
// are.
constexpr bool AnyByteAbove(uint64_t word, uint8_t n) {
  return (((word + kEveryByte * (127u - n)) | word) & kHighBits) != 0;
}

}  // namespace dos
