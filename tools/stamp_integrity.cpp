// Build-time tool: writes the self-integrity reference into a linked program.
// Usage: velmor_stamp PROGRAM
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "run/integrity_sum.h"

// Reads the whole program, computes its sum and overwrites the stamp digits in place; a wrong
// argument count exits with 2, a file or stamp failure with 1.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
    return 2;
  }
  std::string image;
  {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
      return 1;
    }
    image.assign(std::istreambuf_iterator<char>(in), {});
  }
  size_t pos;
  if (!FindStampDigits(image, pos)) {
    std::fprintf(stderr, "%s: no single stamp in %s\n", argv[0], argv[1]);
    return 1;
  }
  std::string digits = SumDigits(ImageSum(image, pos));
  // Opening with in as well as out keeps the existing bytes; out alone would empty the program.
  std::fstream out(argv[1], std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(pos));
  out.write(digits.data(), static_cast<std::streamsize>(digits.size()));
  // A failed open also ends here, since seekp and write leave the fail state set.
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
