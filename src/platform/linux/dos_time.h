// Host times as DOS packed dates and times.
#pragma once

#include <cstdint>

namespace dos {

// A host modification time (seconds since 1970) as the DOS packed date and
// time (date in the high 16 bits) in the local time zone, seconds halved;
// clamped to 1 January 1980 00:00:00 and the last second of 2107.
uint32_t PackDosTime(int64_t seconds);

}  // namespace dos
