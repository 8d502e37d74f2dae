// Terminal input decoded into DOS key bytes: extended keys, split escape
// sequences, UTF-8 letters of the code page, and the cursor report.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dos::CodePage;
using dos::KeyDecoder;

std::string Ext(uint8_t scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

std::string Drain(KeyDecoder& decoder) {
  std::string keys;
  while (decoder.HasKey()) keys += static_cast<char>(decoder.TakeKey());
  return keys;
}

// Fed whole, then byte by byte: a sequence split over reads gives the same
// keys, and nothing stays held once it is complete.
std::string DecodeBothWays(CodePage cp, const std::string& input) {
  KeyDecoder whole(cp);
  whole.Feed(input);
  const std::string keys = Drain(whole);
  EXPECT_FALSE(whole.Holding()) << testing::PrintToString(input);

  KeyDecoder split(cp);
  std::string splitKeys;
  for (char c : input) {
    split.Feed(std::string(1, c));
    splitKeys += Drain(split);
  }
  EXPECT_EQ(splitKeys, keys) << testing::PrintToString(input);
  EXPECT_FALSE(split.Holding()) << testing::PrintToString(input);
  return keys;
}

struct Case {
  std::string input;
  std::string keys;
};

TEST(KeyDecoderTest, EscapeSequencesBecomeExtendedKeys) {
  const Case cases[] = {
      // Function keys: SS3 (xterm), tilde (VT, rxvt), Linux console.
      {"\x1bOP", Ext(0x3B)},      {"\x1bOQ", Ext(0x3C)},
      {"\x1bOR", Ext(0x3D)},      {"\x1bOS", Ext(0x3E)},
      {"\x1b[11~", Ext(0x3B)},    {"\x1b[14~", Ext(0x3E)},
      {"\x1b[15~", Ext(0x3F)},    {"\x1b[17~", Ext(0x40)},
      {"\x1b[21~", Ext(0x44)},    {"\x1b[23~", Ext(0x85)},
      {"\x1b[24~", Ext(0x86)},    {"\x1b[[A", Ext(0x3B)},
      {"\x1b[[E", Ext(0x3F)},     {"\x1b[1;2P", Ext(0x3B)},
      // Cursor keys in normal and application mode, with modifiers.
      {"\x1b[A", Ext(0x48)},      {"\x1b[B", Ext(0x50)},
      {"\x1b[C", Ext(0x4D)},      {"\x1b[D", Ext(0x4B)},
      {"\x1bOA", Ext(0x48)},      {"\x1b[1;5D", Ext(0x4B)},
      // Editing keys.
      {"\x1b[H", Ext(0x47)},      {"\x1b[F", Ext(0x4F)},
      {"\x1bOH", Ext(0x47)},      {"\x1b[1~", Ext(0x47)},
      {"\x1b[4~", Ext(0x4F)},     {"\x1b[2~", Ext(0x52)},
      {"\x1b[3~", Ext(0x53)},     {"\x1b[5~", Ext(0x49)},
      {"\x1b[6~", Ext(0x51)},     {"\x1b[Z", Ext(0x0F)},
      // Keypad in application mode gives what is printed on it.
      {"\x1bOM", "\r"},           {"\x1bOp\x1bOy\x1bOk", "09+"},
      // Unknown or non-key sequences are dropped, the keys around them kept.
      {"a\x1b[99~b", "ab"},       {"\x1b[12;40R", ""},
      {"\x1b[200~", ""},
      // Plain bytes stay themselves, several keys in one read.
      {std::string("y\rN\x03\x7f", 5), std::string("y\rN\x03\x7f", 5)},
      {"\x1b[A\x1b[B", Ext(0x48) + Ext(0x50)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeBothWays(CodePage::k437, c.input), c.keys)
        << testing::PrintToString(c.input);
  }
}

TEST(KeyDecoderTest, Utf8LettersBecomeCodePageBytes) {
  struct PageCase {
    CodePage cp;
    std::string input;
    std::string keys;
  };
  const PageCase cases[] = {
      {CodePage::k866, "д", "\xA4"},
      {CodePage::k866, "Да", "\x84\xA0"},
      {CodePage::k866, "ё", "\xF1"},
      {CodePage::k437, "é", "\x82"},
      {CodePage::k437, "─", "\xC4"},
      // A character the page lacks is one key, "?".
      {CodePage::k437, "д", "?"},
      {CodePage::k866, "€y", "?y"},
      {CodePage::k437, "\xF0\x9F\x98\x80", "?"},
      // Bytes that start no valid character stay themselves.
      {CodePage::k437, "\x80y", "\x80y"},
      {CodePage::k437, "\xFFy", "\xFFy"},
      {CodePage::k437, "\xC3y", "\xC3y"},
      {CodePage::k437, "\xC0\xAF", "\xC0\xAF"},  // overlong "/"
  };
  for (const PageCase& c : cases) {
    EXPECT_EQ(DecodeBothWays(c.cp, c.input), c.keys) << testing::PrintToString(c.input);
  }
}

TEST(KeyDecoderTest, HeldBytesWaitForTheirRestThenCountAsTyped) {
  const Case cases[] = {
      {"\x1b", "\x1b"},                 // the Esc key alone
      {"\x1b[", "\x1b["},               // Esc, then "["
      {"\x1bO", "\x1bO"},
      {"\x1b[1;5", "\x1b[1;5"},
      {"\x1b[[", "\x1b[["},
      {"\xD0", "\xD0"},                 // half a letter
      {"\xE2\x94", "\xE2\x94"},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(CodePage::k866);
    decoder.Feed(c.input);
    EXPECT_FALSE(decoder.HasKey()) << testing::PrintToString(c.input);
    EXPECT_TRUE(decoder.Holding()) << testing::PrintToString(c.input);
    decoder.Expire();
    EXPECT_FALSE(decoder.Holding());
    EXPECT_EQ(Drain(decoder), c.keys) << testing::PrintToString(c.input);
  }

  // The rest arriving in time completes the key.
  KeyDecoder decoder(CodePage::k866);
  decoder.Feed("\x1b[1");
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("5~\xD0");
  EXPECT_EQ(Drain(decoder), Ext(0x3F));
  decoder.Feed("\xB4");
  EXPECT_EQ(Drain(decoder), "\xA4");
}

TEST(KeyDecoderTest, EscapeBeforeAnotherKeyIsTheEscKey) {
  const Case cases[] = {
      {"\x1bx", "\x1bx"},                      // Alt-x
      {"\x1b\x1b[A", "\x1b" + Ext(0x48)},      // Alt-Up
      {"\x1b\r", "\x1b\r"},
      {"\x1b[\x01", "\x1b[\x01"},              // broken sequence: all typed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeBothWays(CodePage::k437, c.input), c.keys)
        << testing::PrintToString(c.input);
  }
  // A sequence that never ends is not held without limit.
  KeyDecoder decoder(CodePage::k437);
  decoder.Feed("\x1b[" + std::string(40, '1'));
  EXPECT_EQ(Drain(decoder), "\x1b[" + std::string(40, '1'));
  EXPECT_FALSE(decoder.Holding());
}

TEST(KeyDecoderTest, ClearForgetsKeysAndHeldBytes) {
  KeyDecoder decoder(CodePage::k437);
  decoder.Feed("yn\x1b[");
  decoder.Clear();
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_FALSE(decoder.Holding());
  decoder.Feed("A");
  EXPECT_EQ(Drain(decoder), "A");
}

TEST(CursorReportTest, TheReportIsTakenOutOfTheInput) {
  struct ReportCase {
    std::string input;
    bool found;
    int column;
    std::string rest;
  };
  const ReportCase cases[] = {
      {"\x1b[24;1R", true, 1, ""},
      {"y\x1b[3;17Rn", true, 17, "yn"},
      {"\x1b[A\x1b[10;80R", true, 80, "\x1b[A"},
      {"\x1b[3;17", false, 0, "\x1b[3;17"},
      {"\x1b[;5R", false, 0, "\x1b[;5R"},
      {"\x1b[5R", false, 0, "\x1b[5R"},
      {"plain", false, 0, "plain"},
  };
  for (const ReportCase& c : cases) {
    std::string bytes = c.input;
    int column = 0;
    EXPECT_EQ(dos::TakeCursorReport(bytes, column), c.found) << testing::PrintToString(c.input);
    EXPECT_EQ(column, c.column) << testing::PrintToString(c.input);
    EXPECT_EQ(bytes, c.rest) << testing::PrintToString(c.input);
  }
}

}  // namespace
