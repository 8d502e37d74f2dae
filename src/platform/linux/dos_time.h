// Host times as DOS packed dates and times.
#pragma once

#include <cstdint>

namespace dos {

// A host modification time (seconds since 1970) as the DOS packed date and
// time (date in the high 16 bits) in the local time zone, seconds halved;
// clamped to 1 January 1980 00:00:00 and the last second of 2107.
uint32_t PackDosTime(int64_t seconds);

// The same for many times in a row (the entries of one directory): the
// time zone is looked up once, and within a stretch of time whose UTC
// offset is known (the current period of standard or summer time) a time
// is packed by arithmetic, without asking the C library per entry. The
// result is always that of PackDosTime. The stretches are kept per thread.
class DosTimePacker {
 public:
  DosTimePacker();
  uint32_t Pack(int64_t seconds);

 private:
  struct Stretch* stretch_;
};

}  // namespace dos
