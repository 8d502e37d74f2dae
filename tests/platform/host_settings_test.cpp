// The settings that read the same on every host: VELMOR_HEAP,
// VELMOR_THREADS and the on/off switches.
#include "platform/host_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs setting texts through three parsers that answer with a bool, an out value and an error
// text. They share one contract: a refused text leaves the out value untouched and gives an error
// that begins with the variable's name. They differ at the upper end, where a heap budget past 64
// bits is refused but a thread count above 64 is cut to 64.
TEST(ParseHeapBudget, TakesDecimalBytesOnly) {
  const struct {
    const char* value;
    bool ok;
    size_t bytes;
  } cases[] = {
      {"0", true, 0},
      {"1048576", true, 1048576},
      {"18446744073709551615", true, 18446744073709551615u},
      {"18446744073709551616", false, 0},
      {"lots", false, 0},
      {"", false, 0},
      {"-1", false, 0},
      {"12k", false, 0},
      {" 12", false, 0},
  };
  for (const auto& c : cases) {
    // No row expects 7, so a parser that wrote to bytes before refusing the text would be caught.
    size_t bytes = 7;
    std::string error;
    EXPECT_EQ(dos::ParseHeapBudget(c.value, bytes, error), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes) << c.value;
    } else {
      EXPECT_EQ(bytes, 7u) << c.value;
      EXPECT_EQ(error.rfind("VELMOR_HEAP: ", 0), 0u) << error;
    }
  }
}

TEST(ParseThreadCount, TakesAPositiveDecimalCountOnly) {
  const struct {
    const char* value;
    bool ok;
    unsigned threads;
  } cases[] = {
      {"1", true, 1},   {"8", true, 8},     {"64", true, 64},
      {"65", true, 64}, {"99999999999999999999", true, 64},  // as many as used
      {"0", false, 0},  {"", false, 0},     {"-2", false, 0},
      {"4x", false, 0}, {" 4", false, 0},   {"four", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    unsigned threads = 7;
    std::string error;
    EXPECT_EQ(dos::ParseThreadCount(c.value, threads, error), c.ok);
    // "65" and the twenty-digit number both give 64, so even a count too big for 64 bits is
    // accepted.
    EXPECT_EQ(threads, c.ok ? c.threads : 7u);
    if (!c.ok) {
      EXPECT_EQ(error.rfind("VELMOR_THREADS: ", 0), 0u) << error;
    }
  }
}

TEST(ParseSwitchSetting, TakesZeroOrOneOnly) {
  for (const char* value : {"0", "1"}) {
    // Starts as the opposite of the expected result, so a parser that never writes it fails: for
    // "0" it begins true and must end false.
    bool on = value[0] == '0';
    std::string error;
    EXPECT_TRUE(dos::ParseSwitchSetting("VELMOR_HOSTNAMES", value, on, error));
    EXPECT_EQ(on, value[0] == '1');
  }
  for (const char* value : {"", "2", "yes", "01", " 1"}) {
    SCOPED_TRACE(value);
    bool on = true;
    std::string error;
    EXPECT_FALSE(dos::ParseSwitchSetting("VELMOR_HOSTNAMES", value, on, error));
    EXPECT_TRUE(on);
    EXPECT_EQ(error.rfind("VELMOR_HOSTNAMES: not 0 or 1: \"", 0), 0u) << error;
  }
}

}  // namespace
