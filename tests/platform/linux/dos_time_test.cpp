// The packer of many times against the C library's local time, in zones
// with and without summer time, across their changes.
#include "platform/linux/dos_time.h"

#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "platform/host_tree.h"

namespace {

using host_test::ScopedEnv;

TEST(DosTimePacker, GivesWhatLocalTimeGivesInEveryZone) {
  const char* zones[] = {"UTC", "Europe/Berlin", "America/New_York",
                         "Australia/Lord_Howe", "Asia/Kolkata", "XYZ-3",
                         "right/Europe/London", "Pacific/Kiritimati", "Etc/GMT+12",
                         // both changes at exactly 00:00 UTC
                         "AAA0BBB,M3.5.0/0,M10.5.0/1"};
  for (const char* zone : zones) {
    SCOPED_TRACE(zone);
    ScopedEnv tz("TZ", zone);
    dos::DosTimePacker packer;
    std::mt19937_64 random(7);
    // A spread over the DOS range and past its ends, in a random order
    // (stretches are learnt and left again), then runs of close times
    // across the changes of 2023 in both directions.
    std::uniform_int_distribution<int64_t> spread(-86400LL * 365 * 20,
                                                  4354819200LL + 86400LL * 400);
    for (int i = 0; i < 4000; ++i) {
      const int64_t t = spread(random);
      ASSERT_EQ(packer.Pack(t), dos::PackDosTime(t)) << t;
    }
    // Both ends of the DOS range, whose days are packed as its first or
    // last time in one zone and within it in another.
    for (const int64_t end : {315532800LL, 4354819200LL}) {
      for (int64_t t = end - 2 * 86400; t < end + 2 * 86400; t += 1793) {
        ASSERT_EQ(packer.Pack(t), dos::PackDosTime(t)) << t;
      }
    }
    for (int64_t t = 1672531200; t < 1704067200; t += 1799) {  // all of 2023
      ASSERT_EQ(packer.Pack(t), dos::PackDosTime(t)) << t;
    }
    for (int64_t t = 1704067200; t > 1672531200; t -= 3607) {
      ASSERT_EQ(packer.Pack(t), dos::PackDosTime(t)) << t;
    }
  }
}

TEST(DosTimePacker, FollowsAChangeOfTheZoneBetweenReads) {
  int64_t t = 1688212800;  // 1 July 2023 12:00 UTC
  uint32_t utc = 0;
  {
    ScopedEnv tz("TZ", "UTC");
    utc = dos::DosTimePacker().Pack(t);
  }
  ScopedEnv tz("TZ", "Europe/Berlin");
  EXPECT_NE(dos::DosTimePacker().Pack(t), utc);
  EXPECT_EQ(dos::DosTimePacker().Pack(t), dos::PackDosTime(t));
}

}  // namespace
