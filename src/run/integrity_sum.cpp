// The self-integrity sum, shared by the stamping tool and the program.
#include "run/integrity_sum.h"

#include <cstring>

std::string StampMarker() { return std::string("VELMOR-SELF") + "-CHECK:"; }

bool FindStampDigits(std::string_view image, size_t& digitsPos) {
  const std::string marker = StampMarker();
  size_t at = image.find(marker);
  if (at == std::string_view::npos) return false;
  if (image.find(marker, at + 1) != std::string_view::npos) return false;
  digitsPos = at + marker.size();
  return digitsPos + kStampDigits <= image.size();
}

// Eight bytes a step: every step is a bijection of the running sum, so any
// change of the file changes the result. The stamp's digits count as "0".
uint64_t ImageSum(std::string_view image, size_t digitsPos) {
  constexpr uint64_t kPrime = 1099511628211ull;
  const size_t digitsEnd = digitsPos + kStampDigits;
  auto byteAt = [&](size_t i) -> uint8_t {
    return i >= digitsPos && i < digitsEnd ? static_cast<uint8_t>('0')
                                           : static_cast<uint8_t>(image[i]);
  };
  uint64_t sum = 14695981039346656037ull;
  size_t i = 0;
  for (; i + 8 <= image.size(); i += 8) {
    uint64_t word = 0;
    if (i + 8 <= digitsPos || i >= digitsEnd) {
      std::memcpy(&word, image.data() + i, 8);
    } else {
      for (size_t k = 0; k < 8; ++k) word |= static_cast<uint64_t>(byteAt(i + k)) << (8 * k);
    }
    sum = (sum ^ word) * kPrime;
    sum ^= sum >> 29;
  }
  for (; i < image.size(); ++i) sum = (sum ^ byteAt(i)) * kPrime;
  return sum;
}

std::string SumDigits(uint64_t sum) {
  static const char hex[] = "0123456789ABCDEF";
  std::string digits(kStampDigits, '0');
  for (size_t i = kStampDigits; i-- > 0; sum >>= 4) digits[i] = hex[sum & 15];
  return digits;
}

bool ImageIntact(std::string_view image) {
  size_t pos;
  if (!FindStampDigits(image, pos)) return false;
  return image.substr(pos, kStampDigits) == SumDigits(ImageSum(image, pos));
}
