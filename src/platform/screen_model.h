// The model of the 80-column text screen that every console backend keeps:
// the cursor's line and column, and the lines that the cursor has left
// downwards, which nothing can change any more (they are "final").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

class ScreenModel {
 public:
  static constexpr int kWidth = 80;

  // Applies one byte: CR, LF, BS, BEL (counted, not stored), or a shown
  // character, which wraps to the next line after column 80.
  // Returns true when the byte was BEL.
  bool Put(uint8_t byte);
  void Write(std::string_view bytes);
  // Blanks the cursor's line (the lines below it are always empty here);
  // the cursor stays in its column.
  void DeleteLine();
  int Column() const { return column_ + 1; }  // 1-based
  void SetColumn(int column);                 // 1-based, clamped to 1..80

  // The lines that became final since the last call, trailing blanks cut.
  std::vector<std::string> TakeFinalLines();
  // The same, each handed to each(std::string_view) and then dropped: the
  // strings are kept for the next lines, so a line costs no allocation.
  template <typename Each>
  void DrainFinalLines(Each&& each) {
    for (size_t i = 0; i < finalCount_; ++i) each(std::string_view(final_[i]));
    finalCount_ = 0;
  }
  bool HasFinalLines() const { return finalCount_ != 0; }
  // Drops them unseen (a screen that keeps its own lines).
  void DropFinalLines() { finalCount_ = 0; }
  // The cursor's line with its trailing blanks cut.
  std::string CurrentLine() const;

 private:
  void NewLine();
  std::string line_ = std::string(kWidth, ' ');
  int column_ = 0;
  std::vector<std::string> final_;  // final_[0, finalCount_) are the lines
  size_t finalCount_ = 0;
};

}  // namespace dos
