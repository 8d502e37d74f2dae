// The console of the Windows host (see windows_console.cpp).
#pragma once

#include "platform/windows/win32.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/console.h"
#include "platform/key_epoch.h"
#include "platform/screen_model.h"

namespace dos {

// The console control handler: Ctrl-C and Ctrl-Break raise the user's break
// and wake a waiting key read; a closed console window, a log-off or a
// shut-down do the same and then wait until the console has finished (the
// exit handler has run), since Windows ends the process once the handler
// returns. Installed by WindowsConsole; given here for the tests.
BOOL WINAPI OnConsoleControl(DWORD event);

class WindowsConsole : public Console {
 public:
  // The screen lines that a person at the console keyboard sees on
  // standard error while standard output is redirected: as many final
  // lines as a 25-line screen shows above the cursor's line.
  static constexpr size_t kEchoLines = 24;

  explicit WindowsConsole(CodePage cp, KeyEpoch* keyReads = nullptr);
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;
  void Write(std::string_view bytes) override;
  void DeleteLine() override;
  int CursorColumn() override;
  void SetCursorColumn(int column) override;
  void Flush() override;
  void BeforeChange() override;
  bool KeyPending() override;
  uint8_t ReadKey() override;
  void DiscardKeys() override;
  bool InputEnded() const override { return endRead_; }
  void Suspend() override;
  void Resume() override;
  void Finish() override;

  class StreamReader;

 private:
  // One byte of a redirected input; -1 at its end. A break while it waits
  // takes effect at once.
  int ReadByte();
  int NextConsoleKey(bool wait);
  uint8_t WaitForKey();
  // Writes to standard output; false (and the output lost) when it fails.
  bool WriteOut(std::string_view bytes);
  void WriteConsoleText(HANDLE h, const std::wstring& text);
  // An output that cannot be written is the user's break, at once; nothing
  // more is written there.
  void LoseOutput();
  // The questions shown on standard error before a key read (see kEchoLines).
  void EchoBeforeKeyRead();
  void EchoFinalLine(std::string_view line);
  void ClearEchoLine();

  CodePage cp_;
  KeyEpoch* keyReads_;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  HANDLE in_ = INVALID_HANDLE_VALUE;
  HANDLE err_ = INVALID_HANDLE_VALUE;
  DWORD outMode_ = 0;
  DWORD inMode_ = 0;
  bool screenIsConsole_ = false;
  bool keysFromConsole_ = false;
  bool echo_ = false;  // questions mirrored to standard error
  bool outputGone_ = false;
  ScreenModel model_;
  // A redirected output's final lines not yet written: held up to 16 KiB,
  // or until a write finds them held for kFlushAfterMs, as on Linux.
  std::string pending_;
  ULONGLONG pendingSinceMs_ = 0;
  static constexpr ULONGLONG kFlushAfterMs = 100;
  std::deque<std::string> echoPending_;
  bool echoLineOpen_ = false;  // the cursor's line shown without a line end
  std::shared_ptr<StreamReader> reader_;
  int lookahead_ = -1;
  int extended_ = -1;
  bool ended_ = false;
  bool endRead_ = false;  // a read has given kEndOfInputKey
  bool finished_ = false;
};

}  // namespace dos
