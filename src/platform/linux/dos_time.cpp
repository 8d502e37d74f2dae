// Host times as DOS packed dates and times, in the local time zone.
#include "platform/linux/dos_time.h"

#include <ctime>

namespace dos {
namespace {

constexpr uint32_t kFirstDosTime = 0x00210000;  // 1 January 1980 00:00:00
constexpr uint32_t kLastDosTime = 0xFF9FBF7D;   // 31 December 2107 23:59:58

}  // namespace

uint32_t PackDosTime(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm local;
  if (::localtime_r(&t, &local) == nullptr) {
    return seconds < 0 ? kFirstDosTime : kLastDosTime;
  }
  const int year = local.tm_year + 1900;
  if (year < 1980) return kFirstDosTime;
  if (year > 2107) return kLastDosTime;
  const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) |
                                              ((local.tm_mon + 1) << 5) |
                                              local.tm_mday);
  const uint32_t time = static_cast<uint32_t>((local.tm_hour << 11) |
                                              (local.tm_min << 5) |
                                              (local.tm_sec / 2));
  return (date << 16) | time;
}

}  // namespace dos
