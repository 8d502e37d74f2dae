// Tests of the code pages 437 and 866: the tables, UTF-8 in both
// directions, strict decoding and the DOS upper-casing.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using dos::CodePage;

// Takes every byte of both pages to Unicode and back, first alone and then as one UTF-8 string of
// 256 bytes. This proves that the tables can be reversed, not that they hold the right characters;
// the next test pins those.
TEST(CodePage, EveryByteRoundTripsThroughUnicodeAndUtf8) {
  for (CodePage cp : {CodePage::k437, CodePage::k866}) {
    std::set<char32_t> seen;
    std::string all;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
      char32_t ch = dos::CodePageToUnicode(cp, static_cast<uint8_t>(b));
      // The second member is false when the character is already in the set. Two bytes sharing a
      // character could not both be found again on the way back.
      EXPECT_TRUE(seen.insert(ch).second) << "byte " << b << " repeats";
      uint8_t back = 0;
      ASSERT_TRUE(dos::UnicodeToCodePage(cp, ch, back)) << "byte " << b;
      EXPECT_EQ(back, b);
      all += static_cast<char>(b);
    }
    // The UTF-8 form decodes back to the same bytes.
    std::string utf8 = dos::CodePageToUtf8(cp, all);
    std::string bytes;
    // DecodeUtf8 moves pos past the character it read, so the loop has no step of its own.
    for (size_t pos = 0; pos < utf8.size();) {
      char32_t ch = 0;
      ASSERT_TRUE(dos::DecodeUtf8(utf8, pos, ch));
      uint8_t b = 0;
      ASSERT_TRUE(dos::UnicodeToCodePage(cp, ch, b));
      bytes += static_cast<char>(b);
    }
    EXPECT_EQ(bytes, all);
  }
}

TEST(CodePage, TablesHoldTheCharactersOfEachPage) {
  struct Case {
    CodePage cp;
    uint8_t byte;
    char32_t ch;
  };
  // The line-drawing bytes 0xB3, 0xC4 and 0xCD mean the same in both pages, while 0x80 is Ç in one
  // and the Cyrillic А in the other. A mix-up of the two tables shows in the letters.
  const Case cases[] = {
      {CodePage::k437, 0x41, U'A'},    {CodePage::k437, 0x80, U'Ç'},
      {CodePage::k437, 0x82, U'é'},    {CodePage::k437, 0x9E, U'₧'},
      {CodePage::k437, 0xB0, U'░'},    {CodePage::k437, 0xB3, U'│'},
      {CodePage::k437, 0xC4, U'─'},    {CodePage::k437, 0xCD, U'═'},
      {CodePage::k437, 0xDB, U'█'},    {CodePage::k437, 0xE1, U'ß'},
      {CodePage::k437, 0xE4, U'Σ'},    {CodePage::k437, 0xFE, U'■'},
      {CodePage::k437, 0xFF, 0x00A0},  {CodePage::k866, 0x80, U'А'},
      {CodePage::k866, 0x9F, U'Я'},    {CodePage::k866, 0xA0, U'а'},
      {CodePage::k866, 0xAF, U'п'},    {CodePage::k866, 0xB3, U'│'},
      {CodePage::k866, 0xC4, U'─'},    {CodePage::k866, 0xCD, U'═'},
      {CodePage::k866, 0xE0, U'р'},    {CodePage::k866, 0xEF, U'я'},
      {CodePage::k866, 0xF0, U'Ё'},    {CodePage::k866, 0xF1, U'ё'},
      {CodePage::k866, 0xF6, U'Ў'},    {CodePage::k866, 0xFC, U'№'},
      {CodePage::k866, 0xFF, 0x00A0},
  };
  for (const Case& c : cases) {
    // The byte is printed as an int, since a uint8_t would go into the message as a raw character.
    EXPECT_EQ(dos::CodePageToUnicode(c.cp, c.byte), c.ch)
        << "byte " << int(c.byte);
  }
  uint8_t byte = 0;
  // Each page refuses letters that only the other one has, and 866 also refuses the euro sign. The
  // last value lies above 0xFFFF, so a lookup that kept just 16 bits would search for 0xF600
  // instead.
  EXPECT_FALSE(dos::UnicodeToCodePage(CodePage::k437, U'Ж', byte));
  EXPECT_FALSE(dos::UnicodeToCodePage(CodePage::k866, U'é', byte));
  EXPECT_FALSE(dos::UnicodeToCodePage(CodePage::k866, U'€', byte));
  EXPECT_FALSE(dos::UnicodeToCodePage(CodePage::k437, 0x1F600, byte));
}

