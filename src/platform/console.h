// The text screen with its cursor and the keyboard, as DOS programs see
// them: an 80-column screen written in the edition's code page, where CR goes
// to column 1, LF moves one line down keeping the column, BS moves left (not
// past column 1), BEL rings and a character written in column 80 moves the
// cursor to column 1 of the next line; and a keyboard that gives single key
// bytes (an extended key is 0 followed by its scan code).
#pragma once

#include <cstdint>
#include <string_view>

namespace dos {

class Console {
 public:
  virtual ~Console() = default;

  // Output. Each call first lets a pending user break take effect.
  virtual void Write(std::string_view bytes) = 0;
  // Deletes the cursor's line: the lines below move up, a blank line enters
  // at the bottom (on the bottom line the line is blanked). The cursor stays.
  virtual void DeleteLine() = 0;
  virtual int CursorColumn() = 0;  // 1 to 80
  virtual void SetCursorColumn(int column) = 0;
  virtual void Flush() = 0;
  // Before the program changes a disk: what is final goes out now (and a
  // reader that has gone is looked for), so that an output that cannot be
  // written takes effect as the user's break before the change, and a
  // pending break too.
  virtual void BeforeChange() {}

  // Keyboard. ReadKey waits for one key byte; a user break while it waits,
  // or the end of piped input, takes effect as the break.
  virtual bool KeyPending() = 0;
  virtual uint8_t ReadKey() = 0;
  virtual void DiscardKeys() = 0;
  // Whether a key read has met the end of the input (piped input that
  // ended, where every read answers No): the answers of such a run are
  // nobody's decision.
  virtual bool InputEnded() const { return false; }

  // Hands the terminal back in its normal mode (around a child program and
  // at the end of the program) and takes it again.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // The end of the program: the last screen lines are released and the
  // terminal restored. Safe to call more than once.
  virtual void Finish() = 0;
};

}  // namespace dos
