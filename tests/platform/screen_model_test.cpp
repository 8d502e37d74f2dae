// The 80-column screen model and the in-memory console built on it.
#include "platform/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/break_flag.h"
#include "support/memory_console.h"

namespace {

using dos::ScreenModel;
using Lines = std::vector<std::string>;

// A line becomes final when the cursor leaves it downwards; the current line is the one still
// being written. The column counts from 1 and is where the next character goes, so "ab" leaves it
// at 3.
TEST(ScreenModelTest, ControlBytesMoveTheCursor) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines finalLines;
    std::string current;
    int column;
  };
  // In "abc\nde" the LF keeps column 4, so three blanks come before "de" and the cursor ends at 6.
  // Cutting trailing blanks shortens the text but not the column: "cd  " reads as "cd" with the
  // cursor at 5. In "01234567\b\bX9abcdef" the cursor goes back from 9 to 7, and X9 overwrites 67.
  const Case cases[] = {
      {"CR returns to column 1 and overwrites", "abcdef\rXY", {}, "XYcdef", 3},
      {"LF keeps the column", "abc\nde", {"abc"}, "   de", 6},
      {"CR LF is a line end", "abc\r\nde", {"abc"}, "de", 3},
      {"BS moves left and overwrites", "abc\b\bX", {}, "aXc", 3},
      {"BS stops at column 1", "a\b\b\bX", {}, "X", 2},
      {"BEL is not stored", "a\ab", {}, "ab", 3},
      {"trailing blanks are cut", "ab   \r\ncd  ", {"ab"}, "cd", 5},
      {"a blank line is empty", "\r\n\r\nx", {"", ""}, "x", 2},
      // Text longer than a word, with the control byte inside or after one.
      {"CR after two words", "0123456789abcdef\rXY", {}, "XY23456789abcdef", 3},
      {"BS inside a word", "01234567\b\bX9abcdef", {}, "012345X9abcdef", 15},
      {"BEL inside a word", "0123\a456789abcdef", {}, "0123456789abcdef", 17},
      {"LF after words", "0123456789abcdefgh\nz", {"0123456789abcdefgh"},
       std::string(18, ' ') + "z", 20},
  };
  for (const Case& c : cases) {
    ScreenModel screen;
    screen.Write(c.bytes);
    EXPECT_EQ(screen.TakeFinalLines(), c.finalLines) << c.name;
    EXPECT_EQ(screen.CurrentLine(), c.current) << c.name;
    EXPECT_EQ(screen.Column(), c.column) << c.name;
  }
}

TEST(ScreenModelTest, PutReportsOnlyTheBell) {
  ScreenModel screen;
  EXPECT_TRUE(screen.Put(0x07));
  // The BS, LF and CR here leave the cursor in column 1, so just 0xC4 and 0x00 remain on the last
  // line and the column ends at 3.
  for (uint8_t byte : {uint8_t{'a'}, uint8_t{0x08}, uint8_t{0x0A}, uint8_t{0x0D},
                       uint8_t{0xC4}, uint8_t{0x00}}) {
    EXPECT_FALSE(screen.Put(byte)) << int{byte};
  }
  // The length is given because the text holds a zero byte, which would otherwise end the literal
  // early. The zero is stored as a character and not cut like a trailing blank.
  EXPECT_EQ(screen.CurrentLine(), std::string("\xC4\0", 2));
  EXPECT_EQ(screen.Column(), 3);
}

TEST(ScreenModelTest, ColumnEightyWrapsToTheNextLine) {
  ScreenModel screen;
  const std::string full(80, 'x');
  screen.Write(std::string(79, 'x'));
  EXPECT_EQ(screen.Column(), 80);
  EXPECT_TRUE(screen.TakeFinalLines().empty());

  screen.Write("x");  // the 80th character
  // The wrap comes with the 80th character itself and does not wait for an 81st. The full line is
  // final at once and the cursor is in column 1 below it.
  EXPECT_EQ(screen.Column(), 1);
  EXPECT_EQ(screen.TakeFinalLines(), Lines{full});
  EXPECT_EQ(screen.CurrentLine(), "");

  // The status line's delete line and CR now act on the new line: the long
  // text stays on the screen.
  screen.DeleteLine();
  screen.Write("\rnext");
  EXPECT_TRUE(screen.TakeFinalLines().empty());
  EXPECT_EQ(screen.CurrentLine(), "next");

  // An 81st character goes to column 1 of the next line.
  ScreenModel longer;
  longer.Write(full + "yz");
  EXPECT_EQ(longer.TakeFinalLines(), Lines{full});
  EXPECT_EQ(longer.CurrentLine(), "yz");
  EXPECT_EQ(longer.Column(), 3);
}

