// Host times as DOS packed dates and times.
#pragma once

#include <cstdint>

namespace dos {

// A host modification time (seconds since 1970) as the DOS packed date and
// time (date in the high 16 bits) in the local time zone, seconds halved;
// clamped to 1 January 1980 00:00:00 and the last second of 2107.
uint32_t PackDosTime(int64_t seconds);

// The same for many times in a row (the entries of directories): within a
// day of one UTC offset a time is packed by arithmetic, the offset of each
// day being asked of the C library once for the process (a table shared by
// all threads); a day of a change of summer time is packed by the C library
// time by time. The result is always that of PackDosTime. Made per read of
// a directory (or look at one entry), it follows a change of TZ since the
// last.
class DosTimePacker {
 public:
  DosTimePacker();
  uint32_t Pack(int64_t seconds);
};

}  // namespace dos
