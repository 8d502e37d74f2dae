// The Linux console backends on pipes and a pseudo-terminal: the
// transcript's line release and its echo for a person at the keyboard, the
// terminal screen's control sequences, the byte-stream and terminal
// keyboards, and the user's break at a key read.
#include "platform/linux/linux_console.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/break_flag.h"
#include "platform/linux/signals.h"

namespace {

using dos::CodePage;

// Both ends of a pipe; what was written is read back without waiting.
class Pipe {
 public:
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    readFd = fds[0];
    writeFd = fds[1];
    ::fcntl(readFd, F_SETFL, ::fcntl(readFd, F_GETFL) | O_NONBLOCK);
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  std::string Take() {
    std::string got;
    char bytes[4096];
    ssize_t count;
    while ((count = ::read(readFd, bytes, sizeof bytes)) > 0) got.append(bytes, count);
    return got;
  }
  void Put(std::string_view bytes) {
    ASSERT_EQ(::write(writeFd, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  void CloseRead() {
    if (readFd >= 0) ::close(readFd);
    readFd = -1;
  }
  void CloseWrite() {
    if (writeFd >= 0) ::close(writeFd);
    writeFd = -1;
  }
  int readFd = -1;
  int writeFd = -1;
};

struct BreakTaken {};
[[noreturn]] void ThrowBreak() { throw BreakTaken{}; }

// Installs the break signals and a break handler that throws; puts back the
// test program's own signal handling afterwards.
class ConsoleTest : public ::testing::Test {
 protected:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGCONT};
  void SetUp() override {
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], nullptr, &saved_[i]);
    dos::InstallBreakSignals();
    dos::ClearBreak();
    dos::SetBreakHandler(&ThrowBreak);
  }
  void TearDown() override {
    dos::ClearBreak();
    dos::SetBreakHandler(nullptr);
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &saved_[i], nullptr);
  }
  struct sigaction saved_[std::size(kSignals)];
};

TEST(TranscriptScreenTest, LinesAreWrittenOnceTheCursorLeavesThem) {
  Pipe out;
  dos::TranscriptScreen screen(out.writeFd, CodePage::k437);
  struct Step {
    std::string write;
    bool deleteLineFirst;
    std::string released;
  };
  const Step steps[] = {
      {"Will be scan: C:", false, ""},
      {"\r\n", false, "Will be scan: C:\n"},
      {"\rCurrent directory: C:\\", true, ""},
      {"\rCurrent directory: C:\\DOS", true, ""},
      {"\rC:\\FOO.BAK   ", true, ""},
      {"\r\n\r\n", false, "C:\\FOO.BAK\n\n"},
      {"\aERROR: x\a", false, ""},
      {"\n", false, "ERROR: x\n"},  // the next line starts blank
      {"   y", false, ""},
      {std::string(70, '-'), false, std::string(11, ' ') + "y" + std::string(68, '-') + "\n"},
      {"\r\n\xC4\xC4 All\r\n", false, "--\n── All\n"},
  };
  for (const Step& step : steps) {
    if (step.deleteLineFirst) screen.DeleteLine();
    screen.Write(step.write);
    screen.BeforeKeyRead();
    EXPECT_EQ(out.Take(), step.released) << testing::PrintToString(step.write);
  }
  screen.Write("Erase? ");
  screen.Finish();
  EXPECT_EQ(out.Take(), "Erase?\n");
}

TEST(TranscriptScreenTest, FinishLeavesAnEmptyCursorLineOut) {
  const std::pair<std::string, std::string> cases[] = {
      {"last\r\n", "last\n"},
      {"last\r\n  ", "last\n"},
      {"", ""},
      {std::string(80, 'x'), std::string(80, 'x') + "\n"},
      {"a\r\nb", "a\nb\n"},
  };
  for (const auto& [written, transcript] : cases) {
    Pipe out;
    dos::TranscriptScreen screen(out.writeFd, CodePage::k437);
    screen.Write(written);
    screen.Finish();
    EXPECT_EQ(out.Take(), transcript) << testing::PrintToString(written);
  }
}

