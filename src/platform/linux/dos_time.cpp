// Host times as DOS packed dates and times, in the local time zone.
#include "platform/linux/dos_time.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/mutex.h"
#include "platform/no_destructor.h"
#include "platform/thread_annotations.h"

namespace dos {

namespace {

constexpr uint32_t kFirstDosTime = 0x00210000;  // 1 January 1980 00:00:00
constexpr uint32_t kLastDosTime = 0xFF9FBF7D;   // 31 December 2107 23:59:58
constexpr int64_t kDay = 86400;

// The halves of a packed DOS time: the date (of a year DOS can hold) and
// the time of day, seconds halved.
uint32_t PackDate(int year, int month, int mday) {
  return static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | mday);
}
uint32_t PackTimeOfDay(int64_t hour, int64_t minute, int64_t second) {
  return static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
}

uint32_t PackFields(const struct tm& local) {
  const int year = local.tm_year + 1900;
  if (year < 1980) return kFirstDosTime;
  if (year > 2107) return kLastDosTime;
  return (PackDate(year, local.tm_mon + 1, local.tm_mday) << 16) |
         PackTimeOfDay(local.tm_hour, local.tm_min, local.tm_sec);
}

// Seconds from 1970 as whole days and the seconds into the last of them,
// also before 1970.
void SplitDays(int64_t seconds, int64_t& days, int64_t& rest) {
  days = seconds / kDay;
  rest = seconds % kDay;
  if (rest < 0) {
    rest += kDay;
    --days;
  }
}

bool LocalTime(int64_t seconds, struct tm& local) {
  const time_t t = static_cast<time_t>(seconds);
  return ::localtime_r(&t, &local) != nullptr;
}

// The civil date and time of a count of seconds from 1970 in a zone of a
// fixed offset (days to civil date after Howard Hinnant's algorithm).
void CivilTime(int64_t local, struct tm& out) {
  int64_t days = 0;
  int64_t rest = 0;
  SplitDays(local, days, rest);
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

// The tables below are shared by every thread that packs times (the
// readers ahead of the walk too). Their cells are atomics, which need no
// lock and are never destroyed; what needs a lock is in ZoneTable.

// The DOS date of each local day of the DOS range (with the margin of the
// zones' offsets), worked out the first time it is packed and shared by
// every thread: 0 not yet known, else a packed date, or kBeforeDos /
// kAfterDos for a day outside the dates DOS can hold (no packed date is 1
// or 2, as no month is 0). Every writer of a cell writes the same value.
constexpr int64_t kFirstLocalDay = 3652 - 4;
constexpr int64_t kLastLocalDay = 50403 + 3;
constexpr uint16_t kBeforeDos = 1;
constexpr uint16_t kAfterDos = 2;
std::atomic<uint16_t> g_dates[kLastLocalDay - kFirstLocalDay + 1];

uint16_t DateCellOf(int64_t localDay) {
  struct tm civil;
  CivilTime(localDay * kDay, civil);
  const int year = civil.tm_year + 1900;
  if (year < 1980) return kBeforeDos;
  if (year > 2107) return kAfterDos;
  return static_cast<uint16_t>(PackDate(year, civil.tm_mon + 1, civil.tm_mday));
}

// The packed DOS time of a UTC day and the seconds into it in a zone of a
// fixed offset: the local day is the UTC day or one beside it, found
// without a second division.
uint32_t PackAtOffset(int64_t utcDay, int64_t rest, long offset) {
  int64_t day = utcDay;
  int64_t local = rest + offset;
  for (; local < 0; local += kDay) --day;
  for (; local >= kDay; local -= kDay) ++day;
  if (day < kFirstLocalDay || day > kLastLocalDay) {
    struct tm civil;
    CivilTime(day * kDay + local, civil);
    return PackFields(civil);
  }
  std::atomic<uint16_t>& cell = g_dates[day - kFirstLocalDay];
  uint16_t date = cell.load(std::memory_order_relaxed);
  if (date == 0) {
    date = DateCellOf(day);
    cell.store(date, std::memory_order_relaxed);
  }
  if (date == kBeforeDos) return kFirstDosTime;
  if (date == kAfterDos) return kLastDosTime;
  return (uint32_t{date} << 16) | PackTimeOfDay(local / 3600, local / 60 % 60, local % 60);
}

// The UTC offset of each UTC day of the DOS range (with two days' margin
// for the zones' offsets), learnt the first time a time of that day is
// packed and shared by every thread. A day's cell is one byte, so that the
// table stays in the cache beside the walk: 0 not yet known, kMixed when
// the day is not of one fixed offset (a change of summer time, leap
// seconds), else kFirstOffset + the index of its offset in g_offsets (a
// zone has a few). Writers of a cell all write the same value; an offset is
// stored before the first cell that names it.
constexpr int64_t kFirstDay = 3652 - 2;  // 30 December 1979
constexpr int64_t kLastDay = 50403 + 1;  // 2 January 2108
constexpr uint8_t kMixed = 1;
constexpr uint8_t kFirstOffset = 2;
constexpr size_t kMostOffsets = 256 - kFirstOffset;
std::atomic<uint8_t> g_days[kLastDay - kFirstDay + 1];
std::atomic<long> g_offsets[kMostOffsets];

// How many offsets g_offsets holds, and the zone that the day tables were
// learnt for (the value of TZ, or none). Never destroyed: a reader ahead
// of the walk may still be packing times while std::exit destroys the
// statics.
struct ZoneTable {
  Mutex mutex;
  size_t offsetCount GUARDED_BY(mutex) = 0;
  bool zoneKnown GUARDED_BY(mutex) = false;
  bool hasZone GUARDED_BY(mutex) = false;
  std::string zone GUARDED_BY(mutex);
};

ZoneTable& Zones() {
  static NoDestructor<ZoneTable> table;
  return *table;
}

// The cell of an offset, adding it to g_offsets when it is new; kMixed
// when the table is full (a zone of that many offsets is packed by the C
// library).
uint8_t CellOf(long offset) {
  ZoneTable& zones = Zones();
  MutexLock lock(zones.mutex);
  for (size_t i = 0; i < zones.offsetCount; ++i) {
    if (g_offsets[i].load(std::memory_order_relaxed) == offset) {
      return static_cast<uint8_t>(kFirstOffset + i);
    }
  }
  if (zones.offsetCount == kMostOffsets) return kMixed;
  g_offsets[zones.offsetCount].store(offset, std::memory_order_relaxed);
  return static_cast<uint8_t>(kFirstOffset + zones.offsetCount++);
}

// The zone this thread last saw, so that a read of a directory takes the
// lock only when TZ has changed (the thread's own).
thread_local bool t_zoneKnown = false;
thread_local bool t_hasZone = false;
thread_local std::string t_zone;

bool SameFields(const struct tm& a, const struct tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon &&
         a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
         a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// Whether the C library's local time of seconds is the civil time at
// offset (no leap second counted in); the offset is set from it.
bool PlainOffsetAt(int64_t seconds, long& offset) {
  struct tm local;
  if (!LocalTime(seconds, local)) return false;
  struct tm civil;
  CivilTime(seconds + local.tm_gmtoff, civil);
  offset = local.tm_gmtoff;
  return SameFields(civil, local);
}

// The cell of the first second of each day (the same values as g_days),
// so that the two ends of a day are each asked of the C library once.
std::atomic<uint8_t> g_starts[kLastDay - kFirstDay + 2];

uint8_t StartCell(int64_t day) {
  std::atomic<uint8_t>& cell = g_starts[day - kFirstDay];
  uint8_t known = cell.load(std::memory_order_acquire);
  if (known != 0) return known;
  long offset = 0;
  known = PlainOffsetAt(day * kDay, offset) ? CellOf(offset) : kMixed;
  cell.store(known, std::memory_order_release);
  return known;
}

// Learns the cell of a day: one offset at its first second and at the first
// second of the next day (no period of one offset in the zone data is
// shorter than a day; a change at the next day's first second only makes
// the day one that is packed time by time).
uint8_t LearnDay(int64_t day) {
  const uint8_t first = StartCell(day);
  return first == StartCell(day + 1) ? first : kMixed;
}

// Forgets the day table when TZ is not what it was learnt for.
void FollowTheZone() {
  const char* zone = std::getenv("TZ");
  const bool hasZone = zone != nullptr;
  if (t_zoneKnown && t_hasZone == hasZone && (!hasZone || t_zone == zone)) return;
  t_zoneKnown = true;
  t_hasZone = hasZone;
  t_zone = hasZone ? zone : "";
  ZoneTable& zones = Zones();
  MutexLock lock(zones.mutex);
  if (zones.zoneKnown && zones.hasZone == hasZone && zones.zone == t_zone) return;
  zones.zoneKnown = true;
  zones.hasZone = hasZone;
  zones.zone = t_zone;
  for (auto& cell : g_days) cell.store(0, std::memory_order_relaxed);
  for (auto& cell : g_starts) cell.store(0, std::memory_order_relaxed);
  zones.offsetCount = 0;
}

}  // namespace

uint32_t PackDosTime(int64_t seconds) {
  struct tm local;
  if (!LocalTime(seconds, local)) {
    return seconds < 0 ? kFirstDosTime : kLastDosTime;
  }
  return PackFields(local);
}

DosTimePacker::DosTimePacker() { FollowTheZone(); }

uint32_t DosTimePacker::Pack(int64_t seconds) {
  int64_t day = 0;
  int64_t rest = 0;
  SplitDays(seconds, day, rest);
  if (day < kFirstDay || day > kLastDay) return PackDosTime(seconds);
  std::atomic<uint8_t>& cell = g_days[day - kFirstDay];
  uint8_t known = cell.load(std::memory_order_acquire);
  if (known == 0) {
    known = LearnDay(day);
    cell.store(known, std::memory_order_release);
  }
  if (known == kMixed) return PackDosTime(seconds);
  return PackAtOffset(day, rest,
                      g_offsets[known - kFirstOffset].load(std::memory_order_relaxed));
}

}  // namespace dos