TEST(ScreenModelTest, DeleteLineBlanksTheLineAndKeepsTheColumn) {
  ScreenModel screen;
  screen.Write("done\r\nCurrent directory: C:\\WORK");
  screen.DeleteLine();
  EXPECT_EQ(screen.CurrentLine(), "");
  // The deleted text had 26 characters, so the cursor stays in column 27. A caller must send a CR,
  // as below, or new text would begin after 26 blanks.
  EXPECT_EQ(screen.Column(), 27);
  screen.Write("\rC:\\");
  EXPECT_EQ(screen.CurrentLine(), "C:\\");
  EXPECT_EQ(screen.TakeFinalLines(), Lines{"done"});
}

TEST(ScreenModelTest, SetColumnIsClampedToTheLine) {
  const std::pair<int, int> cases[] = {{1, 1}, {40, 40}, {80, 80}, {0, 1}, {-5, 1}, {81, 80}};
  for (auto [asked, got] : cases) {
    ScreenModel screen;
    screen.SetColumn(asked);
    EXPECT_EQ(screen.Column(), got) << asked;
  }
  ScreenModel screen;
  screen.SetColumn(5);
  screen.Write("ab");
  // Moving the cursor writes nothing. The four columns skipped are filled with blanks once text
  // follows them.
  EXPECT_EQ(screen.CurrentLine(), "    ab");
}

TEST(ScreenModelTest, FinalLinesAreReleasedOnce) {
  ScreenModel screen;
  screen.Write("one\r\ntwo\r\nthree");
  // Taking the lines also removes them from the model, so a second call gives none until another
  // line ends. "three" is held back until its CR LF arrives.
  EXPECT_EQ(screen.TakeFinalLines(), (Lines{"one", "two"}));
  EXPECT_TRUE(screen.TakeFinalLines().empty());
  screen.Write("\r\n");
  EXPECT_EQ(screen.TakeFinalLines(), Lines{"three"});
}

TEST(MemoryConsoleTest, TranscriptBellsAndClear) {
  dos::MemoryConsole console;
  console.Write("\aERROR: x\r\nWARNING: ");
  console.Write("\ay");
  // The transcript joins the finished lines with a newline after each and adds the unfinished
  // line. The bells are counted separately and leave no byte in the text.
  EXPECT_EQ(console.Transcript(), "ERROR: x\nWARNING: y");
  EXPECT_EQ(console.CurrentLine(), "WARNING: y");
  EXPECT_EQ(console.BellCount(), 2);
  console.Write("\r\n");
  EXPECT_EQ(console.Transcript(), "ERROR: x\nWARNING: y\n");

  console.Write("abc");
  console.Clear();
  EXPECT_EQ(console.Transcript(), "");
  // Clear empties the text but not the cursor's column, which is still 4 after "abc". Without the
  // move to column 1 below, "z" would follow three blanks.
  EXPECT_EQ(console.CursorColumn(), 4);
  console.DeleteLine();
  console.SetCursorColumn(1);
  console.Write("z");
  EXPECT_EQ(console.Transcript(), "z");
}

// The break handler of these tests leaves by an exception, as the real one
// leaves by ending the program.
struct BreakTaken {};
[[noreturn]] void ThrowBreak() { throw BreakTaken{}; }

class MemoryConsoleBreakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The break flag and its handler are shared by the whole process, not held by the console.
    // They are set here and reset in TearDown so that no state passes from one test to another.
    dos::ClearBreak();
    dos::SetBreakHandler(&ThrowBreak);
  }
  void TearDown() override {
    dos::ClearBreak();
    dos::SetBreakHandler(nullptr);
  }
  dos::MemoryConsole console;
};

TEST_F(MemoryConsoleBreakTest, KeysComeFromTheQueueThenTheEndActsAsBreak) {
  // The length 3 keeps the zero byte, which counts as a key of its own between y and the
  // semicolon.
  console.AddKeys(std::string("y\0;", 3));
  EXPECT_TRUE(console.KeyPending());
  EXPECT_EQ(console.ReadKey(), 'y');
  console.DiscardKeys();  // typed ahead on purpose: kept
  EXPECT_EQ(console.ReadKey(), 0);
  EXPECT_EQ(console.ReadKey(), ';');
  EXPECT_FALSE(console.KeyPending());
  // An empty queue does not make ReadKey wait. It runs the break handler, so code that asks for
  // more keys than the test supplied ends instead of hanging.
  EXPECT_THROW(console.ReadKey(), BreakTaken);
  EXPECT_FALSE(dos::BreakRaised());
}

TEST_F(MemoryConsoleBreakTest, ARaisedBreakActsAtTheNextWriteOrKeyRead) {
  console.AddKeys("n");
  dos::RaiseBreak();
  // The break is looked at before the queue, and its flag is already cleared when the handler's
  // exception arrives. The next ReadKey therefore works normally.
  EXPECT_THROW(console.ReadKey(), BreakTaken);
  EXPECT_FALSE(dos::BreakRaised());
  EXPECT_EQ(console.ReadKey(), 'n');  // the key was not consumed

  dos::RaiseBreak();
  // Write also checks for the break first, so none of its text reaches the screen.
  EXPECT_THROW(console.Write("lost"), BreakTaken);
  EXPECT_EQ(console.Transcript(), "");
}

}  // namespace
