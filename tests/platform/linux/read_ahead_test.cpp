// The readers ahead of the walk: what they give is what a read of the
// directory gives, they never read through a link nor into a
// version-control directory, and they stay within their window.
#include "platform/linux/read_ahead.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/linux/dir_read.h"
#include "platform/linux/read_ahead_window.h"
#include "platform/host_tree.h"
#include "platform/thread_annotations.h"

namespace {

using dos::ReadAhead;
using dos::WalkOrder;
using host_test::HostTree;

// A root with ten subdirectories d0..d9 (mixed-case files in each), a link
// to a directory outside and a .git directory, open and read.
class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 10; ++i) {
      const std::string dir = "c/d" + std::to_string(i);
      tree_.WriteFile(dir + "/Notes.TXT", "n");
      tree_.WriteFile(dir + "/old.bak", std::string(static_cast<size_t>(i), 'x'));
      tree_.WriteFile(dir + "/a long name.tmp", "");
      tree_.MakeDir(dir + "/sub");
    }
    tree_.WriteFile("outside/SECRET.TXT", "s");
    tree_.Symlink(tree_.Path("outside"), "c/link");
    tree_.MakeDir("c/.git/refs");
    fd_ = ::open(tree_.Path("c").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
    ASSERT_EQ(::fstat(fd_, &st_), 0);
    ASSERT_EQ(dos::ReadDirView(fd_, st_, dos::CodePage::k437, *mounts_, view_, true),
              dos::kOk);
  }
  void TearDown() override { ::close(fd_); }

  std::unique_ptr<ReadAhead> Start(size_t dirs) {
    ReadAhead::Limits limits;
    limits.dirs = dirs;
    auto pool = std::make_unique<ReadAhead>(3, dos::CodePage::k437, mounts_,
                                            nullptr, limits);
    pool->Listed(Shared(fd_), static_cast<uint64_t>(st_.st_dev), Root(),
                 view_.get());
    // Time for the readers to fill their window (slow under the sanitizers).
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return pool;
  }
  WalkOrder Root() const { return {'C'}; }
  // A handle of its own on what fd is open on, for the readers.
  static std::shared_ptr<dos::DirHandle> Shared(int fd) {
    return std::make_shared<dos::DirHandle>(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  }
  WalkOrder Child(const std::string& host) const {
    const size_t index = view_->FindHost(host);
    EXPECT_NE(index, dos::DirView::kNone) << host;
    return {'C', static_cast<uint32_t>(index)};
  }

  HostTree tree_;
  std::shared_ptr<dos::MountTable> mounts_ =
      std::make_shared<dos::MountTable>("/proc/self/mountinfo");
  int fd_ = -1;
  struct stat st_ {};
  std::shared_ptr<dos::DirView> view_;
};

TEST_F(ReadAheadTest, GivesWhatAReadOfTheDirectoryGives) {
  auto pool = Start(64);
  for (int i = 0; i < 10; ++i) {
    const std::string host = "d" + std::to_string(i);
    SCOPED_TRACE(host);
    ReadAhead::Taken taken = pool->Take(Child(host));
    const std::shared_ptr<dos::DirView> ahead = taken.view;
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(taken.keyEpoch, 0u);
    // The handle it was read through is that directory's.
    ASSERT_NE(taken.handle, nullptr);
    const int fd = ::openat(fd_, host.c_str(), O_RDONLY | O_DIRECTORY);
    struct stat st, handleSt;
    ASSERT_EQ(::fstat(fd, &st), 0);
    ASSERT_EQ(::fstat(taken.handle->fd, &handleSt), 0);
    EXPECT_EQ(handleSt.st_ino, st.st_ino);
    std::shared_ptr<dos::DirView> read;
    ASSERT_EQ(dos::ReadDirView(fd, st, dos::CodePage::k437, *mounts_, read, true),
              dos::kOk);
    ::close(fd);
    EXPECT_TRUE(ahead->Matches(st));
    ASSERT_EQ(ahead->Size(), read->Size());
    for (size_t e = 0; e < read->Size(); ++e) {
      EXPECT_EQ(ahead->At(e).hostName, read->At(e).hostName);
      EXPECT_EQ(ahead->At(e).dosName, read->At(e).dosName);
      EXPECT_EQ(ahead->At(e).attr, read->At(e).attr);
      EXPECT_EQ(ahead->At(e).time, read->At(e).time);
      EXPECT_EQ(ahead->At(e).size, read->At(e).size);
      EXPECT_TRUE(ahead->At(e).shown == read->At(e).shown);
    }
    // Taken once: the next look finds nothing.
    EXPECT_EQ(pool->Take(Child(host)).view, nullptr);
  }
  // Their subdirectories were read ahead in turn.
  WalkOrder sub = Child("d3");
  sub.push_back(0);
  EXPECT_NE(pool->Take(sub).view, nullptr);
}

TEST_F(ReadAheadTest, NeverReadsThroughALinkNorIntoAVersionControlDirectory) {
  auto pool = Start(64);
  EXPECT_EQ(pool->Take(Child("link")).view, nullptr);
  EXPECT_EQ(pool->Take(Child(".git")).view, nullptr);
  EXPECT_NE(pool->Take(Child("d0")).view, nullptr);
}

// The threads of this process and the signals each holds off.
std::set<std::string> Threads() {
  std::set<std::string> tids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    tids.insert(task.path().filename().string());
  }
  return tids;
}

