// The Windows console: the screen is the console (text written as UTF-16,
// delete line and the cursor column through the console API) or, when
// standard output is redirected, a transcript of the screen as on Linux,
// whose questions are also shown on standard error when the keyboard is
// the console's; the keyboard is the console's input (ReadConsoleInputW,
// extended keys as 0 and their scan code) or, when standard input is
// redirected, a byte stream whose end answers No, read on a thread of its
// own so that a break never waits for a pipe. Ctrl-C, Ctrl-Break and the
// console's close are the user's break, and so is an output that can no
// longer be written; the console modes are restored at every end.
#include <fcntl.h>
#include <io.h>
#include "platform/windows/win32.h"

#include <atomic>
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

// What the control handler, which Windows runs on a thread of its own,
// shares with the console: the event that wakes a waiting key read, and
// the one set once the console has finished at the end of the program.
struct ControlEvents {
  HANDLE wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
};
ControlEvents& Events() {
  static ControlEvents events;
  return events;
}

bool IsConsole(HANDLE h, DWORD& mode) {
  return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode);
}

// Writes all bytes to a file or pipe; false when a write fails.
bool WriteBytes(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD done = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
    if (!::WriteFile(h, bytes.data(), chunk, &done, nullptr) || done == 0) return false;
    bytes.remove_prefix(done);
  }
  return true;
}

// Code-page text as the console shows it; CR, LF, BS and BEL stay controls.
std::wstring ShownWide(CodePage cp, std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (char c : bytes) {
    const uint8_t byte = static_cast<uint8_t>(c);
    wide += byte == '\r' || byte == '\n' || byte == '\b' || byte == 0x07
                ? static_cast<wchar_t>(byte)
                : static_cast<wchar_t>(CodePageToUnicode(cp, byte));
  }
  return wide;
}

// Modifier keys alone give no key byte.
bool IsModifier(WORD vk) {
  return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL ||
         vk == VK_NUMLOCK || vk == VK_SCROLL || vk == VK_LWIN || vk == VK_RWIN || vk == VK_APPS;
}

}  // namespace

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      RaiseBreak();
      ::SetEvent(Events().wake);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends when this returns, or when the time that Windows
      // gives has run out: first the exit handler runs.
      RaiseBreak();
      ::SetEvent(Events().wake);
      ::WaitForSingleObject(Events().finished, INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

// Reads a redirected standard input one byte at a time, each only when the
// program asks for it (a batch file started meanwhile finds the rest of
// the input unread), on a thread of its own: a read of a pipe cannot be
// interrupted, so the program waits for the byte or for a break, whichever
// comes first. The thread keeps its state alive; when the console goes
// while it is in a read, it ends after that read.
class WindowsConsole::StreamReader {
 public:
  static std::shared_ptr<StreamReader> Start(HANDLE in) {
    auto reader = std::shared_ptr<StreamReader>(new StreamReader(in));
    auto* handed = new std::shared_ptr<StreamReader>(reader);
    HANDLE thread = ::CreateThread(nullptr, 64 * 1024, &Run, handed, 0, nullptr);
    if (thread == nullptr) {
      delete handed;
      return nullptr;
    }
    ::CloseHandle(thread);
    return reader;
  }
  ~StreamReader() {
    ::CloseHandle(request_);
    ::CloseHandle(done_);
  }
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  // The next byte, -1 at the end of the input; a raised break takes effect
  // while it waits (the byte asked for is then taken by the next call).
  int Read() {
    if (!outstanding_) {
      outstanding_ = true;
      ::SetEvent(request_);
    }
    const HANDLE waits[2] = {done_, Events().wake};
    while (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) CheckBreak();
    outstanding_ = false;
    return result_;
  }
  void Stop() {
    stop_.store(true);
    ::SetEvent(request_);
  }

 private:
  explicit StreamReader(HANDLE in)
      : in_(in),
        request_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        done_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

  static DWORD WINAPI Run(void* handed) {
    std::shared_ptr<StreamReader> self = std::move(*static_cast<std::shared_ptr<StreamReader>*>(handed));
    delete static_cast<std::shared_ptr<StreamReader>*>(handed);
    while (::WaitForSingleObject(self->request_, INFINITE) == WAIT_OBJECT_0 && !self->stop_.load()) {
      uint8_t byte = 0;
      DWORD got = 0;
      self->result_ = ::ReadFile(self->in_, &byte, 1, &got, nullptr) && got == 1 ? byte : -1;
      ::SetEvent(self->done_);
    }
    return 0;
  }

  HANDLE in_;
  HANDLE request_;
  HANDLE done_;
  std::atomic<bool> stop_{false};
  int result_ = -1;  // written before done_ is set, read after it
  bool outstanding_ = false;
};

WindowsConsole::WindowsConsole(CodePage cp, KeyEpoch* keyReads) : cp_(cp), keyReads_(keyReads) {
  Events();
  ::ResetEvent(Events().finished);
  out_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
  in_ = ::GetStdHandle(STD_INPUT_HANDLE);
  err_ = ::GetStdHandle(STD_ERROR_HANDLE);
  screenIsConsole_ = IsConsole(out_, outMode_);
  keysFromConsole_ = IsConsole(in_, inMode_);
  DWORD errMode = 0;
  echo_ = keysFromConsole_ && !screenIsConsole_ && IsConsole(err_, errMode);
  if (!screenIsConsole_) _setmode(_fileno(stdout), _O_BINARY);
  if (!keysFromConsole_ && in_ != nullptr && in_ != INVALID_HANDLE_VALUE) {
    reader_ = StreamReader::Start(in_);
  }
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  // Started with no standard output at all: nothing may be done unseen.
  if (out_ == nullptr || out_ == INVALID_HANDLE_VALUE) LoseOutput();
  Resume();
  if (screenIsConsole_) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(out_, &info)) model_.SetColumn(info.dwCursorPosition.X + 1);
  }
}

