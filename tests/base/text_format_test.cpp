// Path shortening, grouped counts and two-digit fields.
#include "base/text_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// The drive root and three dots take six characters and the tail fills the rest: at width 20 the
// path keeps its last 14, "\OLD\NOTES.BAK". At width 85 the tail would be 79 characters, but the
// limit of 80 leaves 74.
TEST(ShortenPathTest, KeepsTheDriveAndTheTail) {
  const std::string path = "C:\\WORK\\PROJECTS\\OLD\\NOTES.BAK";  // 30
  const std::string longPath = "C:\\" + std::string(90, 'A');
  struct Case {
    std::string path;
    size_t width;
    std::string expected;
  };
  const Case cases[] = {
      {path, 20, "C:\\...\\OLD\\NOTES.BAK"},
      {path, 29, "C:\\...\\PROJECTS\\OLD\\NOTES.BAK"},
      {path, 30, path},
      {path, 31, path},
      {path, 6, "C:\\..."},
      {"", 0, ""},
      // A result is never longer than 80 characters.
      {longPath, 200, longPath.substr(0, 80)},
      {longPath, 85, "C:\\..." + std::string(74, 'A')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string result = ShortenPath(c.path, c.width);
    EXPECT_EQ(result, c.expected) << " to " << c.width;
    // The exact width holds only where the path had to be shortened, the six-character head fits,
    // and the limit of 80 does not cut the result.
    if (c.path.size() > c.width && c.width >= 6 && c.width <= 80) {
      EXPECT_EQ(result.size(), c.width) << " to " << c.width;
    }
  }
}

TEST(ShortenStartTest, KeepsTheTailBehindThreeDots) {
  EXPECT_EQ(ShortenStart("docs/notes.bak~", 15), "docs/notes.bak~");
  EXPECT_EQ(ShortenStart("docs/notes.bak~", 14), ".../notes.bak~");
  EXPECT_EQ(ShortenStart("abcdef", 3), "...");
}

// The width counts digits and sign but not separators, and leading blanks are grouped as digits
// would be: 5 in width 8 gives 10 characters, 8 positions and 2 separators. plainLength is the
// larger of the width and the number's own length without separators.
TEST(FormatCountTest, GroupsDigitsAndLeadingBlanksByThrees) {
  struct Case {
    int64_t value;
    int width;
    std::string expected;
    int plainLength;
  };
  const Case cases[] = {
      {0, 0, "0", 1},
      {999, 0, "999", 3},
      {1000, 0, "1,000", 4},
      {1234567, 0, "1,234,567", 7},
      {5, 8, std::string(9, ' ') + "5", 8},
      {1234, 8, std::string(5, ' ') + "1,234", 8},
      {1234567, 8, " 1,234,567", 8},
      {65535, 0, "65,535", 5},
      {123456789, 0, "123,456,789", 9},
      // A number longer than its field is not cut.
      {1234567, 3, "1,234,567", 7},
      {12, -4, "12", 2},
      // Counts and byte sums are 64-bit.
      {4294967296, 0, "4,294,967,296", 10},
      {std::numeric_limits<int64_t>::max(), 0, "9,223,372,036,854,775,807", 19},
      // The minus sign is never followed by a separator; the blank goes in
      // front of it, so the printed width stays that of a positive number.
      {-1, 0, "-1", 2},
      {-123, 0, " -123", 4},
      {-1234, 0, "-1,234", 5},
      {-123, 6, "   -123", 6},
      {std::numeric_limits<int64_t>::min(), 0, "-9,223,372,036,854,775,808",
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Starts at a value no case expects, so a call that leaves it unset fails.
    int plainLength = -1;
    EXPECT_EQ(FormatCount(c.value, c.width, &plainLength), c.expected)
        << " in " << c.width;
    EXPECT_EQ(plainLength, c.plainLength) << " in " << c.width;
  }
}

// The plain length of the first number serves as the width of the second. For -123 it is 4, so 4
// is printed as four blanks and a digit, five characters like " -123".
TEST(FormatCountTest, SecondNumberAlignsUnderTheFirst) {
  const int64_t pairs[][2] = {
      {1234, 12}, {1048576, 2048}, {5, 0}, {999, 100}, {-1234, 7}, {-123, 4}};
  for (const auto& pair : pairs) {
    int plainLength = 0;
    const std::string first = FormatCount(pair[0], 0, &plainLength);
    const std::string second = FormatCount(pair[1], plainLength);
    EXPECT_EQ(first.size(), second.size()) << pair[0] << " over " << pair[1];
  }
}

TEST(FormatCountTest, ResultIsCutTo80Characters) {
  EXPECT_EQ(FormatCount(7, 100).size(), 80u);
}

// Pads to two digits and keeps the first four of a longer number, so 12345 gives "1234".
TEST(TwoDigitsTest, PadsOneDigitAndKeepsFour) {
  const std::pair<unsigned, std::string> cases[] = {
      {0, "00"}, {7, "07"}, {59, "59"}, {100, "100"}, {1994, "1994"},
      {12345, "1234"}};
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(TwoDigits(value), expected) << value;
}

}  // namespace
