// A failure on a reader's thread, as a whole run over the Linux Dos with
// readers meets it: the reader catches it and the walk's thread raises it
// where it takes the result, so that the exit handler runs once, on the
// walk's thread, with everything removed before it shown, and nothing is
// removed after it.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host_tree.h"
#include "platform/linux/drive_map.h"
#include "platform/linux/linux_dos.h"
#include "run/run_failures.h"
#include "run/run_sequence.h"
#include "support/test_platform.h"

namespace {

using host_test::HostTree;

// The Linux Dos as a run in a test needs it: every call goes to the host,
// but the end of the program comes back to the test (ProgramTerminated)
// and the image checked is one whose stamp matches.
class TestEndedHost : public dos::Dos {
 public:
  TestEndedHost(dos::LinuxDos& host, std::string image)
      : host_(host), image_(std::move(image)) {}
  int DriveMap(char letter) override { return host_.DriveMap(letter); }
  char CurrentDrive() override { return host_.CurrentDrive(); }
  std::string GetCurrentDirectory(char drive) override {
    return host_.GetCurrentDirectory(drive);
  }
  int ChangeDirectory(const std::string& path) override { return host_.ChangeDirectory(path); }
  int FindFirst(const std::string& pattern, uint8_t mask,
                std::unique_ptr<dos::DirSearch>& search, dos::DirEntry& entry) override {
    return host_.FindFirst(pattern, mask, search, entry);
  }
  int GetAttributes(const std::string& path, uint8_t& attr) override {
    return host_.GetAttributes(path, attr);
  }
  int SetAttributes(const std::string& path, uint8_t attr) override {
    return host_.SetAttributes(path, attr);
  }
  int CreateFile(const std::string& path) override { return host_.CreateFile(path); }
  int DeleteFileWiped(const std::string& path) override { return host_.DeleteFileWiped(path); }
  std::unique_ptr<dos::HeldDeletion> HoldDeletion(const std::string& path) override {
    return host_.HoldDeletion(path);
  }
  void DeleteHeld(std::vector<std::unique_ptr<dos::HeldDeletion>>& held,
                  std::vector<int>& codes) override {
    host_.DeleteHeld(held, codes);
  }
  int RemoveDirectory(const std::string& path) override { return host_.RemoveDirectory(path); }
  std::string HostPathToShow(const std::string& path) override {
    return host_.HostPathToShow(path);
  }
  int OpenTextRead(const std::string& path, std::unique_ptr<dos::TextReader>& r) override {
    return host_.OpenTextRead(path, r);
  }
  int OpenTextAppend(const std::string& path, std::unique_ptr<dos::TextWriter>& w) override {
    return host_.OpenTextAppend(path, w);
  }
  int OpenTextReplace(const std::string& path, std::unique_ptr<dos::TextWriter>& w) override {
    return host_.OpenTextReplace(path, w);
  }
  std::string GetEnv(const std::string& name) override { return host_.GetEnv(name); }
  std::string CommandTail() override { return host_.CommandTail(); }
  std::string ExecutablePath() override { return host_.ExecutablePath(); }
  int ReadExecutableImage(std::string& image) override {
    image = image_;
    return dos::kOk;
  }
  int Exec(const std::string& program, const std::string& tail) override {
    return host_.Exec(program, tail);
  }
  [[noreturn]] void Terminate(int exitCode) override {
    endedOn.push_back(std::this_thread::get_id());
    throw dos::ProgramTerminated{exitCode};
  }

  std::vector<std::thread::id> endedOn;  // the thread of each Terminate

 private:
  dos::LinuxDos& host_;
  std::string image_;
};

class ReaderFailureTest : public PlatformTest {
 protected:
  void TearDown() override {
    PlatformTest::TearDown();
    ended_.reset();
    layer_.reset();
    EXPECT_EQ(::chdir(savedCwd_.c_str()), 0);
  }

