// An in-memory console for unit tests: the shared screen model with its
// transcript kept in a string, and keys fed from a queue. When the queue is
// empty at a key read, the read ends the run as a user break would; after
// EndInput it is the end of piped input instead, as the byte-stream
// keyboard has it: every read gives "N" and InputEnded() turns true.
#pragma once

#include <string>

#include "platform/console.h"
#include "platform/screen_model.h"

namespace dos {

class MemoryConsole : public Console {
 public:
  void AddKeys(const std::string& keys) { keys_ += keys; }
  // The input ends after the keys given: reads beyond them answer No.
  void EndInput() { endAfterKeys_ = true; }
  // The screen as the transcript shows it: every released line ended by
  // "\n", then the cursor's line when it is not empty (without "\n").
  std::string Transcript() const;
  std::string CurrentLine() const;
  int BellCount() const { return bells_; }
  void Clear();  // forgets the transcript, keeps the cursor column

  void Write(std::string_view bytes) override;
  void DeleteLine() override;
  int CursorColumn() override;
  void SetCursorColumn(int column) override;
  void Flush() override {}
  bool KeyPending() override { return pos_ < keys_.size(); }
  uint8_t ReadKey() override;
  void DiscardKeys() override {}  // typed ahead on purpose, as piped input
  bool InputEnded() const override { return endRead_; }
  void Suspend() override {}
  void Resume() override {}
  void Finish() override {}

 private:
  ScreenModel screen_;
  std::string released_;
  std::string keys_;
  size_t pos_ = 0;
  bool endAfterKeys_ = false;
  bool endRead_ = false;
  int bells_ = 0;
};

}  // namespace dos
