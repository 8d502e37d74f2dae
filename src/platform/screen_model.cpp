// The 80-column screen model shared by every console backend: it applies
// the DOS console rules to each byte and hands out the lines that the cursor
// has left downwards.
#include "platform/screen_model.h"

#include <algorithm>

#include "platform/byte_words.h"

namespace dos {
namespace {

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

// Not one of the bytes that Put acts on: it is stored where the cursor is.
bool Shown(char c) {
  return c != kBell && c != kBackspace && c != kLineFeed && c != kCarriageReturn;
}

// The length of a line without its trailing blanks.
size_t UncutLength(const std::string& line) {
  const size_t end = line.find_last_not_of(' ');
  return end == std::string::npos ? 0 : end + 1;
}

}  // namespace

bool ScreenModel::Put(uint8_t byte) {
  switch (byte) {
    case kBell:
      return true;
    case kBackspace:
      if (column_ > 0) --column_;
      return false;
    case kLineFeed:
      NewLine();
      return false;
    case kCarriageReturn:
      column_ = 0;
      return false;
    default:
      line_[column_] = static_cast<char>(byte);
      if (++column_ == kWidth) {
        column_ = 0;
        NewLine();
      }
      return false;
  }
}

void ScreenModel::Write(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    // A run of bytes that are simply shown goes into the line at once, up
    // to the edge; the bytes that move the cursor go through Put.
    size_t run = 0;
    const size_t room = std::min(static_cast<size_t>(kWidth - column_), bytes.size() - i);
    // Whole words with no byte below 0Eh hold none of the bytes Put acts on.
    while (run + 8 <= room && !AnyByteBelow(LoadWord(bytes.data() + i + run), 0x0E)) {
      run += 8;
    }
    while (run < room && Shown(bytes[i + run])) ++run;
    if (run == 0) {
      Put(static_cast<uint8_t>(bytes[i++]));
      continue;
    }
    line_.replace(static_cast<size_t>(column_), run, bytes.data() + i, run);
    column_ += static_cast<int>(run);
    i += run;
    if (column_ == kWidth) {
      column_ = 0;
      NewLine();
    }
  }
}

void ScreenModel::DeleteLine() { line_.assign(kWidth, ' '); }

void ScreenModel::SetColumn(int column) {
  if (column < 1) column = 1;
  if (column > kWidth) column = kWidth;
  column_ = column - 1;
}

std::vector<std::string> ScreenModel::TakeFinalLines() {
  std::vector<std::string> lines;
  DrainFinalLines([&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::string ScreenModel::CurrentLine() const {
  return line_.substr(0, UncutLength(line_));
}

// The cursor leaves its line downwards: the line is final, the new one blank.
void ScreenModel::NewLine() {
  if (finalCount_ == final_.size()) final_.emplace_back();
  final_[finalCount_++].assign(line_, 0, UncutLength(line_));
  line_.assign(kWidth, ' ');
}

}  // namespace dos