  // A run with the word over C: on tree's c with four threads; the readers'
  // hook throws bad_alloc at their first task once failAt tasks have run.
  // The exit code.
  int RunWithFailingReaders(const std::string& word, int failAt) {
    char cwd[PATH_MAX];
    EXPECT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    savedCwd_ = cwd;
    tree.WriteFile("c/VELMOR.CFG", "Parms: /C /K- /R-\r\n");
    tree.MakeDir("home");
    EXPECT_EQ(::chdir(tree.Path("c").c_str()), 0);
    dos::LinuxDos::Options options;
    std::string error;
    EXPECT_TRUE(dos::ParseDriveMap("C=" + tree.Path("c"), options.drives, error)) << error;
    options.home = tree.Path("home");
    options.threads = 4;
    options.startReadersAtOnce = true;  // readers even for a small tree
    options.args = {word};
    auto tasks = std::make_shared<std::atomic<int>>(0);
    options.hooks.onReaderTask = [tasks, failAt] {
      if (tasks->fetch_add(1) >= failAt) throw std::bad_alloc();
    };
    // The walk waits, before it opens a subdirectory, until a reader has
    // met its failure: on a loaded machine the walk could otherwise list
    // the whole small tree before any reader starts.
    options.hooks.beforeOpenListed = [tasks, failAt](const std::string&) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (tasks->load() <= failAt && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    EXPECT_TRUE(dos::LinuxDos::Create(options, layer_, error)) << error;
    ended_ = std::make_unique<TestEndedHost>(*layer_, IntactImage());
    NewRun(*ended_, console);
    console.AddKeys("nnnn");
    const int code = RunToEnd([this] {
      try {
        RunProgram(run());
      } catch (...) {
        EndWithException(std::current_exception());
      }
    });
    // Ended once, on this thread, with nothing of its readers left to run.
    EXPECT_EQ(ended_->endedOn, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_GT(tasks->load(), failAt) << "no reader took a task";
    return code;
  }

  // The exit handler's output of a heap exhausted, and nothing after it.
  void ExpectEndedByTheFailure() {
    const std::string& shown = console.Transcript();
    const std::string last = "\n\nERROR: Heap overflow error.\n";
    EXPECT_TRUE(shown.size() > last.size() &&
                shown.compare(shown.size() - last.size(), last.size(), last) == 0)
        << shown;
  }

  // Each file of names is gone exactly when the transcript shows it removed.
  void ExpectShownAsRemovedExactlyWhenGone(const std::vector<std::string>& files) {
    const std::string& shown = console.Transcript();
    size_t gone = 0;
    for (const std::string& file : files) {
      const bool removed = !tree.Exists("c/" + file);
      gone += removed;
      std::string dos = file;
      for (char& c : dos) c = c == '/' ? '\\' : c;
      EXPECT_EQ(shown.find("\"C:\\" + dos + "\" (1 bytes) removed.") != std::string::npos,
                removed)
          << file;
    }
    EXPECT_LT(gone, files.size()) << "removals went on after the failure";
  }

  HostTree tree;

 private:
  std::string savedCwd_;
  std::unique_ptr<dos::LinuxDos> layer_;
  std::unique_ptr<TestEndedHost> ended_;
};

TEST_F(ReaderFailureTest, AFailureInTheSharedRemovalsEndsTheRunOnTheWalksThread) {
  tree.MakeDir("c");
  std::vector<std::string> files;
  for (int i = 0; i < 300; ++i) {
    files.push_back("F" + std::to_string(1000 + i) + ".$$$");
    tree.WriteFile("c/" + files.back(), "x");
  }
  EXPECT_EQ(RunWithFailingReaders("/N", 2), kFailureHeapOverflow);
  ExpectEndedByTheFailure();
  ExpectShownAsRemovedExactlyWhenGone(files);
}

// A listing (no removal shared out): the failure is a read's, raised where
// the walk takes that directory.
TEST_F(ReaderFailureTest, AFailedReadAheadEndsTheRunWhereTheWalkTakesIt) {
  std::vector<std::string> files;
  for (int d = 0; d < 8; ++d) {
    tree.MakeDir("c/D" + std::to_string(d));
    for (int i = 0; i < 3; ++i) {
      files.push_back("D" + std::to_string(d) + "/F" + std::to_string(i) + ".$$$");
      tree.WriteFile("c/" + files.back(), "x");
    }
  }
  for (int i = 0; i < 3; ++i) {
    files.push_back("Z" + std::to_string(i) + ".$$$");
    tree.WriteFile("c/" + files.back(), "x");
  }
  EXPECT_EQ(RunWithFailingReaders("/S", 0), kFailureHeapOverflow);
  ExpectEndedByTheFailure();
  ExpectShownAsRemovedExactlyWhenGone(files);
}

}  // namespace
