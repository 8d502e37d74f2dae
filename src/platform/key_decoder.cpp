// Decoding terminal input into DOS key bytes: the xterm, VT and Linux
// console forms of the PC's extended keys, and UTF-8 characters of the
// edition's code page.
#include "platform/key_decoder.h"

namespace dos {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kNoCharacter = '?';
// A CSI sequence longer than this is no key; its ESC counts as typed.
constexpr size_t kLongestSequence = 16;

// PC scan codes of the extended keys.
enum Scan : uint8_t {
  kBackTab = 0x0F,
  kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F,
  kF6 = 0x40, kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44,
  kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kCenter = 0x4C,
  kRight = 0x4D, kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52,
  kDel = 0x53, kF11 = 0x85, kF12 = 0x86,
};

// The keys that xterm, the VT terminals and the Linux console send as
// ESC [ number ~.
uint8_t TildeKey(int number) {
  switch (number) {
    case 1: case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11: return kF1;
    case 12: return kF2;
    case 13: return kF3;
    case 14: return kF4;
    case 15: return kF5;
    case 17: return kF6;
    case 18: return kF7;
    case 19: return kF8;
    case 20: return kF9;
    case 21: return kF10;
    case 23: return kF11;
    case 24: return kF12;
    default: return 0;
  }
}

// The keys sent as ESC [ letter or ESC O letter (modifiers are ignored:
// a shifted or controlled arrow is the arrow).
uint8_t LetterKey(uint8_t letter) {
  switch (letter) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'E': return kCenter;
    case 'F': return kEnd;
    case 'H': return kHome;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    case 'Z': return kBackTab;
    default: return 0;
  }
}

// The first number of CSI parameters such as "1;5"; -1 when there is none.
int FirstParameter(std::string_view parameters) {
  int value = -1;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    value = (value < 0 ? 0 : value * 10) + (c - '0');
    if (value > 9999) return -1;
  }
  return value;
}

bool InRange(uint8_t byte, uint8_t low, uint8_t high) {
  return byte >= low && byte <= high;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  held_.append(bytes);
  while (!held_.empty()) {
    const size_t used = DecodeOne(false);
    if (used == 0) break;
    held_.erase(0, used);
  }
}

uint8_t KeyDecoder::TakeKey() {
  const uint8_t key = static_cast<uint8_t>(keys_[next_++]);
  if (next_ == keys_.size()) {
    keys_.clear();
    next_ = 0;
  }
  return key;
}

void KeyDecoder::Expire() {
  while (!held_.empty()) held_.erase(0, DecodeOne(true));
}

void KeyDecoder::Clear() {
  held_.clear();
  keys_.clear();
  next_ = 0;
}

void KeyDecoder::EmitExtended(uint8_t scanCode) {
  Emit(0);
  Emit(scanCode);
}

// Decodes the key at the start of held_ and gives the number of bytes it
// took; 0 when its rest has not arrived yet (never when expired).
size_t KeyDecoder::DecodeOne(bool expired) {
  const uint8_t first = static_cast<uint8_t>(held_[0]);
  if (first == kEsc) return DecodeEscape(expired);
  if (first >= 0x80) return DecodeUtf8Character(expired);
  Emit(first);
  return 1;
}

// ESC alone is the Esc key; ESC before any other byte than "[" or "O" (a
// second ESC, or the key that Alt was held with) is too, and the byte after
// it is decoded on its own.
size_t KeyDecoder::DecodeEscape(bool expired) {
  if (held_.size() >= 2) {
    if (held_[1] == '[') return DecodeCsi(expired);
    if (held_[1] == 'O') return DecodeSs3(expired);
  } else if (!expired) {
    return 0;
  }
  Emit(kEsc);
  return 1;
}

