// The Windows console on redirected handles: final lines are held back and
// written in blocks, but never longer than a tenth of a second; a break
// ends a key read of a pipe at once, and a closed console waits for the
// exit handler; an output that can no longer be written is a break before
// the next change.
#include "platform/windows/win32.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/break_flag.h"
#include "platform/code_page.h"
#include "platform/windows/win_tree.h"
#include "platform/windows/windows_console.h"

namespace {

// A standard handle replaced for the life of the object.
class StandardHandle {
 public:
  StandardHandle(DWORD which, HANDLE h) : which_(which), saved_(::GetStdHandle(which)) {
    ::SetStdHandle(which, h);
  }
  ~StandardHandle() { ::SetStdHandle(which_, saved_); }
  StandardHandle(const StandardHandle&) = delete;
  StandardHandle& operator=(const StandardHandle&) = delete;

 private:
  DWORD which_;
  HANDLE saved_;
};

// The standard output redirected to a file for the life of the object.
class RedirectedOutput {
 public:
  explicit RedirectedOutput(const std::wstring& path)
      : path_(path),
        file_(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)),
        handle_(STD_OUTPUT_HANDLE, file_) {}
  ~RedirectedOutput() { ::CloseHandle(file_); }
  bool Open() const { return file_ != INVALID_HANDLE_VALUE; }
  // What the file holds now.
  std::string Written() const {
    HANDLE in = ::CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string bytes(4096, '\0');
    DWORD got = 0;
    if (in != INVALID_HANDLE_VALUE) {
      ::ReadFile(in, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
      ::CloseHandle(in);
    }
    bytes.resize(got);
    return bytes;
  }

 private:
  std::wstring path_;
  HANDLE file_;
  StandardHandle handle_;
};

// Both ends of an anonymous pipe.
struct Pipe {
  Pipe() { EXPECT_TRUE(::CreatePipe(&read, &write, nullptr, 0)); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (read != nullptr) ::CloseHandle(read);
    read = nullptr;
  }
  void CloseWrite() {
    if (write != nullptr) ::CloseHandle(write);
    write = nullptr;
  }
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

struct BreakTaken {};
[[noreturn]] void ThrowBreak() { throw BreakTaken{}; }

class WindowsConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::ClearBreak();
    dos::SetBreakHandler(&ThrowBreak);
  }
  void TearDown() override {
    dos::ClearBreak();
    dos::SetBreakHandler(nullptr);
  }
  win_test::WinTree tree_;
};

TEST_F(WindowsConsoleTest, AFinalLineIsWrittenOnceHeldATenthOfASecond) {
  RedirectedOutput out(tree_.Wide("transcript.txt"));
  ASSERT_TRUE(out.Open());
  dos::WindowsConsole console(dos::CodePage::k437);
  console.Write("Found file \"C:\\X.BAK\".\r\n");
  EXPECT_EQ(out.Written(), "");  // held: one line is no block
  ::Sleep(150);
  console.Write("Current directory: C:\\A\\");  // a status line, not final
  EXPECT_EQ(out.Written(), "Found file \"C:\\X.BAK\".\n");
  console.Finish();
  EXPECT_EQ(out.Written(), "Found file \"C:\\X.BAK\".\nCurrent directory: C:\\A\\\n");
}

// (printf y; sleep 20) | velmor.exe: a read of a pipe cannot be cut short,
// yet the break takes effect while it waits, not once the pipe has ended.
TEST_F(WindowsConsoleTest, ABreakEndsAKeyReadOfAPipeAtOnce) {
  RedirectedOutput out(tree_.Wide("transcript.txt"));
  Pipe keys;
  const StandardHandle in(STD_INPUT_HANDLE, keys.read);
  DWORD done = 0;
  ASSERT_TRUE(::WriteFile(keys.write, "y", 1, &done, nullptr));
  dos::WindowsConsole console(dos::CodePage::k437);
  EXPECT_EQ(console.ReadKey(), 'y');
  std::thread control([] {
    ::Sleep(200);
    dos::OnConsoleControl(CTRL_C_EVENT);
  });
  // Without the break, the read would end with the key sent at 3 s.
  HANDLE broken = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread late([&] {
    if (::WaitForSingleObject(broken, 3000) == WAIT_TIMEOUT) ::WriteFile(keys.write, "n", 1, &done, nullptr);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(console.ReadKey(), BreakTaken);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ::SetEvent(broken);
  control.join();
  late.join();
  ::CloseHandle(broken);
}

// Windows ends the process once the handler of a closed console returns:
// the handler raises the break and waits for the console to be finished,
// which the exit handler does last.
TEST_F(WindowsConsoleTest, AClosedConsoleWaitsForTheExitHandler) {
  RedirectedOutput out(tree_.Wide("transcript.txt"));
  for (DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    SCOPED_TRACE(event);
    dos::WindowsConsole console(dos::CodePage::k437);
    std::atomic<bool> returned{false};
    std::thread handler([&] {
      dos::OnConsoleControl(event);
      returned = true;
    });
    ::Sleep(300);
    EXPECT_TRUE(dos::BreakRaised());
    EXPECT_FALSE(returned.load());
    dos::ClearBreak();
    console.Finish();
    handler.join();
    EXPECT_TRUE(returned.load());
  }
}

// velmor.exe /N | head -1: a line that cannot be written is a break before
// the next change, even while the transcript still holds it back.
TEST_F(WindowsConsoleTest, AnOutputThatCannotBeWrittenIsABreakBeforeTheNextChange) {
  Pipe out;
  out.CloseRead();  // the reader has gone
  const StandardHandle screen(STD_OUTPUT_HANDLE, out.write);
  dos::WindowsConsole console(dos::CodePage::k437);
  console.Write("Found file \"C:\\X.BAK\".\r\n");  // held
  EXPECT_FALSE(dos::BreakRaised());
  EXPECT_THROW(console.BeforeChange(), BreakTaken);
}

// A program started with no standard output at all changes nothing: its
// first line is a break.
TEST_F(WindowsConsoleTest, NoStandardOutputIsABreakAtTheFirstLine) {
  const StandardHandle screen(STD_OUTPUT_HANDLE, nullptr);
  dos::WindowsConsole console(dos::CodePage::k437);
  EXPECT_TRUE(dos::BreakRaised());
  EXPECT_THROW(console.Write("VELMOR\r\n"), BreakTaken);
}

// A redirected input: its bytes are the keys, and once a read has met its
// end every read gives "N" and the console says the input has ended.
TEST_F(WindowsConsoleTest, TheEndOfARedirectedInputAnswersNoAndIsTold) {
  const std::wstring keys = tree_.Wide("keys.txt");
  HANDLE file = ::CreateFileW(keys.c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD wrote = 0;
  ::WriteFile(file, "y", 1, &wrote, nullptr);
  ::CloseHandle(file);
  HANDLE in = ::CreateFileW(keys.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  const HANDLE saved = ::GetStdHandle(STD_INPUT_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, in);
  RedirectedOutput out(tree_.Wide("transcript.txt"));
  {
    dos::WindowsConsole console(dos::CodePage::k437);
    EXPECT_EQ(console.ReadKey(), 'y');
    EXPECT_FALSE(console.InputEnded());
    EXPECT_EQ(console.ReadKey(), 'N');
    EXPECT_EQ(console.ReadKey(), 'N');
    EXPECT_TRUE(console.InputEnded());
    console.Finish();
  }
  ::SetStdHandle(STD_INPUT_HANDLE, saved);
  ::CloseHandle(in);
}

}  // namespace