TEST(TranscriptScreenTest, EchoShowsThePersonAtTheKeyboardWhatIsAsked) {
  Pipe out;
  Pipe echo;
  dos::TranscriptScreen screen(out.writeFd, CodePage::k437, echo.writeFd);
  screen.Write("one\r\ntwo\r\nContinue? ");
  EXPECT_EQ(echo.Take(), "");
  screen.BeforeKeyRead();
  EXPECT_EQ(echo.Take(), "one\r\ntwo\r\nContinue? ");
  screen.BeforeKeyRead();  // nothing new: the question is shown again
  EXPECT_EQ(echo.Take(), "\r\x1b[KContinue? ");

  // The answered question is completed at once; later lines wait for the
  // next key read, and only a screenful of them is kept.
  screen.Write("Yes\r\n");
  EXPECT_EQ(echo.Take(), "\r\x1b[KContinue? Yes\r\n");
  std::string expectedEcho;
  for (int i = 1; i <= 30; ++i) {
    const std::string line = "C:\\F" + std::to_string(i) + ".BAK";
    screen.Write(line + "\r\n");
    if (i > 30 - static_cast<int>(dos::TranscriptScreen::kEchoLines)) expectedEcho += line + "\r\n";
  }
  screen.Write("\xC4 Erase? ");
  EXPECT_EQ(echo.Take(), "");
  screen.BeforeKeyRead();
  EXPECT_EQ(echo.Take(), expectedEcho + "─ Erase? ");
  screen.Write("No");
  screen.Finish();
  EXPECT_EQ(echo.Take(), "\r\x1b[K─ Erase? No\r\n");

  // The transcript is the same as without an echo.
  std::string transcript = "one\ntwo\nContinue? Yes\n";
  for (int i = 1; i <= 30; ++i) transcript += "C:\\F" + std::to_string(i) + ".BAK\n";
  EXPECT_EQ(out.Take(), transcript + "─ Erase? No\n");
}

TEST(TerminalScreenTest, TheTerminalIsMadeToFollowTheModel) {
  struct Case {
    const char* name;
    std::string before;
    std::string write;
    std::string sent;
    int column;
  };
  const Case cases[] = {
      {"text as UTF-8", "", "\xC4\xCD ok", "─═ ok", 6},
      {"LF keeps the column", "", "ab\ncd", "ab\n\x1b[3Gcd", 5},
      {"line end", "", "ab\r\ncd", "ab\r\ncd", 3},
      {"bell rings", "", "\aERROR", "\aERROR", 6},
      {"BS moves left", "", "ab\b", "ab\b", 2},
      {"BS stops at column 1", "", "\bx", "x", 2},
      {"control bytes shown", "", "\x1b[2J", "←[2J", 5},
      {"wrap after column 80", std::string(79, 'x'), "yz", "y\r\nz", 2},
      {"exactly 80 columns", "", std::string(80, 'x'), std::string(80, 'x') + "\r\n", 1},
  };
  for (const Case& c : cases) {
    Pipe out;
    dos::TerminalScreen screen(out.writeFd, CodePage::k437);
    screen.Write(c.before);
    out.Take();
    screen.Write(c.write);
    EXPECT_EQ(out.Take(), c.sent) << c.name;
    EXPECT_EQ(screen.Column(), c.column) << c.name;
  }
}

TEST(TerminalScreenTest, DeleteLineAndColumnMovesUseTheTerminalSequences) {
  Pipe out;
  dos::TerminalScreen screen(out.writeFd, CodePage::k437);
  screen.DeleteLine();
  EXPECT_EQ(out.Take(), "\x1b[M");
  screen.Write("Current");
  out.Take();
  screen.DeleteLine();  // the cursor stays in column 8
  EXPECT_EQ(out.Take(), "\x1b[M\x1b[8G");
  EXPECT_EQ(screen.Column(), 8);
  screen.SetColumn(19);
  EXPECT_EQ(out.Take(), "\x1b[19G");
  screen.SetColumn(200);
  EXPECT_EQ(out.Take(), "\x1b[80G");
  screen.TakeTerminalColumn(40);  // only the model follows the terminal
  EXPECT_EQ(out.Take(), "");
  EXPECT_EQ(screen.Column(), 40);
}

