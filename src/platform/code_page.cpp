// The code pages 437 and 866: the Unicode character of each byte from 80h
// up, UTF-8 encoding and strict decoding, and the DOS upper-casing of names.
#include "platform/code_page.h"

#include "platform/byte_words.h"

namespace dos {
namespace {

// Bytes 80h to FFh of code page 437.
constexpr char16_t kPage437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Bytes 80h to FFh of code page 866.
constexpr char16_t kPage866[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8
};

const char16_t* Table(CodePage cp) {
  return cp == CodePage::k866 ? kPage866 : kPage437;
}

// The capital of a small letter in the scripts the two pages hold (Latin-1,
// Greek, Cyrillic); 0 when the character is no small letter with a capital.
char32_t CapitalOf(char32_t ch) {
  if ((ch >= 0x00E0 && ch <= 0x00FE && ch != 0x00F7) ||
      (ch >= 0x03B1 && ch <= 0x03C9 && ch != 0x03C2) ||
      (ch >= 0x0430 && ch <= 0x044F)) {
    return ch - 0x20;
  }
  if (ch >= 0x0450 && ch <= 0x045F) return ch - 0x50;
  if (ch == 0x00FF) return 0x0178;
  return 0;
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

}  // namespace

char32_t CodePageToUnicode(CodePage cp, uint8_t byte) {
  return byte < 0x80 ? byte : Table(cp)[byte - 0x80];
}

bool UnicodeToCodePage(CodePage cp, char32_t ch, uint8_t& byte) {
  if (ch < 0x80) {
    byte = static_cast<uint8_t>(ch);
    return true;
  }
  const char16_t* table = Table(cp);
  for (int i = 0; i < 128; ++i) {
    if (table[i] == ch) {
      byte = static_cast<uint8_t>(0x80 + i);
      return true;
    }
  }
  return false;
}

std::string CodePageToUtf8(CodePage cp, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    AppendUtf8(out, CodePageToUnicode(cp, static_cast<uint8_t>(c)));
  }
  return out;
}

bool DecodeUtf8(std::string_view text, size_t& pos, char32_t& ch) {
  if (pos >= text.size()) return false;
  const uint8_t lead = static_cast<uint8_t>(text[pos]);
  size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;  // the smallest value of that length: no overlongs
  if (lead < 0x80) {
    ch = lead;
    ++pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    ++pos;
    return false;
  }
  if (text.size() - pos < length) {
    ++pos;
    return false;
  }
  for (size_t i = 1; i < length; ++i) {
    const uint8_t next = static_cast<uint8_t>(text[pos + i]);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return false;
    }
    value = (value << 6) | (next & 0x3F);
  }
  if (value < least || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return false;
  }
  ch = value;
  pos += length;
  return true;
}

uint8_t DosUpCase(CodePage cp, uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<uint8_t>(byte - 0x20);
  if (byte < 0x80) return byte;
  uint8_t capital = byte;
  char32_t upper = CapitalOf(CodePageToUnicode(cp, byte));
  if (upper != 0 && UnicodeToCodePage(cp, upper, capital)) return capital;
  return byte;
}

namespace {

// The PC's glyphs of the control bytes 00h to 1Fh (00h shows as a blank).
constexpr const char* kControlGlyphs[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
constexpr const char* kDeleteGlyph = "⌂";

}  // namespace

std::string ShownAsUtf8(CodePage cp, std::string_view bytes) {
  std::string shown;
  AppendShownAsUtf8(shown, cp, bytes);
  return shown;
}

void AppendShownAsUtf8(std::string& out, CodePage cp, std::string_view bytes) {
  // Words of printable ASCII, which is its own UTF-8, go out as they are.
  size_t plain = 0;
  while (plain + 8 <= bytes.size()) {
    const uint64_t word = LoadWord(bytes.data() + plain);
    if (AnyByteBelow(word, 0x20) || AnyByteAbove(word, 0x7E)) break;
    plain += 8;
  }
  out.append(bytes.substr(0, plain));
  bytes.remove_prefix(plain);
  size_t runStart = 0;
  bool ascii = true;  // the run is plain ASCII, which is its own UTF-8
  for (size_t i = 0; i <= bytes.size(); ++i) {
    const bool atEnd = i == bytes.size();
    const uint8_t byte = atEnd ? 0 : static_cast<uint8_t>(bytes[i]);
    if (!atEnd && byte >= 0x20 && byte != 0x7F) {
      ascii = ascii && byte < 0x80;
      continue;
    }
    const std::string_view run = bytes.substr(runStart, i - runStart);
    if (ascii) {
      out.append(run);
    } else {
      out += CodePageToUtf8(cp, run);
    }
    if (!atEnd) out += byte == 0x7F ? kDeleteGlyph : kControlGlyphs[byte];
    runStart = i + 1;
    ascii = true;
  }
}

}  // namespace dos
