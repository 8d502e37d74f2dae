// Big-endian numbers in the bytes of a file (git's index is written so).
#pragma once

#include <cstdint>

namespace dos {

inline uint32_t ReadBig16(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return (uint32_t{b[0]} << 8) | b[1];
}

inline uint32_t ReadBig32(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) |
         (uint32_t{b[2]} << 8) | b[3];
}

inline uint64_t ReadBig64(const char* at) {
  return (uint64_t{ReadBig32(at)} << 32) | ReadBig32(at + 4);
}

}  // namespace dos
