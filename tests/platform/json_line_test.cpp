// The journal's JSON lines: what the writer escapes and replaces, the
// reader's view of a line, and the exact seconds of a modification time.
#include "platform/json_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dos::JsonField;
using dos::JsonLine;

// Checks the writer and the reader of JSON lines against each other and against fixed texts.
// Values go in through JsonLine and come back through ParseJsonLine as fields in line order,
// strings unescaped and other values as their raw text. Times in nanoseconds make the same round
// trip through SecondsText and ParseSecondsText.
TEST(JsonLine, WritesWhatItsReaderReadsBackExactly) {
  // The explicit length 8 keeps the NUL and the four letters after it, where a plain literal would
  // end at the NUL.
  const std::vector<std::string> values = {
      "", "plain", "quote \" and backslash \\", "C:\\SUB\\A.BAK", "tab\tnew\nline\rcr",
      std::string("nul\0byte", 8), "\x01\x1F\x7F", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
      "/ and \xE2\x80\xA8 stay"};
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    JsonLine line;
    line.String("v", value);
    line.Number("n", -42);
    const std::string text = line.End();
    ASSERT_EQ(text.back(), '\n');
    // The newline inside a value must have been escaped, or one record would spread over two
    // lines.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
    std::vector<JsonField> fields;
    ASSERT_TRUE(dos::ParseJsonLine(text.substr(0, text.size() - 1), fields)) << text;
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].value, value);
    EXPECT_TRUE(fields[0].isString);
    EXPECT_EQ(fields[1].value, "-42");
    EXPECT_FALSE(fields[1].isString);
  }
}

TEST(JsonLine, ABrokenHostPathIsShownWithReplacementsAndGivenWholeInHex) {
  const struct {
    const char* what;
    std::string path;
    std::string shown;
    bool hex;
  } cases[] = {
      {"UTF-8", "/home/u/\xC3\xBC.bak", "/home/u/\xC3\xBC.bak", false},
      {"Latin-1", "/home/u/caf\xE9", "/home/u/caf\xEF\xBF\xBD", true},
      {"cut sequence", "/a\xE2\x82", "/a\xEF\xBF\xBD\xEF\xBF\xBD", true},
      {"overlong slash", "/a\xC0\xAF", "/a\xEF\xBF\xBD\xEF\xBF\xBD", true},
      {"surrogate", "/a\xED\xA0\x80", "/a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JsonLine line;
    line.HostPath("host", c.path);
    std::string text = line.End();
    text.pop_back();
    std::vector<JsonField> fields;
    ASSERT_TRUE(dos::ParseJsonLine(text, fields));
    // Each byte that fits no valid sequence gets its own U+FFFD: the cut E2 82 gives two, the
    // surrogate ED A0 80 three.
    EXPECT_EQ(fields[0].value, c.shown);
    EXPECT_EQ(dos::IsValidUtf8(c.path), !c.hex);
    const JsonField* hex = dos::FindField(fields, "host_hex");
    // The hex field appears just for paths that are not valid UTF-8, so its absence means the
    // shown path is exact.
    ASSERT_EQ(hex != nullptr, c.hex);
    if (hex) {
      std::string bytes;
      // Two hex digits make one byte, so "e9" turns back into the single byte E9.
      for (size_t i = 0; i < hex->value.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex->value.substr(i, 2), nullptr, 16));
      }
      EXPECT_EQ(bytes, c.path);
    }
  }
}

TEST(JsonLine, TheReaderTakesEscapesNestingAndRefusesWhatIsNoOneObject) {
  std::vector<JsonField> fields;
  ASSERT_TRUE(dos::ParseJsonLine(
      R"( {"a":"\u00e9\ud83d\ude00\/","t":{"x":[1,2,{"y":"}"}]},"b":true,"n":null,"f":-1.5e3} )",
      fields));
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields[0].value, "\xC3\xA9\xF0\x9F\x98\x80/");
  // A nested value stays unparsed text, and the brace inside the string "}" must not count as its
  // end.
  EXPECT_EQ(fields[1].value, R"({"x":[1,2,{"y":"}"}]})");
  EXPECT_EQ(fields[2].value, "true");
  EXPECT_EQ(fields[4].value, "-1.5e3");
  for (const char* bad : {"", "{", "{}x", R"({"a":1,})", R"({"a" 1})", R"({"a":"x)",
                          "{\"a\":\"\n\"}", R"({"a":01x})", R"([1])", R"({"a":"\q"})"}) {
    EXPECT_FALSE(dos::ParseJsonLine(bad, fields)) << bad;
  }
  // A lone surrogate is no character: it reads as U+FFFD.
  ASSERT_TRUE(dos::ParseJsonLine(R"({"a":"\ud800x"})", fields));
  EXPECT_EQ(fields[0].value, "\xEF\xBF\xBDx");
}

TEST(JsonLine, SecondsAreWrittenAndReadToTheNanosecond) {
  const struct {
    int64_t ns;
    const char* text;
  } cases[] = {
      {0, "0.000000000"},
      {1, "0.000000001"},
      {1700000000123456789, "1700000000.123456789"},
      {-5000000001, "-5.000000001"},
      {-1, "-0.000000001"},
  };
  for (const auto& c : cases) {
    // The sign belongs to the whole number, so -1 becomes "-0.000000001" although its seconds part
    // is zero.
    EXPECT_EQ(dos::SecondsText(c.ns), c.text);
    int64_t back = 7;
    ASSERT_TRUE(dos::ParseSecondsText(c.text, back)) << c.text;
    EXPECT_EQ(back, c.ns);
  }
  int64_t ns = 0;
  EXPECT_TRUE(dos::ParseSecondsText("12", ns));
  EXPECT_EQ(ns, 12000000000);
  EXPECT_TRUE(dos::ParseSecondsText("1.5", ns));
  // The fraction fills up with zeros on the right: ".5" counts as 500000000 ns, not 5.
  EXPECT_EQ(ns, 1500000000);
  // A tenth decimal is refused, not rounded, since it could not be kept exactly.
  for (const char* bad : {"", "-", ".5", "1.", "1.0000000001", "1e9", "x"}) {
    EXPECT_FALSE(dos::ParseSecondsText(bad, ns)) << bad;
  }
}

}  // namespace
