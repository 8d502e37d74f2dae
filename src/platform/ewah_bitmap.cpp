// Reading an EWAH bitmap: a marker word gives a run of equal words (its
// bit 0 the run's bit, bits 1 to 32 its length in words) and the count of
// literal words that follow it (bits 33 to 63); bit i of the bitmap is bit
// i % 64 of word i / 64.
#include "platform/ewah_bitmap.h"

#include "platform/big_endian.h"

namespace dos {
namespace {

constexpr uint64_t kWordBits = 64;

struct Marker {
  bool runBit;
  uint64_t runWords;
  uint64_t literalWords;
};

Marker MarkerOf(uint64_t word) {
  return {(word & 1) != 0, (word >> 1) & 0xFFFFFFFFull, word >> 33};
}

// Appends the bits of a run of set words; false when they reach limit.
bool AppendRun(uint64_t first, uint64_t words, uint64_t limit,
               std::vector<uint32_t>& positions) {
  if (words > limit / kWordBits || first + words * kWordBits > limit) {
    return false;
  }
  for (uint64_t bit = first; bit < first + words * kWordBits; ++bit) {
    positions.push_back(static_cast<uint32_t>(bit));
  }
  return true;
}

bool AppendLiteral(uint64_t first, uint64_t word, uint64_t limit,
                   std::vector<uint32_t>& positions) {
  for (uint64_t bit = 0; word != 0; ++bit, word >>= 1) {
    if ((word & 1) == 0) continue;
    if (first + bit >= limit) return false;
    positions.push_back(static_cast<uint32_t>(first + bit));
  }
  return true;
}

// The bit after some more words. Every bit from the limit on must be clear,
// so the count stops there (and cannot wrap, however many words come).
uint64_t Advance(uint64_t next, uint64_t words, uint64_t limit) {
  if (next >= limit || words >= (limit - next + kWordBits - 1) / kWordBits) {
    return limit;
  }
  return next + words * kWordBits;
}

bool AppendSetBits(std::string_view words, uint64_t count, uint64_t limit,
                   std::vector<uint32_t>& positions) {
  uint64_t next = 0;  // the bit that the next word starts at
  for (uint64_t i = 0; i < count;) {
    const Marker marker = MarkerOf(ReadBig64(words.data() + i * 8));
    ++i;
    if (marker.literalWords > count - i) return false;
    if (marker.runBit && !AppendRun(next, marker.runWords, limit, positions)) {
      return false;
    }
    next = Advance(next, marker.runWords, limit);
    for (uint64_t k = 0; k < marker.literalWords; ++k, ++i) {
      if (!AppendLiteral(next, ReadBig64(words.data() + i * 8), limit, positions)) {
        return false;
      }
      next = Advance(next, 1, limit);
    }
  }
  return true;
}

}  // namespace

size_t ReadEwahBitmap(std::string_view bytes, uint64_t limit,
                      std::vector<uint32_t>& positions) {
  // bit count, word count, the words, the last marker's position
  if (bytes.size() < 12) return 0;
  const uint64_t count = ReadBig32(bytes.data() + 4);
  if (count > (bytes.size() - 12) / 8) return 0;
  const size_t size = 12 + static_cast<size_t>(count) * 8;
  const size_t before = positions.size();
  if (!AppendSetBits(bytes.substr(8, count * 8), count, limit, positions)) {
    positions.resize(before);
    return 0;
  }
  return size;
}

}  // namespace dos
