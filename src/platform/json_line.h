// One JSON object on one line, as a journal of JSON Lines holds them: a
// writer that escapes what JSON requires and turns bytes that are not
// UTF-8 into U+FFFD (a host path so damaged is given whole in hexadecimal
// beside it), and a reader of such a line into its top-level fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Is text valid UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF)?
bool IsValidUtf8(std::string_view text);

// Builds one object: fields in the order they are added, then End gives
// the line with its LF. Keys are the program's own names in plain ASCII
// and are written as they are; values are escaped.
class JsonLine {
 public:
  JsonLine() { text_.reserve(256); text_ = '{'; }

  // A string; bytes that are not UTF-8 become U+FFFD.
  void String(std::string_view key, std::string_view value);
  // A path of the host: as String, and when it is not UTF-8 also
  // key + "_hex", its exact bytes in lower-case hexadecimal.
  void HostPath(std::string_view key, std::string_view path);
  void Number(std::string_view key, int64_t value);
  void Unsigned(std::string_view key, uint64_t value);
  void Bool(std::string_view key, bool value);
  // A value already in JSON form (a number with a fraction, an object
  // made by another JsonLine's Object).
  void Raw(std::string_view key, std::string_view json);

  // The object without a line end, to nest in another.
  std::string Object() const { return text_ + '}'; }
  // The whole line, "{...}\n".
  const std::string& End();

 private:
  void Key(std::string_view key);
  std::string text_;
};

// The value of a hexadecimal digit (either case), or -1.
int HexDigitValue(char c);

// Appends value as a JSON string (with its quotes) to out.
void AppendJsonString(std::string& out, std::string_view value);

// Nanoseconds since the epoch as seconds with nine decimals, exactly
// ("1700000000.000000001", "-5.000000001").
std::string SecondsText(int64_t nanoseconds);
// The reverse of SecondsText (also without a fraction, or with fewer
// digits); false when text is no such number.
bool ParseSecondsText(std::string_view text, int64_t& nanoseconds);

// One top-level field of a parsed line: its key and value. A string's
// value is decoded (to UTF-8); any other value is kept as its JSON text.
struct JsonField {
  std::string key;
  std::string value;
  bool isString = false;
};

// Parses one line holding one JSON object; nested objects and arrays are
// kept as their text. False for anything that is not one whole object.
bool ParseJsonLine(std::string_view line, std::vector<JsonField>& fields);
// The field of that key, or null.
const JsonField* FindField(const std::vector<JsonField>& fields, std::string_view key);

}  // namespace dos
