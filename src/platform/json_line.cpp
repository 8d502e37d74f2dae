// The JSON line writer and reader.
#include "platform/json_line.h"

#include <cstddef>

namespace dos {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at text[i], or 0.
size_t Utf8Length(std::string_view text, size_t i) {
  // char may be signed, and bytes from 0x80 up would then compare as negative numbers.
  const auto byte = [&text](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t c = byte(i);
  if (c < 0x80) return 1;
  size_t length = 0;
  uint32_t lowest = 0;
  uint32_t code = 0;
  // lowest is the smallest code point that needs this length. It exposes overlong forms: C0 AF
  // decodes to 0x2F, below 0x80, and is refused.
  if ((c & 0xE0) == 0xC0) {
    length = 2, lowest = 0x80, code = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3, lowest = 0x800, code = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4, lowest = 0x10000, code = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text must be caught before its continuation bytes are
  // read.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // The surrogate range has to be tested on the decoded value: ED A0 80 is well formed by its bits
  // but gives 0xD800.
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Does no checking: the caller must pass a code point up to 0x10FFFF that is no surrogate. U+20AC,
// for example, becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

constexpr char kHex[] = "0123456789abcdef";

// ---- The reader ----

class Reader {
 public:
  // Keeps only a view, so the text must outlive the reader. One reader parses one object, as the
  // position is not reset.
  explicit Reader(std::string_view text) : text_(text) {}

  // On failure, fields still holds those read before the error. Repeated keys are all kept, and
  // FindField then gives the first.
  bool Object(std::vector<JsonField>& fields) {
    fields.clear();
    Blanks();
    if (!Take('{')) return false;
    Blanks();
    if (Take('}')) return AtEnd();
    while (true) {
      JsonField field;
      Blanks();
      if (!String(field.key)) return false;
      Blanks();
      if (!Take(':')) return false;
      Blanks();
      if (!Value(field)) return false;
      fields.push_back(std::move(field));
      Blanks();
      if (Take('}')) return AtEnd();
      // After a comma the loop demands another key, so a trailing comma before the brace fails.
      if (!Take(',')) return false;
    }
  }

 private:
  // Only blanks may follow the closing brace. The LF that JsonLine::End writes counts as one.
  bool AtEnd() {
    Blanks();
    return pos_ == text_.size();
  }
  void Blanks() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' ||
            text_[pos_] == '\n')) {
      ++pos_;
    }
  }
  bool Take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool Value(JsonField& field) {
    if (pos_ >= text_.size()) return false;
    if (text_[pos_] == '"') {
      field.isString = true;
      return String(field.value);
    }
    const size_t start = pos_;
    if (!Skip(0)) return false;
    // Keeps the exact source text, so large integers and nested objects pass through without
    // conversion.
    field.value.assign(text_.substr(start, pos_ - start));
    return true;
  }
  // A value other than a top-level string, passed over.
  bool Skip(int depth) {
    // The depth limit bounds the recursion, so a deeply nested line is refused instead of using up
    // the stack.
    if (depth > 64 || pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '"') {
      std::string ignored;
      return String(ignored);
    }
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++pos_;
      Blanks();
      if (Take(close)) return true;
      while (true) {
        Blanks();
        // One loop serves both kinds of container; only an object has a key and colon before each
        // value.
        if (c == '{') {
          std::string key;
          if (!String(key)) return false;
          Blanks();
          if (!Take(':')) return false;
          Blanks();
        }
        if (!Skip(depth + 1)) return false;
        Blanks();
        if (Take(close)) return true;
        if (!Take(',')) return false;
      }
    }
    // Matches just the start of the text: "truex" passes here, and the leftover x then fails the
    // caller's test for a comma or closing bracket.
    for (std::string_view word : {"true", "false", "null"}) {
      if (text_.substr(pos_, word.size()) == word) {
        pos_ += word.size();
        return true;
      }
    }
    return Number();
  }
  bool Digits() {
    const size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }
  bool Number() {
    Take('-');
    if (!Digits()) return false;
    if (Take('.') && !Digits()) return false;
    if (Take('e') || Take('E')) {
      // Takes one sign at most, so "1e+-3" fails for want of digits.
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    return true;
  }
  bool Hex4(uint32_t& code) {
    if (pos_ + 4 > text_.size()) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexDigitValue(text_[pos_++]);
      if (digit < 0) return false;
      code = (code << 4) | static_cast<uint32_t>(digit);
    }
    return true;
  }
  // Entered with the position just after the backslash.
  bool Escape(std::string& out) {
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_++];
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    uint32_t code = 0;
    if (!Hex4(code)) return false;
    if (code >= 0xD800 && code <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
      const size_t back = pos_;
      pos_ += 2;
      uint32_t low = 0;
      if (!Hex4(low)) return false;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
        return true;
      }
      pos_ = back;  // a lone high surrogate, and another escape after it
    }
    // Catches a lone low surrogate as well; encoding either half would produce invalid UTF-8.
    if (code >= 0xD800 && code <= 0xDFFF) {
      out += kReplacement;
    } else {
      AppendUtf8(out, code);
    }
    return true;
  }
  // Fails when the text ends before the closing quote. Bytes from 0x80 up are copied without a
  // UTF-8 check.
  bool String(std::string& out) {
    out.clear();
    if (!Take('"')) return false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      // JSON allows control characters in a string only as escapes.
      if (static_cast<uint8_t>(c) < 0x20) return false;
      if (c == '\\') {
        ++pos_;
        if (!Escape(out)) return false;
        continue;
      }
      out += c;
      ++pos_;
    }
    return false;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Empty text is valid. Each step advances by at least one byte, so the loop ends.
bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8Length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

namespace {

// Whether the byte is written as it is (printable ASCII, neither quote
// nor backslash).
bool IsPlainJsonByte(uint8_t c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

}  // namespace

// Whatever bytes value holds, the output is valid UTF-8 and has no raw line break, which keeps a
// record on one line.
void AppendJsonString(std::string& out, std::string_view value) {
  out += '"';
  for (size_t i = 0; i < value.size();) {
    // A run of plain bytes goes in one piece.
    size_t plain = i;
    while (plain < value.size() && IsPlainJsonByte(static_cast<uint8_t>(value[plain]))) ++plain;
    out.append(value, i, plain - i);
    i = plain;
    if (i == value.size()) break;
    const uint8_t c = static_cast<uint8_t>(value[i]);
    if (c >= 0x80) {
      const size_t length = Utf8Length(value, i);
      if (length == 0) {
        out += kReplacement;
        // Skips just the one bad byte, so decoding picks up again at the next one and each bad
        // byte gives its own U+FFFD.
        ++i;
      } else {
        out.append(value, i, length);
        i += length;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    }
  }
  out += '"';
}

void JsonLine::Key(std::string_view key) {
  // Keys are the program's own names, plain ASCII: nothing to escape.
  if (text_.size() > 1) text_ += ',';
  text_ += '"';
  text_ += key;
  text_ += "\":";
}

void JsonLine::String(std::string_view key, std::string_view value) {
  Key(key);
  AppendJsonString(text_, value);
}

// The replaced bytes can't be recovered from the first field, so the twin carries them: the bytes
// 61 FF are written as "61ff". PathField reads the twin first.
void JsonLine::HostPath(std::string_view key, std::string_view path) {
  String(key, path);
  if (IsValidUtf8(path)) return;
  std::string hex;
  hex.reserve(path.size() * 2);
  for (char c : path) {
    hex += kHex[static_cast<uint8_t>(c) >> 4];
    hex += kHex[static_cast<uint8_t>(c) & 0x0F];
  }
  String(std::string(key) + "_hex", hex);
}

void JsonLine::Number(std::string_view key, int64_t value) {
  Key(key);
  text_ += std::to_string(value);
}

void JsonLine::Unsigned(std::string_view key, uint64_t value) {
  Key(key);
  text_ += std::to_string(value);
}

void JsonLine::Bool(std::string_view key, bool value) {
  Key(key);
  text_ += value ? "true" : "false";
}

// The text is not checked; it must be one complete JSON value without a line break.
void JsonLine::Raw(std::string_view key, std::string_view json) {
  Key(key);
  text_ += json;
}

// Closes the object in place, so it must be the last call and made only once. The reference is
// good only while this JsonLine lives, which is why the record functions return a copy.
const std::string& JsonLine::End() {
  text_ += "}\n";
  return text_;
}

std::string SecondsText(int64_t nanoseconds) {
  const bool negative = nanoseconds < 0;
  // Unsigned, so that the most negative value has a magnitude too.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(nanoseconds)
                                      : static_cast<uint64_t>(nanoseconds);
  std::string fraction = std::to_string(magnitude % 1000000000u);
  // Without the leading zeros one nanosecond would read as a tenth of a second.
  fraction.insert(0, 9 - fraction.size(), '0');
  // The sign is written separately because the whole part may be 0, as in "-0.000000001".
  return (negative ? "-" : "") + std::to_string(magnitude / 1000000000u) + "." + fraction;
}

// nanoseconds is written only on success.
bool ParseSecondsText(std::string_view text, int64_t& nanoseconds) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  // "5" is accepted but "5." is not, and more than nine decimals are refused rather than rounded.
  if (whole.empty() || whole.size() > 10 || fraction.size() > 9 ||
      (dot != std::string_view::npos && fraction.empty())) {
    return false;
  }
  int64_t value = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  int64_t nanos = 0;
  for (size_t i = 0; i < 9; ++i) {
    // Missing decimals count as zeros, so "1.5" gives 500000000 nanoseconds after the whole
    // second.
    const char c = i < fraction.size() ? fraction[i] : '0';
    if (c < '0' || c > '9') return false;
    nanos = nanos * 10 + (c - '0');
  }
  const int64_t total = value * 1000000000 + nanos;
  nanoseconds = negative ? -total : total;
  return true;
}

bool ParseJsonLine(std::string_view line, std::vector<JsonField>& fields) {
  return Reader(line).Object(fields);
}

// The pointer goes into fields and is valid only until that vector changes or is destroyed.
const JsonField* FindField(const std::vector<JsonField>& fields, std::string_view key) {
  for (const JsonField& field : fields) {
    if (field.key == key) return &field;
  }
  return nullptr;
}

}  // namespace dos