unsigned long long HeldSignals(const std::string& tid) {
  std::ifstream status("/proc/self/task/" + tid + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

bool Holds(unsigned long long mask, int signal) { return (mask >> (signal - 1)) & 1; }

// A break sent to the process must reach the walk's thread: were a reader
// to take it, the key wait would sleep on and the break be lost there.
TEST_F(ReadAheadTest, ReadersTakeNoSignalAndTheWalksThreadKeepsItsOwn) {
  const std::set<std::string> before = Threads();
  auto pool = Start(64);
  // Every new thread (a sanitizer may start one of its own, which holds
  // off everything) holds off the breaks; the readers still take a fault.
  int takingFaults = 0;
  for (const std::string& tid : Threads()) {
    if (before.count(tid)) continue;
    const unsigned long long held = HeldSignals(tid);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGPIPE}) {
      EXPECT_TRUE(Holds(held, signal)) << tid << " " << signal;
    }
    if (!Holds(held, SIGSEGV)) ++takingFaults;
  }
  EXPECT_EQ(takingFaults, 3);
  sigset_t mine;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, nullptr, &mine), 0);
  EXPECT_FALSE(sigismember(&mine, SIGINT));
}

TEST_F(ReadAheadTest, StaysWithinItsWindowAndDropsWhatTheWalkHasPassed) {
  auto pool = Start(2);
  // The window holds two of the first in walk order (d0, and d1 or d0's
  // subdirectory, which comes before d1); the last was never read.
  EXPECT_EQ(pool->Take(Child("d9")).view, nullptr);
  EXPECT_NE(pool->Take(Child("d0")).view, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The walk lists d5: what comes before it is no longer wanted.
  const int d5 = ::openat(fd_, "d5", O_RDONLY | O_DIRECTORY);
  pool->Listed(Shared(d5), static_cast<uint64_t>(st_.st_dev), Child("d5"), nullptr);
  ::close(d5);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(pool->Take(Child("d2")).view, nullptr);
  EXPECT_NE(pool->Take(Child("d6")).view, nullptr);
  pool->Stop();
  EXPECT_EQ(pool->Take(Child("d7")).view, nullptr);
}

// Work the walk shares out is run once for each index, by the walk and the
// workers beside it, and all of it has run when Share returns; once the pool
// has stopped, the walk runs it alone.
TEST_F(ReadAheadTest, SharedWorkRunsEachIndexOnceAndIsDoneOnReturn) {
  auto pool = Start(4);
  const std::thread::id walk = std::this_thread::get_id();
  // Share of count tasks of a millisecond: how often each ran, and where.
  const auto share = [&pool](size_t count, std::set<std::thread::id>& threads) {
    std::vector<int> runs(count, 0);
    std::mutex mutex;
    pool->Share(count, [&](size_t i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::lock_guard<std::mutex> lock(mutex);
      ++runs[i];
      threads.insert(std::this_thread::get_id());
    });
    return runs;
  };
  for (const size_t count : {0, 1, 60, 60}) {
    std::set<std::thread::id> threads;
    EXPECT_EQ(share(count, threads), std::vector<int>(count, 1)) << count;
    if (count == 1) {
      EXPECT_EQ(threads, std::set<std::thread::id>{walk});
    } else if (count == 60) {
      EXPECT_GT(threads.size(), 1u) << "no worker took part";
    }
  }
  pool->Stop();
  std::set<std::thread::id> threads;
  EXPECT_EQ(share(60, threads), std::vector<int>(60, 1));
  EXPECT_EQ(threads, std::set<std::thread::id>{walk});
}

// A worker woken for shared work that the others have all taken by the time
// it looks again has nothing to read either: it goes back to sleep (it once
// took a read from the empty queue and hung the pool).
TEST_F(ReadAheadTest, SharedWorkGoneBeforeAWorkerLooksLeavesItAsleep) {
  auto pool = Start(8);
  std::atomic<size_t> runs{0};
  for (int round = 0; round < 20000; ++round) {
    pool->Share(2, [&runs](size_t) { runs.fetch_add(1); });
  }
  EXPECT_EQ(runs.load(), 40000u);
}

// The bound of the window in bytes: a read under way counts as big as the
// big views of late, even when small directories were read since (a tree of
// projects, each beside a few nested caches of one file). Counted as an
// average of the views, a dozen big reads started at once.
// One read taken and ended with a view of viewBytes.
void ReadOneOf(ReadAhead::State& s, size_t viewBytes) REQUIRES(s.mutex) {
  ++s.held;
  ++s.reading;
  s.ReadEnded(viewBytes);
}

TEST(ReadAheadWindowTest, ReadsUnderWayCountAsTheBigViewsOfLate) {
  ReadAhead::Limits limits;
  limits.dirs = 64;
  limits.bytes = 1000;
  ReadAhead::State s(dos::CodePage::k437,
                     std::make_shared<dos::MountTable>("/proc/self/mountinfo"),
                     nullptr, limits, 3, {});
  dos::ahead::WindowLocked lock(s.mutex);
  ReadOneOf(s, 400);
  for (int i = 0; i < 4; ++i) ReadOneOf(s, 10);
  s.held = s.reading = 2;
  EXPECT_TRUE(s.HasRoom());
  s.held = s.reading = 3;
  EXPECT_FALSE(s.HasRoom());
  // After many small directories the estimate comes down again.
  for (int i = 0; i < 200; ++i) ReadOneOf(s, 10);
  EXPECT_TRUE(s.HasRoom());
}

}  // namespace