TEST(CodePage, ShowsTextAsUtf8) {
  EXPECT_EQ(dos::CodePageToUtf8(CodePage::k437, "\xC4\xCD ok"), "─═ ok");
  EXPECT_EQ(dos::CodePageToUtf8(CodePage::k866, "\x8F\xE0\xA8\xA2\xA5\xE2"),
            "Привет");
  EXPECT_EQ(dos::CodePageToUtf8(CodePage::k437, "\x82t\x82"), "été");
  // The length is given because the literal holds a NUL, which would otherwise end the string
  // after three bytes. This conversion keeps control bytes as they are, unlike ShownAsUtf8 further
  // down.
  EXPECT_EQ(dos::CodePageToUtf8(CodePage::k437, std::string("\r\n\a\0", 4)),
            std::string("\r\n\a\0", 4));
}

TEST(DecodeUtf8, AcceptsEachLengthAtItsBounds) {
  struct Case {
    const char* text;
    char32_t ch;
  };
  // The rows are the lowest and highest characters of the two-, three- and four-byte forms, with
  // an ordinary A for one byte. 0xD7FF and 0xE000 are the neighbours of the surrogate range.
  const Case cases[] = {
      {"A", 0x41},
      {"\xC2\x80", 0x80},
      {"\xDF\xBF", 0x7FF},
      {"\xE0\xA0\x80", 0x800},
      {"\xED\x9F\xBF", 0xD7FF},
      {"\xEE\x80\x80", 0xE000},
      {"\xEF\xBF\xBF", 0xFFFF},
      {"\xF0\x90\x80\x80", 0x10000},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF},
  };
  for (const Case& c : cases) {
    // The extra Z shows that decoding stops right behind the character: for E0 A0 80 and the Z,
    // pos must be 3 of 4.
    std::string text = std::string(c.text) + "Z";
    size_t pos = 0;
    char32_t ch = 0;
    ASSERT_TRUE(dos::DecodeUtf8(text, pos, ch)) << text;
    EXPECT_EQ(ch, c.ch);
    EXPECT_EQ(pos, text.size() - 1);
  }
}

// After a failure pos moves by one byte only, whatever the lead byte promised. In E2 41 80 the
// caller can therefore still read the A that follows the broken lead.
TEST(DecodeUtf8, RejectsInvalidSequencesAndSkipsOneByte) {
  // Decoded without checks, the overlong rows would give 0, 0x7F, 0x7FF and 0xFFFF, each of which
  // has a shorter form. The surrogate rows would give 0xD800 and 0xDFFF, and F4 90 80 80 would
  // give 0x110000.
  const char* cases[] = {
      "\x80",              // a continuation byte alone
      "\xC0\x80",          // overlong forms
      "\xC1\xBF",
      "\xE0\x9F\xBF",
      "\xF0\x8F\xBF\xBF",
      "\xED\xA0\x80",      // surrogates
      "\xED\xBF\xBF",
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xF8\x88\x80\x80",  // lead bytes that do not exist
      "\xFF",
      "\xE2\x94",          // truncated
      "\xF0\x9F\x98",
      "\xE2\x41\x80",      // a continuation missing
  };
  for (const char* text : cases) {
    size_t pos = 0;
    char32_t ch = 0;
    EXPECT_FALSE(dos::DecodeUtf8(text, pos, ch)) << testing::PrintToString(text);
    EXPECT_EQ(pos, 1u) << testing::PrintToString(text);
  }
}