// After the end of the input every key read gives "N", which both editions
// take as No and a pause as any key; the run goes on to its normal end, and
// the console tells that its answers came from the end.
TEST_F(ConsoleTest, ByteStreamKeysAndTheEndOfInput) {
  Pipe out;
  Pipe in;
  dos::HostConsole console(std::make_unique<dos::TranscriptScreen>(out.writeFd, CodePage::k437),
                           std::make_unique<dos::ByteStreamKeyboard>(in.readFd));
  in.Put(std::string("y\0;n", 4));
  in.CloseWrite();
  console.Write("Found.\r\nErase? ");
  EXPECT_TRUE(console.KeyPending());
  console.DiscardKeys();  // piped keys were typed ahead on purpose
  EXPECT_EQ(console.ReadKey(), 'y');
  EXPECT_EQ(out.Take(), "Found.\n");
  EXPECT_EQ(console.ReadKey(), 0);
  EXPECT_EQ(console.ReadKey(), ';');
  EXPECT_EQ(console.ReadKey(), 'n');
  EXPECT_FALSE(console.KeyPending());
  // Seeing the end is not reading it: only a read that gives its No counts.
  EXPECT_FALSE(console.InputEnded());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(console.ReadKey(), 'N');
  EXPECT_TRUE(console.InputEnded());
  EXPECT_FALSE(console.KeyPending());
  EXPECT_FALSE(dos::BreakRaised());
  console.Write("No\r\n");
  console.Finish();
  console.Finish();
  EXPECT_EQ(out.Take(), "Erase? No\n");
}

// An input that cannot be read at all (closed) ends as the end of input.
TEST_F(ConsoleTest, AnUnreadableInputAnswersAsItsEnd) {
  Pipe in;
  in.CloseWrite();
  const int closed = in.readFd;
  in.CloseRead();
  dos::ByteStreamKeyboard keyboard(closed);
  EXPECT_FALSE(keyboard.KeyPending());
  EXPECT_EQ(keyboard.ReadKey(), 'N');
  EXPECT_FALSE(dos::BreakRaised());
}

TEST_F(ConsoleTest, ABreakTakesEffectAtTheNextWriteOrKeyRead) {
  Pipe out;
  Pipe in;
  dos::HostConsole console(std::make_unique<dos::TranscriptScreen>(out.writeFd, CodePage::k437),
                           std::make_unique<dos::ByteStreamKeyboard>(in.readFd));
  in.Put("n");
  ::raise(SIGTERM);
  EXPECT_TRUE(dos::BreakRaised());
  EXPECT_THROW(console.Write("lost\r\n"), BreakTaken);
  ::raise(SIGHUP);
  EXPECT_THROW(console.ReadKey(), BreakTaken);
  EXPECT_EQ(console.ReadKey(), 'n');
  EXPECT_EQ(out.Take(), "");
}

TEST_F(ConsoleTest, ABreakInterruptsAWaitingKeyRead) {
  Pipe out;
  Pipe in;  // kept open: the read waits
  dos::HostConsole console(std::make_unique<dos::TranscriptScreen>(out.writeFd, CodePage::k437),
                           std::make_unique<dos::ByteStreamKeyboard>(in.readFd));
  const pthread_t reader = ::pthread_self();
  std::thread presser([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(reader, SIGINT);
  });
  EXPECT_THROW(console.ReadKey(), BreakTaken);
  presser.join();
}

// A reader that has gone is the user's break at the first line written
// after it went (not only when the held lines fill the buffer), on either
// screen; the break handler's own lines are then dropped without another
// break.
TEST_F(ConsoleTest, AnOutputWhoseReaderHasGoneIsABreakAtOnce) {
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal screen" : "transcript screen");
    Pipe out;
    Pipe in;  // kept open: keys could still come
    std::unique_ptr<dos::HostScreen> screen;
    if (terminal) {
      screen = std::make_unique<dos::TerminalScreen>(out.writeFd, CodePage::k437);
    } else {
      screen = std::make_unique<dos::TranscriptScreen>(out.writeFd, CodePage::k437);
    }
    dos::HostConsole console(std::move(screen),
                             std::make_unique<dos::ByteStreamKeyboard>(in.readFd));
    console.Write("Found \"C:\\A.BAK\" (1 bytes).\r\n");
    out.CloseRead();
    EXPECT_THROW(console.Write("Found \"C:\\B.BAK\" (1 bytes).\r\n"), BreakTaken);
    EXPECT_FALSE(dos::BreakRaised());
    console.Write("^C\r\n * User break *\r\n");
    console.DeleteLine();
    console.Finish();
    EXPECT_FALSE(dos::BreakRaised());
  }
}

