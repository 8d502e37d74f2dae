// Tests of the work trees of a walk whose first index is read on another
// thread: the scopes taken while it is read give the index's answers once
// it has been, the tree is read once, and a read that fails half way keeps
// every file.
#include "platform/tracked_files.h"

#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/git_index_bytes.h"

namespace {

namespace fs = std::filesystem;
using dos::TrackedScope;
using dos::WorkTrees;

// A work tree at /wt whose .git/index is held in memory; Open waits until
// the test lets it go on, and fails when told to.
class IndexFiles : public dos::StdFileSource {
 public:
  explicit IndexFiles(std::string index) : index_(std::move(index)) {}

  dos::FileRead Open(const fs::path& path, std::unique_ptr<dos::ByteStream>& stream) override {
    go_.wait();
    ++opened;
    if (path != fs::path("/wt/.git/index")) return dos::FileRead::kMissing;
    if (fail) throw std::bad_alloc();
    stream = std::make_unique<dos::MemoryStream>(index_);
    return dos::FileRead::kRead;
  }
  dos::FileKind KindOf(const fs::path& path, bool) override {
    return path == fs::path("/wt/.git") ? dos::FileKind::kDirectory : dos::FileKind::kMissing;
  }
  bool StampOf(const fs::path& path, dos::FileStamp& stamp) override {
    stamp = dos::FileStamp{};
    return path == fs::path("/wt/.git/index");
  }
  void LetGo() { release_.set_value(); }

  std::atomic<int> opened{0};
  bool fail = false;  // set before the read is let go

 private:
  std::string index_;
  std::promise<void> release_;
  std::shared_future<void> go_ = release_.get_future().share();
};

// Each piece of work on a thread of its own, as the Linux layer runs it.
class ThreadAside : public dos::LoadsAside {
 public:
  std::unique_ptr<Job> Start(std::function<void()> work) override {
    auto job = std::make_unique<ThreadJob>();
    job->thread = std::thread([&failure = job->failure, work = std::move(work)] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
    });
    return job;
  }

 private:
  struct ThreadJob : Job {
    std::thread thread;
    std::exception_ptr failure;
    ~ThreadJob() override {
      if (thread.joinable()) thread.join();
    }
    void Finish() override {
      thread.join();
      if (failure) std::rethrow_exception(failure);
    }
  };
};

std::string Index() {
  return index_test::IndexBytes(index_test::IndexSpec(
      2, {{"README.md"}, {"src/main.c"}, {"src/sub/deep.bak"}}));
}

TEST(WorkTreesReadAside, ScopesTakenDuringTheReadGiveTheIndexsAnswers) {
  IndexFiles files(Index());
  ThreadAside aside;
  WorkTrees trees(files, false, &aside);
  // None of these waits for the read, which has not even begun.
  TrackedScope top = trees.Top("/wt", 1, 2, true);
  TrackedScope src = WorkTrees::Below(top, "src");
  TrackedScope sub = WorkTrees::Inside(top, "src/sub");
  WorkTrees::WillAsk(src, "main.c");
  EXPECT_EQ(files.opened, 0);
  files.LetGo();

  EXPECT_TRUE(WorkTrees::Tracks(top, "README.md"));
  EXPECT_FALSE(WorkTrees::Tracks(top, "scratch.bak"));
  EXPECT_TRUE(WorkTrees::Tracks(src, "main.c"));
  EXPECT_FALSE(WorkTrees::Tracks(src, "main.o"));
  EXPECT_TRUE(WorkTrees::Tracks(sub, "deep.bak"));
  TrackedScope deeper = WorkTrees::Below(src, "sub");
  EXPECT_TRUE(WorkTrees::Tracks(deeper, "deep.bak"));
  EXPECT_FALSE(WorkTrees::Tracks(deeper, "main.c"));
  // Met again, the tree is not read again.
  TrackedScope again = trees.Top("/wt", 1, 2, true);
  EXPECT_TRUE(WorkTrees::Tracks(again, "README.md"));
  EXPECT_EQ(files.opened, 1);
}

TEST(WorkTreesReadAside, AReadThatFailsIsRaisedAndKeepsEveryFile) {
  IndexFiles files(Index());
  files.fail = true;
  ThreadAside aside;
  WorkTrees trees(files, false, &aside);
  TrackedScope top = trees.Top("/wt", 1, 2, true);
  TrackedScope src = WorkTrees::Below(top, "src");
  files.LetGo();
  EXPECT_THROW(WorkTrees::Tracks(src, "main.o"), std::bad_alloc);
  EXPECT_TRUE(WorkTrees::Tracks(src, "main.o"));
  EXPECT_TRUE(WorkTrees::Tracks(top, "scratch.bak"));
}

TEST(WorkTreesReadAside, WorkTreesLetGoDuringTheReadWaitForIt) {
  IndexFiles files(Index());
  ThreadAside aside;
  TrackedScope top;
  {
    WorkTrees trees(files, false, &aside);
    top = trees.Top("/wt", 1, 2, true);
    files.LetGo();
  }
  // The read, which uses the work trees' files, ended with them; the
  // scope that outlives them has the index's answers.
  EXPECT_EQ(files.opened, 1);
  EXPECT_TRUE(WorkTrees::Tracks(top, "README.md"));
  EXPECT_FALSE(WorkTrees::Tracks(top, "scratch.bak"));
}

}  // namespace
