// The line splitting of DOS text files, over a host's raw reads.
#include "platform/text_lines.h"

namespace dos {
namespace {

constexpr size_t kMaxLine = 255;
constexpr char kCtrlZ = 0x1A;
constexpr size_t kBufferSize = 64 * 1024;

// The CR of a CR LF end is no part of the line.
void FinishLine(std::string& line, size_t length, bool lastWasCr) {
  if (lastWasCr && length <= kMaxLine) line.pop_back();
}

}  // namespace

LineReader::LineReader() : buffer_(kBufferSize, '\0') {}

int LineReader::ReadLine(std::string& line) {
  if (ended_) return kNoMoreFiles;
  line.clear();
  size_t length = 0;  // the bytes of the line, kept or not
  bool lastWasCr = false;
  while (true) {
    if (pos_ == filled_) {
      pos_ = 0;
      filled_ = 0;
      const int code = ReadBytes(buffer_.data(), buffer_.size(), filled_);
      if (code != kOk) {
        filled_ = 0;
        return code;
      }
      if (filled_ == 0) {
        ended_ = true;
        break;
      }
    }
    const char c = buffer_[pos_++];
    if (c == kCtrlZ) {
      ended_ = true;
      break;
    }
    if (c == '\n') {
      FinishLine(line, length, lastWasCr);
      return kOk;
    }
    if (length < kMaxLine) line += c;
    ++length;
    lastWasCr = c == '\r';
  }
  if (length == 0) return kNoMoreFiles;
  FinishLine(line, length, lastWasCr);
  return kOk;
}

}  // namespace dos