// An output that cannot be written for any other reason is the user's
// break as well, at the first line written, on either screen: a full
// device, and a descriptor that takes no writes (as a closed one, and as
// the program holds a standard output it was started without).
TEST_F(ConsoleTest, AnOutputThatCannotBeWrittenIsABreakAtOnce) {
  const struct {
    const char* name;
    const char* device;
    int mode;
  } outputs[] = {{"full", "/dev/full", O_WRONLY}, {"closed", "/dev/null", O_RDONLY}};
  for (const bool terminal : {false, true}) {
    for (const auto& output : outputs) {
      SCOPED_TRACE(std::string(terminal ? "terminal screen, " : "transcript screen, ") +
                   output.name);
      const int fd = ::open(output.device, output.mode | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      Pipe in;
      std::unique_ptr<dos::HostScreen> screen;
      if (terminal) {
        screen = std::make_unique<dos::TerminalScreen>(fd, CodePage::k437);
      } else {
        screen = std::make_unique<dos::TranscriptScreen>(fd, CodePage::k437);
      }
      dos::HostConsole console(std::move(screen),
                               std::make_unique<dos::ByteStreamKeyboard>(in.readFd));
      // The banner: the first line goes out at once, before any change.
      EXPECT_THROW(console.Write("VELMOR 1.00\r\n"), BreakTaken);
      console.Write("^C\r\n * User break *\r\n");
      console.Finish();
      EXPECT_FALSE(dos::BreakRaised());
      ::close(fd);
    }
  }
}

// Before each change (a batch of removals) the lines held back go out, so
// that an output that no longer takes them stops the run before the change.
TEST_F(ConsoleTest, BeforeAChangeTheHeldLinesGoOutOrTheRunBreaks) {
  Pipe out;
  Pipe in;
  dos::HostConsole console(std::make_unique<dos::TranscriptScreen>(out.writeFd, CodePage::k437),
                           std::make_unique<dos::ByteStreamKeyboard>(in.readFd));
  console.Write("VELMOR 1.00\r\n");
  console.Write("File \"C:\\A.$$$\" removed.\r\n");
  EXPECT_EQ(out.Take(), "VELMOR 1.00\n");
  console.BeforeChange();
  EXPECT_EQ(out.Take(), "File \"C:\\A.$$$\" removed.\n");
  console.Write("File \"C:\\B.$$$\" removed.\r\n");
  out.CloseRead();
  EXPECT_THROW(console.BeforeChange(), BreakTaken);
}

// The questions shown on standard error for the person at the keyboard:
// one that cannot be shown there is the user's break at the key read, and
// the transcript still takes the break's lines.
TEST_F(ConsoleTest, AQuestionThatCannotBeShownIsABreak) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  Pipe out;
  Pipe in;
  in.Put("y");
  dos::HostConsole console(
      std::make_unique<dos::TranscriptScreen>(out.writeFd, CodePage::k437, full),
      std::make_unique<dos::ByteStreamKeyboard>(in.readFd));
  console.Write("Found \"C:\\A.BAK\".\r\nErase? ");
  EXPECT_THROW(console.ReadKey(), BreakTaken);
  console.Write("^C\r\n");
  console.Finish();
  EXPECT_EQ(out.Take(), "Found \"C:\\A.BAK\".\nErase? ^C\n");
  ::close(full);
}

// Standard input and output that the program was started without: they
// stay as if closed (a read or a write fails as there), and a file opened
// afterwards never takes their numbers, so no file receives the screen.
void StartWithoutInputAndOutput() {
  ::close(STDIN_FILENO);
  ::close(STDOUT_FILENO);
  std::string error;
  if (!dos::OccupyClosedStandardDescriptors(error)) ::_exit(2);
  const int file = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
  char byte = 0;
  const bool writeFails = ::write(STDOUT_FILENO, "x", 1) < 0 && errno == EBADF;
  const bool readFails = ::read(STDIN_FILENO, &byte, 1) < 0 && errno == EBADF;
  ::_exit(file > STDERR_FILENO && writeFails && readFails ? 0 : 1);
}