TEST(DosUpCase, FoldsTheSmallLettersThatHaveACapitalInThePage) {
  struct Case {
    CodePage cp;
    uint8_t byte;
    uint8_t upper;
  };
  // The brace and the tilde follow z directly; a range check that reached too far would turn them
  // into other signs.
  const Case cases[] = {
      {CodePage::k437, 'a', 'A'},   {CodePage::k437, 'z', 'Z'},
      {CodePage::k437, '{', '{'},   {CodePage::k437, '~', '~'},
      {CodePage::k437, 0x82, 0x90},  // é → É
      {CodePage::k437, 0x84, 0x8E},  // ä → Ä
      {CodePage::k437, 0x94, 0x99},  // ö → Ö
      {CodePage::k437, 0x81, 0x9A},  // ü → Ü
      {CodePage::k437, 0x86, 0x8F},  // å → Å
      {CodePage::k437, 0x91, 0x92},  // æ → Æ
      {CodePage::k437, 0xA4, 0xA5},  // ñ → Ñ
      {CodePage::k437, 0x87, 0x80},  // ç → Ç
      {CodePage::k437, 0x85, 0x85},  // à has no capital in the page
      {CodePage::k437, 0xE1, 0xE1},  // ß neither
      {CodePage::k437, 0x90, 0x90},  // a capital stays
      {CodePage::k437, 0xC4, 0xC4},  // ─
      {CodePage::k866, 'q', 'Q'},
      {CodePage::k866, 0xA0, 0x80},  // а → А
      {CodePage::k866, 0xAF, 0x8F},  // п → П
      {CodePage::k866, 0xE0, 0x90},  // р → Р
      {CodePage::k866, 0xEF, 0x9F},  // я → Я
      {CodePage::k866, 0xF1, 0xF0},  // ё → Ё
      {CodePage::k866, 0x82, 0x82},  // В stays
      {CodePage::k866, 0xC4, 0xC4},
      {CodePage::k866, 0xFC, 0xFC},  // №
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::DosUpCase(c.cp, c.byte), c.upper) << "byte " << int(c.byte);
  }
  // The first sixteen small letters lie 0x20 above their capitals: 0xA0 becomes 0x80 and 0xAF
  // becomes 0x8F.
  for (int b = 0xA0; b <= 0xAF; ++b) {
    EXPECT_EQ(dos::DosUpCase(CodePage::k866, uint8_t(b)), b - 0x20);
  }
  // The other sixteen lie 0x50 above theirs, because 0xB0 to 0xDF stand between the two halves:
  // 0xE0 becomes 0x90.
  for (int b = 0xE0; b <= 0xEF; ++b) {
    EXPECT_EQ(dos::DosUpCase(CodePage::k866, uint8_t(b)), b - 0x50);
  }
}

TEST(ScreenTextTest, CodePageTextIsShownAsUtf8WithoutControls) {
  EXPECT_EQ(dos::ShownAsUtf8(CodePage::k437, "\xC4\xC4 \xCD\xCD Total"), "── ══ Total");
  EXPECT_EQ(dos::ShownAsUtf8(CodePage::k866, "\x84\xA0 \xAD\xA5\xE2"), "Да нет");
  // Nine bytes with a NUL inside, so the length is given. Escape, delete and tab turn into the
  // page's glyphs, and the NUL into a blank, so an escape sequence in a name cannot act on the
  // terminal.
  EXPECT_EQ(dos::ShownAsUtf8(CodePage::k437, std::string("\x1b[2J\x7f\x09x\0y", 9)), "←[2J⌂○x y");
  // A NUL at the end is shown as a blank too and does not shorten the text.
  EXPECT_EQ(dos::ShownAsUtf8(CodePage::k437, std::string("a\0", 2)), "a ");
  // Long lines go by words of plain text: one byte that is not plain, at
  // every place of a line of three words and more, is still shown as itself.
  const std::string plain = "The quick brown fox jumps";
  // 0x1F and 0x7F lie just outside the plain range of space to tilde, and the tilde just inside
  // it. 0xC4 has the top bit set, which is a negative value where char is signed.
  const struct {
    char byte;
    const char* shown;
  } odd[] = {{'\x01', "☺"}, {'\x1F', "▼"}, {'\x7F', "⌂"}, {'\xC4', "─"}, {'~', "~"}};
  for (const auto& o : odd) {
    // The text has 25 bytes, so the odd byte also comes first and last in the line, where handling
    // by words and handling of the rest meet.
    for (size_t at = 0; at < plain.size(); ++at) {
      std::string line = plain;
      line[at] = o.byte;
      // The expected text may be longer than the line, as one byte can become three bytes of
      // UTF-8.
      const std::string want = plain.substr(0, at) + o.shown + plain.substr(at + 1);
      EXPECT_EQ(dos::ShownAsUtf8(CodePage::k437, line), want) << int(o.byte) << " at " << at;
    }
  }
}

}  // namespace
