// The Windows console: the screen is the console (text written as UTF-16,
// delete line and the cursor column through the console API) or, when
// standard output is redirected, a transcript of the screen as on Linux;
// the keyboard is the console's input (ReadConsoleInputW, extended keys as
// 0 and their scan code) or, when standard input is redirected, a byte
// stream whose end answers No. Ctrl-C and Ctrl-Break are the user's break;
// the console modes are restored at every end.
#include <fcntl.h>
#include <io.h>
#include "platform/windows/win32.h"

#include <cstdio>
#include <string>

#include "platform/break_flag.h"
#include "platform/host_console.h"
#include "platform/screen_model.h"
#include "platform/windows/wide.h"
#include "platform/windows/windows_console.h"

namespace dos {
namespace {

constexpr uint8_t kEndOfInputKey = 'N';

BOOL WINAPI OnControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    RaiseBreak();
    return TRUE;
  }
  return FALSE;
}

bool IsConsole(HANDLE h, DWORD& mode) { return h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode); }

void WriteBytes(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD done = 0;
    if (!::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) || done == 0) {
      RaiseBreak();  // the output is gone
      return;
    }
    bytes.remove_prefix(done);
  }
}

// Modifier keys alone give no key byte.
bool IsModifier(WORD vk) {
  return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL ||
         vk == VK_NUMLOCK || vk == VK_SCROLL || vk == VK_LWIN || vk == VK_RWIN || vk == VK_APPS;
}

}  // namespace

WindowsConsole::WindowsConsole(CodePage cp, KeyEpoch* keyReads) : cp_(cp), keyReads_(keyReads) {
  out_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
  in_ = ::GetStdHandle(STD_INPUT_HANDLE);
  screenIsConsole_ = IsConsole(out_, outMode_);
  keysFromConsole_ = IsConsole(in_, inMode_);
  if (!screenIsConsole_) _setmode(_fileno(stdout), _O_BINARY);
  ::SetConsoleCtrlHandler(OnControl, TRUE);
  Resume();
  if (screenIsConsole_) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(out_, &info)) model_.SetColumn(info.dwCursorPosition.X + 1);
  }
}

WindowsConsole::~WindowsConsole() { Finish(); }

void WindowsConsole::Write(std::string_view bytes) {
  CheckBreak();
  model_.Write(bytes);
  if (screenIsConsole_) {
    std::wstring wide;
    for (char c : bytes) {
      if (c == 0x07) {
        ::MessageBeep(MB_OK);
        continue;
      }
      const uint8_t byte = static_cast<uint8_t>(c);
      wide += byte == '\r' || byte == '\n' || byte == '\b' ? static_cast<wchar_t>(byte)
                                                           : static_cast<wchar_t>(CodePageToUnicode(cp_, byte));
    }
    DWORD done = 0;
    if (!wide.empty()) ::WriteConsoleW(out_, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
    model_.DropFinalLines();  // the console keeps its own lines
  } else {
    const bool wasEmpty = pending_.empty();
    model_.DrainFinalLines([this](std::string_view line) {
      AppendShownAsUtf8(pending_, cp_, line);
      pending_ += '\n';
    });
    if (wasEmpty && !pending_.empty()) pendingSinceMs_ = ::GetTickCount64();
    if (pending_.size() >= 16 * 1024 ||
        (!pending_.empty() && ::GetTickCount64() - pendingSinceMs_ >= kFlushAfterMs)) {
      Flush();
    }
  }
  CheckBreak();
}

void WindowsConsole::DeleteLine() {
  model_.DeleteLine();
  if (screenIsConsole_) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(out_, &info)) {
      const SHORT row = info.dwCursorPosition.Y;
      SMALL_RECT below = {0, static_cast<SHORT>(row + 1), static_cast<SHORT>(info.dwSize.X - 1),
                          static_cast<SHORT>(info.dwSize.Y - 1)};
      CHAR_INFO blank;
      blank.Char.UnicodeChar = L' ';
      blank.Attributes = info.wAttributes;
      if (row + 1 < info.dwSize.Y) {
        ::ScrollConsoleScreenBufferW(out_, &below, nullptr, COORD{0, row}, &blank);
      }
      DWORD done = 0;
      const SHORT last = static_cast<SHORT>(info.dwSize.Y - 1);
      if (row == last) {
        ::FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(info.dwSize.X), COORD{0, row}, &done);
      }
    }
  }
  CheckBreak();
}

int WindowsConsole::CursorColumn() {
  if (screenIsConsole_) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(out_, &info)) {
      const int column = info.dwCursorPosition.X + 1;
      return column > ScreenModel::kWidth ? ScreenModel::kWidth : column;
    }
  }
  return model_.Column();
}

void WindowsConsole::SetCursorColumn(int column) {
  model_.SetColumn(column);
  if (screenIsConsole_) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(out_, &info)) {
      ::SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(model_.Column() - 1), info.dwCursorPosition.Y});
    }
  }
  CheckBreak();
}

