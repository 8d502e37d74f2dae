// The self-integrity sum, shared by the stamping tool and the program.
#include "run/integrity_sum.h"

std::string StampMarker() { return std::string("VELMOR-SELF") + "-CHECK:"; }

bool FindStampDigits(std::string_view image, size_t& digitsPos) {
  const std::string marker = StampMarker();
  size_t at = image.find(marker);
  if (at == std::string_view::npos) return false;
  if (image.find(marker, at + 1) != std::string_view::npos) return false;
  digitsPos = at + marker.size();
  return digitsPos + kStampDigits <= image.size();
}

uint64_t ImageSum(std::string_view image, size_t digitsPos) {
  uint64_t sum = 14695981039346656037ull;
  for (size_t i = 0; i < image.size(); ++i) {
    bool inDigits = i >= digitsPos && i < digitsPos + kStampDigits;
    sum ^= inDigits ? static_cast<uint8_t>('0') : static_cast<uint8_t>(image[i]);
    sum *= 1099511628211ull;
  }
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
