// The Windows console on a redirected output: final lines are held back and
// written in blocks, but never held longer than a tenth of a second, so that
// someone following the transcript sees what was found as it is found.
#include "platform/windows/win32.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/windows/win_tree.h"
#include "platform/windows/windows_console.h"

namespace {

// The standard output redirected to a file for the life of the object.
class RedirectedOutput {
 public:
  explicit RedirectedOutput(const std::wstring& path) : path_(path) {
    saved_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    file_ = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ::SetStdHandle(STD_OUTPUT_HANDLE, file_);
  }
  ~RedirectedOutput() {
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved_);
    ::CloseHandle(file_);
  }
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
  HANDLE saved_ = INVALID_HANDLE_VALUE;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

TEST(WindowsConsoleTest, AFinalLineIsWrittenOnceHeldATenthOfASecond) {
  win_test::WinTree tree;
  RedirectedOutput out(tree.Wide("transcript.txt"));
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

// A redirected input: its bytes are the keys, and once a read has met its
// end every read gives "N" and the console says the input has ended.
TEST(WindowsConsoleTest, TheEndOfARedirectedInputAnswersNoAndIsTold) {
  win_test::WinTree tree;
  const std::wstring keys = tree.Wide("keys.txt");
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
  RedirectedOutput out(tree.Wide("transcript.txt"));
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