void WindowsConsole::Flush() {
  if (pending_.empty()) return;
  WriteBytes(out_, pending_);
  pending_.clear();
}

bool WindowsConsole::KeyPending() {
  if (lookahead_ >= 0) return true;
  if (ended_) return false;
  if (keysFromConsole_) {
    while (true) {
      DWORD count = 0;
      if (!::GetNumberOfConsoleInputEvents(in_, &count) || count == 0) return false;
      const int key = NextConsoleKey(false);
      if (key >= 0) {
        lookahead_ = key;
        return true;
      }
    }
  }
  DWORD available = 0;
  if (::GetFileType(in_) == FILE_TYPE_PIPE) {
    if (!::PeekNamedPipe(in_, nullptr, 0, nullptr, &available, nullptr)) {
      ended_ = true;
      return false;
    }
    if (available == 0) return false;
  }
  const int byte = ReadByte();
  if (byte < 0) return false;
  lookahead_ = byte;
  return true;
}

// One byte of a redirected input; -1 at its end.
int WindowsConsole::ReadByte() {
  uint8_t byte = 0;
  DWORD got = 0;
  if (!::ReadFile(in_, &byte, 1, &got, nullptr) || got == 0) {
    ended_ = true;
    return -1;
  }
  return byte;
}

// The next key of the console's input (an extended key gives 0 now and
// its scan code at the next call); -1 when none waits and wait is false.
int WindowsConsole::NextConsoleKey(bool wait) {
  if (extended_ >= 0) {
    const int scan = extended_;
    extended_ = -1;
    return scan;
  }
  while (true) {
    if (!wait) {
      DWORD count = 0;
      if (!::GetNumberOfConsoleInputEvents(in_, &count) || count == 0) return -1;
    } else if (::WaitForSingleObject(in_, 100) != WAIT_OBJECT_0) {
      CheckBreak();
      continue;
    }
    INPUT_RECORD record;
    DWORD read = 0;
    if (!::ReadConsoleInputW(in_, &record, 1, &read) || read == 0) {
      if (!wait) return -1;
      CheckBreak();
      continue;
    }
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const wchar_t ch = key.uChar.UnicodeChar;
    if (ch != 0) {
      uint8_t byte = '?';
      if (ch < 0x80) {
        byte = static_cast<uint8_t>(ch);
      } else if (!UnicodeToCodePage(cp_, static_cast<char32_t>(ch), byte)) {
        continue;
      }
      return byte;
    }
    if (IsModifier(key.wVirtualKeyCode)) continue;
    extended_ = static_cast<uint8_t>(key.wVirtualScanCode);
    return 0;
  }
}

// Counted before and after, so that what the layer read while the program
// waited counts as read before the key.
uint8_t WindowsConsole::ReadKey() {
  if (keyReads_) keyReads_->Bump();
  const uint8_t key = WaitForKey();
  if (keyReads_) keyReads_->Bump();
  return key;
}

uint8_t WindowsConsole::WaitForKey() {
  CheckBreak();
  Flush();
  CheckBreak();
  if (lookahead_ >= 0) {
    const uint8_t key = static_cast<uint8_t>(lookahead_);
    lookahead_ = -1;
    return key;
  }
  if (keysFromConsole_) return static_cast<uint8_t>(NextConsoleKey(true));
  const int byte = ended_ ? -1 : ReadByte();
  CheckBreak();
  if (byte >= 0) return static_cast<uint8_t>(byte);
  endRead_ = true;
  return kEndOfInputKey;
}

void WindowsConsole::DiscardKeys() {
  lookahead_ = -1;
  extended_ = -1;
  if (keysFromConsole_) ::FlushConsoleInputBuffer(in_);
}

void WindowsConsole::Suspend() {
  Flush();
  CheckBreak();
  if (keysFromConsole_) ::SetConsoleMode(in_, inMode_);
  if (screenIsConsole_) ::SetConsoleMode(out_, outMode_);
}

void WindowsConsole::Resume() {
  // Keys one at a time, without echo; Ctrl-C stays a signal (the handler).
  if (keysFromConsole_) {
    ::SetConsoleMode(in_, (inMode_ | ENABLE_PROCESSED_INPUT) &
                              ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  }
}

void WindowsConsole::Finish() {
  if (finished_) return;
  finished_ = true;
  if (!screenIsConsole_) {
    const std::string current = model_.CurrentLine();
    if (!current.empty()) pending_ += ShownAsUtf8(cp_, current) + "\n";
    Flush();
  }
  if (keysFromConsole_) ::SetConsoleMode(in_, inMode_);
  if (screenIsConsole_) ::SetConsoleMode(out_, outMode_);
}

std::unique_ptr<Console> CreateHostConsole(CodePage cp, KeyEpoch* keyReads) {
  return std::make_unique<WindowsConsole>(cp, keyReads);
}

}  // namespace dos