// ESC [ parameters final: the cursor, editing and function keys of xterm
// and the VT terminals; ESC [ [ A to E are F1 to F5 of the Linux console.
size_t KeyDecoder::DecodeCsi(bool expired) {
  const size_t size = held_.size();
  if (size >= 3 && held_[2] == '[') {
    if (size < 4) {
      if (!expired) return 0;
      Emit(kEsc);
      return 1;
    }
    const uint8_t letter = static_cast<uint8_t>(held_[3]);
    if (InRange(letter, 'A', 'E')) EmitExtended(static_cast<uint8_t>(kF1 + (letter - 'A')));
    return 4;
  }
  size_t end = 2;
  while (end < size && InRange(static_cast<uint8_t>(held_[end]), 0x30, 0x3F)) ++end;
  while (end < size && InRange(static_cast<uint8_t>(held_[end]), 0x20, 0x2F)) ++end;
  if (end == size) {
    if (!expired && size < kLongestSequence) return 0;
    Emit(kEsc);
    return 1;
  }
  const uint8_t final = static_cast<uint8_t>(held_[end]);
  if (!InRange(final, 0x40, 0x7E)) {
    Emit(kEsc);  // no sequence: ESC and the bytes after it are typed keys
    return 1;
  }
  const std::string_view parameters = std::string_view(held_).substr(2, end - 2);
  uint8_t scanCode = 0;
  if (final == '~') {
    scanCode = TildeKey(FirstParameter(parameters));
  } else if (final != 'R' || parameters.empty()) {
    // ESC [ row ; column R is a cursor position report, not F3.
    scanCode = LetterKey(final);
  }
  if (scanCode != 0) EmitExtended(scanCode);  // unknown sequences are dropped
  return end + 1;
}

// ESC O letter: the function keys F1 to F4, the cursor keys in application
// mode and the keypad in application mode (its digits and signs as typed).
size_t KeyDecoder::DecodeSs3(bool expired) {
  if (held_.size() < 3) {
    if (!expired) return 0;
    Emit(kEsc);
    return 1;
  }
  const uint8_t letter = static_cast<uint8_t>(held_[2]);
  constexpr std::string_view kKeypad = "*+,-./0123456789";  // 'j' to 'y'
  if (letter == 'M') {
    Emit(kCarriageReturn);
  } else if (letter == 'X') {
    Emit('=');
  } else if (InRange(letter, 'j', 'y')) {
    Emit(static_cast<uint8_t>(kKeypad[letter - 'j']));
  } else if (const uint8_t scanCode = LetterKey(letter); scanCode != 0) {
    EmitExtended(scanCode);
  }
  return 3;
}

// A UTF-8 character arrives as its code-page byte, or as "?" when the page
// lacks it; a byte that starts no valid character stays itself.
size_t KeyDecoder::DecodeUtf8Character(bool expired) {
  const uint8_t first = static_cast<uint8_t>(held_[0]);
  size_t length = 0;
  if (InRange(first, 0xC2, 0xDF)) length = 2;
  else if (InRange(first, 0xE0, 0xEF)) length = 3;
  else if (InRange(first, 0xF0, 0xF4)) length = 4;
  const size_t have = held_.size() < length ? held_.size() : length;
  bool wellFormed = length != 0;
  for (size_t k = 1; k < have && wellFormed; ++k) {
    wellFormed = (static_cast<uint8_t>(held_[k]) & 0xC0) == 0x80;
  }
  if (wellFormed && have < length && !expired) return 0;
  char32_t ch = 0;
  size_t pos = 0;
  if (!wellFormed || have < length ||
      !DecodeUtf8(std::string_view(held_).substr(0, length), pos, ch) ||
      pos != length) {
    Emit(first);
    return 1;
  }
  uint8_t byte = 0;
  Emit(UnicodeToCodePage(codePage_, ch, byte) ? byte : kNoCharacter);
  return length;
}

bool TakeCursorReport(std::string& bytes, int& column) {
  for (size_t start = bytes.find('\x1b'); start != std::string::npos;
       start = bytes.find('\x1b', start + 1)) {
    size_t pos = start + 1;
    if (pos >= bytes.size() || bytes[pos] != '[') continue;
    ++pos;
    int numbers[2] = {0, 0};
    bool ok = true;
    for (int n = 0; n < 2 && ok; ++n) {
      const size_t digits = pos;
      while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9' &&
             pos - digits < 5) {
        numbers[n] = numbers[n] * 10 + (bytes[pos] - '0');
        ++pos;
      }
      const char expected = n == 0 ? ';' : 'R';
      ok = pos > digits && pos < bytes.size() && bytes[pos] == expected;
      ++pos;
    }
    if (!ok) continue;
    column = numbers[1];
    bytes.erase(start, pos - start);
    return true;
  }
  return false;
}

}  // namespace dos