WindowsConsole::~WindowsConsole() {
  Finish();
  ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  if (reader_) reader_->Stop();
}

void WindowsConsole::LoseOutput() {
  if (outputGone_) return;
  outputGone_ = true;
  pending_.clear();
  RaiseBreak();
}

bool WindowsConsole::WriteOut(std::string_view bytes) {
  if (outputGone_) return false;
  if (WriteBytes(out_, bytes)) return true;
  LoseOutput();
  return false;
}

void WindowsConsole::WriteConsoleText(HANDLE h, const std::wstring& text) {
  const bool toEcho = h == err_ && !screenIsConsole_;
  if ((toEcho ? !echo_ : outputGone_) || text.empty()) return;
  DWORD done = 0;
  if (::WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr)) return;
  if (!toEcho) {
    LoseOutput();
    return;
  }
  // The person at the keyboard can no longer see the questions: a break,
  // while the transcript still takes the lines that end the run.
  echo_ = false;
  RaiseBreak();
}

void WindowsConsole::Write(std::string_view bytes) {
  CheckBreak();
  model_.Write(bytes);
  if (screenIsConsole_) {
    WriteConsoleText(out_, ShownWide(cp_, bytes));  // BEL rings there
    model_.DropFinalLines();  // the console keeps its own lines
  } else {
    const bool wasEmpty = pending_.empty();
    model_.DrainFinalLines([this](std::string_view line) {
      if (!outputGone_) {
        AppendShownAsUtf8(pending_, cp_, line);
        pending_ += '\n';
      }
      if (echo_) EchoFinalLine(line);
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
  WriteOut(pending_);
  pending_.clear();
}

// What the transcript holds goes out before each change, so that an output
// that cannot be written is known (and the break taken) before the change
// is made. With nothing held, a pipe is given a write of nothing, which
// fails where the system tells that its reader has gone.
void WindowsConsole::BeforeChange() {
  if (!pending_.empty()) {
    Flush();
  } else if (!screenIsConsole_ && !outputGone_ && ::GetFileType(out_) == FILE_TYPE_PIPE) {
    DWORD done = 0;
    if (!::WriteFile(out_, "", 0, &done, nullptr)) LoseOutput();
  }
  CheckBreak();
}

// ---- The questions on standard error ----

void WindowsConsole::ClearEchoLine() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(err_, &info)) return;
  const COORD start{0, info.dwCursorPosition.Y};
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(err_, L' ', static_cast<DWORD>(info.dwSize.X), start, &done);
  ::SetConsoleCursorPosition(err_, start);
}

// A line that has become final: the one shown at the last key read is
// complete now and shown at once; the others wait for the next key read.
void WindowsConsole::EchoFinalLine(std::string_view line) {
  if (echoLineOpen_) {
    ClearEchoLine();
    WriteConsoleText(err_, ShownWide(cp_, line) + L"\r\n");
    echoLineOpen_ = false;
    return;
  }
  echoPending_.emplace_back(line);
  if (echoPending_.size() > kEchoLines) echoPending_.pop_front();
}

void WindowsConsole::EchoBeforeKeyRead() {
  if (echoLineOpen_) ClearEchoLine();
  std::wstring text;
  for (const std::string& line : echoPending_) text += ShownWide(cp_, line) + L"\r\n";
  echoPending_.clear();
  // The cursor's line up to the cursor, so that the cursor stands there.
  std::string current = model_.CurrentLine();
  if (current.size() < static_cast<size_t>(model_.Column() - 1)) {
    current.resize(static_cast<size_t>(model_.Column() - 1), ' ');
  }
  text += ShownWide(cp_, current);
  WriteConsoleText(err_, text);
  echoLineOpen_ = true;
}

// ---- The keyboard ----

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
    // A pipe that cannot be looked into (Wine's pipes of the host) has no
    // key known to wait; only a writer that has gone ends the input.
    if (!::PeekNamedPipe(in_, nullptr, 0, nullptr, &available, nullptr)) {
      if (::GetLastError() == ERROR_BROKEN_PIPE) ended_ = true;
      return false;
    }
    if (available == 0) return false;
  }
  const int byte = ReadByte();
  if (byte < 0) return false;
  lookahead_ = byte;
  return true;
}

int WindowsConsole::ReadByte() {
  int byte = -1;
  if (reader_) {
    byte = reader_->Read();
  } else if (in_ != nullptr && in_ != INVALID_HANDLE_VALUE) {
    uint8_t got = 0;
    DWORD count = 0;
    if (::ReadFile(in_, &got, 1, &count, nullptr) && count == 1) byte = got;
  }
  if (byte < 0) ended_ = true;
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
    } else {
      const HANDLE waits[2] = {in_, Events().wake};
      if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CheckBreak();
        continue;
      }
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
  if (echo_) EchoBeforeKeyRead();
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
    if (!current.empty() && !outputGone_) pending_ += ShownAsUtf8(cp_, current) + "\n";
    Flush();
    if (echo_ && echoLineOpen_) {
      ClearEchoLine();
      WriteConsoleText(err_, ShownWide(cp_, current) + L"\r\n");
    }
    echoLineOpen_ = false;
  }
  if (keysFromConsole_) ::SetConsoleMode(in_, inMode_);
  if (screenIsConsole_) ::SetConsoleMode(out_, outMode_);
  ::SetEvent(Events().finished);
}

std::unique_ptr<Console> CreateHostConsole(CodePage cp, KeyEpoch* keyReads) {
  return std::make_unique<WindowsConsole>(cp, keyReads);
}

}  // namespace dos