TEST(StandardDescriptorsDeathTest, OnesClosedAtStartStayClosedAndKeepTheirNumbers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartWithoutInputAndOutput(), ::testing::ExitedWithCode(0), "");
}

// The first lines written (the banner) go out at once, so that an output
// that cannot be written is found before anything else; later ones are
// held back and go out in blocks.
TEST(TranscriptScreenTest, TheFirstLinesGoOutAtOnceLaterOnesInBlocks) {
  Pipe out;
  dos::TranscriptScreen screen(out.writeFd, CodePage::k437);
  screen.Write("VELMOR 1.00\r\n");
  EXPECT_EQ(out.Take(), "VELMOR 1.00\n");
  screen.Write("Will be scan on C:\r\n");
  EXPECT_EQ(out.Take(), "");
  screen.BeforeKeyRead();
  EXPECT_EQ(out.Take(), "Will be scan on C:\n");
}

// The transcript holds final lines back and writes them in blocks: what it
// writes must still be every line once, in order, whichever way it goes out.
TEST(TranscriptScreenTest, HeldLinesGoOutWholeAndInOrder) {
  std::string expected;
  std::string written;
  for (int i = 0; i < 3000; ++i) {  // far more than one buffer
    const std::string line = "line " + std::to_string(i) + std::string(i % 70, '.');
    written += line + "\r\n";
    expected += line + "\n";
  }
  const int file = ::memfd_create("transcript", MFD_CLOEXEC);
  ASSERT_GE(file, 0);
  {
    dos::TranscriptScreen screen(file, CodePage::k437);
    for (size_t at = 0; at < written.size(); at += 333) screen.Write(written.substr(at, 333));
    screen.Write("Erase? ");
    screen.Finish();
  }
  std::string got(expected.size() + 100, '\0');
  got.resize(static_cast<size_t>(::pread(file, got.data(), got.size(), 0)));
  ::close(file);
  EXPECT_EQ(got, expected + "Erase?\n");
}

TEST_F(ConsoleTest, WhatIsFinalIsWrittenBeforeAChildProgramRuns) {
  Pipe out;
  Pipe in;
  dos::HostConsole console(std::make_unique<dos::TranscriptScreen>(out.writeFd, CodePage::k437),
                           std::make_unique<dos::ByteStreamKeyboard>(in.readFd));
  console.Write("Found file \"C:\\X.BAK\".\r\nRunning");
  console.Flush();  // a status line: nothing need go out yet
  console.Suspend();
  EXPECT_EQ(out.Take(), "Found file \"C:\\X.BAK\".\n");
  console.Resume();
}

// A pseudo-terminal: the program's side (the keyboard's fd) and the side of
// the person at the terminal.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    const char* name = ::ptsname(master);
    if (name) program = ::open(name, O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (program >= 0) ::close(program);
    CloseMaster();
  }
  bool Ok() const { return master >= 0 && program >= 0; }
  void Type(std::string_view bytes) {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Waits until the program's side has input to read.
  bool WaitForInput() {
    pollfd ready{program, POLLIN, 0};
    return ::poll(&ready, 1, 2000) == 1;
  }
  // What the program wrote to the terminal, within a time limit.
  std::string ReadScreen(size_t atLeast, int timeoutMs = 2000) {
    std::string got;
    while (got.size() < atLeast) {
      pollfd ready{master, POLLIN, 0};
      if (::poll(&ready, 1, timeoutMs) != 1) break;
      char bytes[256];
      const ssize_t count = ::read(master, bytes, sizeof bytes);
      if (count <= 0) break;
      got.append(bytes, count);
    }
    return got;
  }
  void CloseMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  struct termios Mode() const {
    struct termios mode{};
    ::tcgetattr(program, &mode);
    return mode;
  }
  int master = -1;
  int program = -1;
};

class TerminalKeyboardTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    if (!pty.Ok()) GTEST_SKIP() << "no pseudo-terminal here";
    original = pty.Mode();
  }
  PseudoTerminal pty;
  struct termios original{};
};

