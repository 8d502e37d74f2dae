// Host times as DOS packed dates and times, in the local time zone.
#include "platform/linux/dos_time.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

namespace dos {

namespace {

constexpr uint32_t kFirstDosTime = 0x00210000;  // 1 January 1980 00:00:00
constexpr uint32_t kLastDosTime = 0xFF9FBF7D;   // 31 December 2107 23:59:58
constexpr int64_t kDay = 86400;
// How far a stretch is probed on each side of the time that made it, one
// day at a time (no period of one offset in the zone data is shorter).
constexpr int kProbeDays = 31;

uint32_t PackFields(const struct tm& local) {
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

bool LocalTime(int64_t seconds, struct tm& local) {
  const time_t t = static_cast<time_t>(seconds);
  return ::localtime_r(&t, &local) != nullptr;
}

// The civil date and time of a count of seconds from 1970 in a zone of a
// fixed offset (days to civil date after Howard Hinnant's algorithm).
void CivilTime(int64_t local, struct tm& out) {
  int64_t days = local / kDay;
  int64_t rest = local % kDay;
  if (rest < 0) {
    rest += kDay;
    --days;
  }
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  out.tm_year = static_cast<int>(year - 1900);
  out.tm_mon = static_cast<int>(month - 1);
  out.tm_mday = static_cast<int>(day);
  out.tm_hour = static_cast<int>(rest / 3600);
  out.tm_min = static_cast<int>(rest / 60 % 60);
  out.tm_sec = static_cast<int>(rest % 60);
}

bool SameOffset(int64_t seconds, long offset) {
  struct tm local;
  return LocalTime(seconds, local) && local.tm_gmtoff == offset;
}

}  // namespace

// The stretch [start, end) of times whose UTC offset is offset, for the
// zone named zone (the value of TZ, or none).
struct Stretch {
  std::string zone;
  bool hasZone = false;
  int64_t start = 0;
  int64_t end = 0;  // empty: no stretch known
  long offset = 0;

  // Finds the stretch around seconds; false when the zone is not one of
  // fixed offsets there (leap seconds counted), and so the C library must
  // pack each time.
  bool Learn(int64_t seconds) {
    struct tm local;
    if (!LocalTime(seconds, local)) return false;
    struct tm civil;
    CivilTime(seconds + local.tm_gmtoff, civil);
    if (civil.tm_year != local.tm_year || civil.tm_mon != local.tm_mon ||
        civil.tm_mday != local.tm_mday || civil.tm_hour != local.tm_hour ||
        civil.tm_min != local.tm_min || civil.tm_sec != local.tm_sec) {
      return false;
    }
    offset = local.tm_gmtoff;
    end = Edge(seconds, +1);
    start = Edge(seconds, -1);
    return true;
  }

  // The first time past seconds (direction +1), or the earliest time
  // before it (-1), that still has the offset, within the probed days.
  int64_t Edge(int64_t seconds, int direction) {
    int64_t same = seconds;
    for (int day = 1; day <= kProbeDays; ++day) {
      const int64_t probe = seconds + direction * day * kDay;
      if (!SameOffset(probe, offset)) {
        // The change lies between same and probe: found to the second.
        int64_t other = probe;
        while ((other - same) * direction > 1) {
          const int64_t mid = same + (other - same) / 2;
          (SameOffset(mid, offset) ? same : other) = mid;
        }
        return direction > 0 ? other : same;
      }
      same = probe;
    }
    return same;
  }
};

namespace {

// The stretches learnt last, the most recent first: a directory of old and
// new files goes back and forth between a few of them.
constexpr size_t kStretches = 4;
thread_local Stretch t_stretches[kStretches];
// The last time that no stretch held. Learning a stretch costs some hundred
// look-ups of the zone, which pays only where times come close together
// (files of one month); a time far from the last one missed is packed by
// the C library alone, as cheaply as before there were stretches.
thread_local bool t_missed = false;
thread_local int64_t t_lastMiss = 0;

bool NearTheLastMiss(int64_t seconds) {
  const bool near = t_missed && seconds - t_lastMiss < kProbeDays * kDay &&
                    t_lastMiss - seconds < kProbeDays * kDay;
  t_missed = true;
  t_lastMiss = seconds;
  return near;
}

}  // namespace

uint32_t PackDosTime(int64_t seconds) {
  struct tm local;
  if (!LocalTime(seconds, local)) {
    return seconds < 0 ? kFirstDosTime : kLastDosTime;
  }
  return PackFields(local);
}

DosTimePacker::DosTimePacker() : stretch_(t_stretches) {
  const char* zone = std::getenv("TZ");
  Stretch& first = t_stretches[0];
  if (first.hasZone != (zone != nullptr) ||
      (zone != nullptr && first.zone != zone)) {
    for (Stretch& s : t_stretches) {
      s.hasZone = zone != nullptr;
      s.zone = zone != nullptr ? zone : "";
      s.start = s.end = 0;
    }
    t_missed = false;
  }
}

uint32_t DosTimePacker::Pack(int64_t seconds) {
  size_t at = 0;
  while (at < kStretches &&
         (seconds < stretch_[at].start || seconds >= stretch_[at].end)) {
    ++at;
  }
  if (at == kStretches) {
    if (!NearTheLastMiss(seconds)) return PackDosTime(seconds);
    // Learnt in place of the one used longest ago.
    at = kStretches - 1;
    if (!stretch_[at].Learn(seconds)) {
      stretch_[at].start = stretch_[at].end = 0;
      return PackDosTime(seconds);
    }
  }
  // The one found or learnt moves to the front.
  for (; at > 0; --at) {
    std::swap(stretch_[at].start, stretch_[at - 1].start);
    std::swap(stretch_[at].end, stretch_[at - 1].end);
    std::swap(stretch_[at].offset, stretch_[at - 1].offset);
  }
  struct tm civil;
  CivilTime(seconds + stretch_[0].offset, civil);
  return PackFields(civil);
}

}  // namespace dos
