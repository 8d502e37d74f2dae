// The keys of a terminal as DOS key bytes: the escape sequences of the
// function, cursor and editing keys become 0 followed by the PC scan code,
// a UTF-8 character becomes its code-page byte, and every other byte stays
// itself. Pure: terminal bytes in, key bytes out, so that it can be tested
// without a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace dos {

class KeyDecoder {
 public:
  // How long the rest of an escape sequence may take to arrive before its
  // start counts as typed keys (a lone ESC is the Esc key).
  static constexpr int kSequenceWaitMs = 50;

  explicit KeyDecoder(CodePage codePage) : codePage_(codePage) {}

  void Feed(std::string_view bytes);
  bool HasKey() const { return next_ < keys_.size(); }
  uint8_t TakeKey();  // only when HasKey()
  // True while the start of an escape or UTF-8 sequence waits for its rest.
  bool Holding() const { return !held_.empty(); }
  // No more bytes came in time: what is held counts as typed keys.
  void Expire();
  // Forgets the keys not yet taken and the bytes held.
  void Clear();

 private:
  size_t DecodeOne(bool expired);
  size_t DecodeEscape(bool expired);
  size_t DecodeCsi(bool expired);
  size_t DecodeSs3(bool expired);
  size_t DecodeUtf8Character(bool expired);
  void Emit(uint8_t key) { keys_.push_back(static_cast<char>(key)); }
  void EmitExtended(uint8_t scanCode);

  CodePage codePage_;
  std::string held_;
  std::string keys_;
  size_t next_ = 0;
};

// Finds a cursor position report (ESC [ row ; column R) in bytes, removes
// it and gives its column; the other bytes stay as they were.
bool TakeCursorReport(std::string& bytes, int& column);

}  // namespace dos
