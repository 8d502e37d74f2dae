// The console of the Windows host (see windows_console.cpp).
#pragma once

#include "platform/windows/win32.h"

#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/console.h"
#include "platform/key_epoch.h"
#include "platform/screen_model.h"

namespace dos {

class WindowsConsole : public Console {
 public:
  explicit WindowsConsole(CodePage cp, KeyEpoch* keyReads = nullptr);
  ~WindowsConsole() override;
  void Write(std::string_view bytes) override;
  void DeleteLine() override;
  int CursorColumn() override;
  void SetCursorColumn(int column) override;
  void Flush() override;
  bool KeyPending() override;
  uint8_t ReadKey() override;
  void DiscardKeys() override;
  bool InputEnded() const override { return endRead_; }
  void Suspend() override;
  void Resume() override;
  void Finish() override;

 private:
  int ReadByte();
  int NextConsoleKey(bool wait);

  uint8_t WaitForKey();
  CodePage cp_;
  KeyEpoch* keyReads_;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  HANDLE in_ = INVALID_HANDLE_VALUE;
  DWORD outMode_ = 0;
  DWORD inMode_ = 0;
  bool screenIsConsole_ = false;
  bool keysFromConsole_ = false;
  ScreenModel model_;
  // A redirected output's final lines not yet written: held up to 16 KiB,
  // or until a write finds them held for kFlushAfterMs, as on Linux.
  std::string pending_;
  ULONGLONG pendingSinceMs_ = 0;
  static constexpr ULONGLONG kFlushAfterMs = 100;
  int lookahead_ = -1;
  int extended_ = -1;
  bool ended_ = false;
  bool endRead_ = false;  // a read has given kEndOfInputKey
  bool finished_ = false;
};

}  // namespace dos
