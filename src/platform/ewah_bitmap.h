// The EWAH-compressed bitmaps that git writes into an index (the delete and
// replace bitmaps of a split index), read in place: a marker word gives a
// run of equal words (its bit 0 the run's bit, bits 1 to 32 its length in
// words) and the count of literal words that follow it (bits 33 to 63);
// bit i of the bitmap is bit i % 64 of word i / 64. Nothing is expanded, so
// a bitmap costs no more memory than its bytes, whatever it claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dos {

class EwahBitmap {
 public:
  // Reads one bitmap from the start of bytes (bit count, word count, the
  // words, the position of the last marker word; big-endian), which must
  // outlive it. Answers the bytes it takes, or 0 when it is malformed or
  // runs past bytes.
  size_t Read(std::string_view bytes);

  // How many bits are set.
  uint64_t SetBits() const;
  // Whether every set bit lies below limit.
  bool AllBelow(uint64_t limit) const;

  // The set bits, asked for in ascending order of position.
  class Cursor {
   public:
    explicit Cursor(const EwahBitmap& bitmap) : bitmap_(bitmap) {}
    // Whether bit position is set; position never less than the last asked.
    bool IsSet(uint64_t position);

   private:
    bool NextSegment();
    const EwahBitmap& bitmap_;
    uint64_t word_ = 0;          // the next word of the buffer to take
    uint64_t literalsLeft_ = 0;  // literal words of the current marker
    uint64_t start_ = 0;         // the first bit of the current segment
    uint64_t end_ = 0;           // the bit after it
    bool runBit_ = false;        // a run's bit (a run segment)
    bool literal_ = false;       // the segment is one literal word
    uint64_t literalWord_ = 0;
  };

 private:
  friend class Cursor;
  uint64_t Word(uint64_t i) const;
  std::string_view words_;
  uint64_t count_ = 0;
};

}  // namespace dos