bool InKeyMode(const struct termios& mode) {
  return (mode.c_lflag & (ECHO | ICANON)) == 0 && (mode.c_lflag & ISIG) != 0 &&
         (mode.c_iflag & ICRNL) == 0 && mode.c_cc[VMIN] == 1;
}

bool SameMode(const struct termios& a, const struct termios& b) {
  return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VQUIT] == b.c_cc[VQUIT];
}

TEST_F(TerminalKeyboardTest, KeysArriveAsDosKeyBytesWithoutEcho) {
  dos::TerminalKeyboard keyboard(pty.program, CodePage::k866);
  EXPECT_TRUE(InKeyMode(pty.Mode()));
  EXPECT_FALSE(keyboard.KeyPending());
  pty.Type("\x1bOPд\r\x1b[6~");
  ASSERT_TRUE(pty.WaitForInput());
  EXPECT_TRUE(keyboard.KeyPending());
  const uint8_t expected[] = {0, 0x3B, 0xA4, 0x0D, 0, 0x51};
  for (uint8_t key : expected) EXPECT_EQ(keyboard.ReadKey(), key);
  EXPECT_EQ(pty.ReadScreen(1, 100), "");  // nothing was echoed

  pty.Type("\x1b");  // a lone Esc is a key once no more comes
  EXPECT_EQ(keyboard.ReadKey(), 0x1B);
  keyboard.Finish();
}

TEST_F(TerminalKeyboardTest, DiscardDropsWhatTheTerminalHolds) {
  dos::TerminalKeyboard keyboard(pty.program, CodePage::k437);
  pty.Type("yyy\x1b[");
  ASSERT_TRUE(pty.WaitForInput());
  EXPECT_TRUE(keyboard.KeyPending());  // read into the decoder already
  pty.Type("n");
  ASSERT_TRUE(pty.WaitForInput());
  keyboard.DiscardKeys();
  pty.Type("z");
  EXPECT_EQ(keyboard.ReadKey(), 'z');
  keyboard.Finish();
}

TEST_F(TerminalKeyboardTest, TheModeIsHandedBackAndRestored) {
  dos::TerminalKeyboard keyboard(pty.program, CodePage::k437);
  ASSERT_TRUE(InKeyMode(pty.Mode()));
  keyboard.Suspend();
  EXPECT_TRUE(SameMode(pty.Mode(), original));
  keyboard.Resume();
  EXPECT_TRUE(InKeyMode(pty.Mode()));
  dos::RestoreTerminalFromSignal();
  EXPECT_TRUE(SameMode(pty.Mode(), original));
  keyboard.Resume();
  keyboard.Finish();
  EXPECT_TRUE(SameMode(pty.Mode(), original));
  keyboard.Finish();
  EXPECT_TRUE(SameMode(pty.Mode(), original));
}

TEST_F(TerminalKeyboardTest, AHungUpTerminalEndsTheRunAsABreak) {
  dos::TerminalKeyboard keyboard(pty.program, CodePage::k437);
  pty.CloseMaster();
  EXPECT_THROW(keyboard.ReadKey(), BreakTaken);
  keyboard.Finish();
}

TEST_F(TerminalKeyboardTest, TheStartColumnIsAskedFromTheTerminal) {
  auto keyboard = std::make_unique<dos::TerminalKeyboard>(pty.program, CodePage::k437);
  dos::TerminalKeyboard* keys = keyboard.get();
  dos::HostConsole console(std::make_unique<dos::TerminalScreen>(pty.program, CodePage::k437),
                           std::move(keyboard));
  std::string asked;
  std::thread terminal([&] {
    asked = pty.ReadScreen(4);
    pty.Type("k\x1b[5;33R");
  });
  console.FollowTerminalColumn();
  terminal.join();
  EXPECT_EQ(asked, "\x1b[6n");
  EXPECT_EQ(console.CursorColumn(), 33);
  EXPECT_EQ(console.ReadKey(), 'k');  // typed while the answer came

  // No answer in time: the column stays.
  EXPECT_EQ(keys->AskCursorColumn(pty.program), 0);
  console.Finish();
  EXPECT_TRUE(SameMode(pty.Mode(), original));
}

}  // namespace
