// Reading an EWAH bitmap in place.
#include "platform/ewah_bitmap.h"

#include <bit>

#include "platform/big_endian.h"

namespace dos {
namespace {

constexpr uint64_t kWordBits = 64;

struct Marker {
  bool runBit;
  uint64_t runWords;
  uint64_t literalWords;
};

// Bit 0 is the run's bit, the next 32 bits count run words and the top 31 count the literal words
// that follow: 0x200000005 is a run of two all-ones words, then one literal.
Marker MarkerOf(uint64_t word) {
  return {(word & 1) != 0, (word >> 1) & 0xFFFFFFFFull, word >> 33};
}

}  // namespace

uint64_t EwahBitmap::Word(uint64_t i) const { return ReadBig64(words_.data() + i * 8); }

// Returns the bytes used, header and trailing 4 bytes included, or 0 with the bitmap left empty.
size_t EwahBitmap::Read(std::string_view bytes) {
  words_ = {};
  count_ = 0;
  if (bytes.size() < 12) return 0;
  const uint64_t count = ReadBig32(bytes.data() + 4);
  if (count > (bytes.size() - 12) / 8) return 0;
  // Every marker's literal words must lie within the buffer.
  const std::string_view words = bytes.substr(8, count * 8);
  for (uint64_t i = 0; i < count;) {
    const Marker marker = MarkerOf(ReadBig64(words.data() + i * 8));
    ++i;
    // The other walks read literals without a bounds check and rely on this one.
    if (marker.literalWords > count - i) return 0;
    i += marker.literalWords;
  }
  words_ = words;
  count_ = count;
  return static_cast<size_t>(12 + count * 8);
}

uint64_t EwahBitmap::SetBits() const {
  uint64_t set = 0;
  for (uint64_t i = 0; i < count_;) {
    const Marker marker = MarkerOf(Word(i++));
    if (marker.runBit) set += marker.runWords * kWordBits;
    for (uint64_t k = 0; k < marker.literalWords; ++k) set += std::popcount(Word(i++));
  }
  return set;
}

bool EwahBitmap::AllBelow(uint64_t limit) const {
  // The bit after the words seen so far; from the limit on, only clear
  // words may follow, so the count stops growing there and cannot wrap.
  uint64_t next = 0;
  auto advance = [&](uint64_t words) {
    // With limit 100, one word takes next from 0 to 64, and a second stops it at 100.
    next = words >= (limit - next) / kWordBits + 1 ? limit : next + words * kWordBits;
  };
  for (uint64_t i = 0; i < count_;) {
    const Marker marker = MarkerOf(Word(i++));
    if (marker.runBit && marker.runWords > 0 &&
        (next >= limit || marker.runWords > (limit - next) / kWordBits)) {
      return false;
    }
    advance(marker.runWords);
    for (uint64_t k = 0; k < marker.literalWords; ++k) {
      const uint64_t word = Word(i++);
      // The highest set bit decides: at next 64 and limit 100, bit 35 (position 99) passes and bit
      // 36 fails. A zero word has no such bit.
      if (word != 0 && (next >= limit || next + 63 - std::countl_zero(word) >= limit)) {
        return false;
      }
      advance(1);
    }
  }
  return true;
}

// Steps to the marker's next literal, or else to the next marker's run, which may be empty.
bool EwahBitmap::Cursor::NextSegment() {
  start_ = end_;
  if (literalsLeft_ > 0) {
    --literalsLeft_;
    literal_ = true;
    literalWord_ = bitmap_.Word(word_++);
    end_ = start_ + kWordBits;
    return true;
  }
  if (word_ >= bitmap_.count_) return false;
  const Marker marker = MarkerOf(bitmap_.Word(word_++));
  literal_ = false;
  runBit_ = marker.runBit;
  literalsLeft_ = marker.literalWords;
  end_ = start_ + marker.runWords * kWordBits;
  return true;
}

// The cursor only moves forward, so positions must be asked in ascending order: one before the
// current segment reads as clear, as does one past the end.
bool EwahBitmap::Cursor::IsSet(uint64_t position) {
  while (position >= end_) {
    if (!NextSegment()) return false;
  }
  if (position < start_) return false;
  if (literal_) return ((literalWord_ >> (position - start_)) & 1) != 0;
  return runBit_;
}

}  // namespace dos
