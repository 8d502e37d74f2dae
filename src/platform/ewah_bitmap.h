// The EWAH-compressed bitmaps that git writes into an index (the delete and
// replace bitmaps of a split index): their set bits, read from the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dos {

// Reads one bitmap from the start of bytes (bit count, word count, the
// words, the position of the last marker word; big-endian) and appends the
// positions of its set bits, ascending, to positions. Every set bit must
// lie below limit. Answers the bytes the bitmap takes, or 0 when it is
// malformed, runs past bytes, or sets a bit at limit or above (positions
// is then left with what came before).
size_t ReadEwahBitmap(std::string_view bytes, uint64_t limit,
                      std::vector<uint32_t>& positions);

}  // namespace dos
