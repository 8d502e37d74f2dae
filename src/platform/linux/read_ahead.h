// Reading directories ahead of the walk: a few worker threads open, read
// and stat the directories that a depth-first walk will list next and make
// their DOS views, so that the walk finds them ready. Of their own accord
// they only read: each directory is opened below its parent's handle
// without following a link, a version-control directory or a mount point
// is left to the walk, and the walk takes a view only after checking that
// it is still the directory's (its own fstat) and was read after the last
// key read. Anything else they do is work the walk shares out (Share): the
// removals it has found and handed over, each checked again as it is made.
//
// A failure on a worker is the walk's to raise, where it takes the result
// (Take, Share): the program ends on the walk's thread, once. The workers
// are detached; what they may still touch while the program exits is
// theirs or never destroyed: the pool's state and the mount table, which
// they own with the walk; the directories and views they made; their own
// thread's buffers; the packer's tables of times (dos_time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/code_page.h"
#include "platform/key_epoch.h"
#include "platform/linux/dir_handle.h"
#include "platform/linux/dir_view.h"
#include "platform/linux/mount_table.h"

namespace dos {

// Where a directory comes in a depth-first walk: the drive letter, then the
// index in its parent's view of each directory on its path. Walk order is
// the order of these keys.
using WalkOrder = std::vector<uint32_t>;

class ReadAhead {
 public:
  // How much may be read and not yet taken: directories (being read or
  // ready) and the bytes of their views; and the workers the pool may grow
  // to once a read has had to wait for the disk (no more than it was made
  // with when this is not more).
  struct Limits {
    size_t dirs = 64;
    size_t bytes = 1u << 20;
    size_t diskWorkers = 0;
  };
  // What was read ahead for one directory: its view, the key epoch that
  // its read began in, and the handle it was read through (opened below
  // its parent's handle without following a link).
  struct Taken {
    std::shared_ptr<DirView> view;
    uint64_t keyEpoch = 0;
    std::shared_ptr<DirHandle> handle;
  };

  // The limits that a pool of this many workers is made with: room for
  // each reader to be several directories ahead.
  static Limits LimitsFor(unsigned workers);

  // A pool of at most this many workers (detached: nothing ever waits for
  // them), started at once or, with growWithTree, as the walk finds work
  // enough for them (Listed, Share): a small tree is walked by the walk's
  // thread alone. keyReads must outlive every use of the pool; it may be
  // null. onTask, a test's hook, runs on a worker before each read and each
  // piece of shared work.
  ReadAhead(unsigned workers, CodePage cp, std::shared_ptr<MountTable> mounts,
            const KeyEpoch* keyReads, Limits limits,
            std::function<void()> onTask = {}, bool growWithTree = false);
  // Stops the workers; waits for none of them.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The calls below are the walk's: made from one thread at a time.

  // No read is started after this; one under way is thrown away.
  void Stop();
  // Everything read ahead is forgotten (a program has run that may have
  // changed the tree).
  void Forget();
  // The walk lists the directory at order, open as dir on device dev:
  // what comes before it in walk order is no longer wanted; with its view
  // given, its subdirectories (on dev, not version-control ones) are queued
  // to be read below dir.
  void Listed(const std::shared_ptr<DirHandle>& dir, uint64_t dev,
              const WalkOrder& order, const DirView* view);
  // What was read ahead for the directory at order; no view when there is
  // none (the walk reads it itself). A read under way is not waited for:
  // the walk reads the directory itself, and the reader's view is thrown
  // away. A read that failed on its worker raises that failure here.
  // passing: the walk is about to list it, so what comes before it in walk
  // order is no longer wanted.
  Taken Take(const WalkOrder& order, bool passing = false);
  // Runs work(0) to work(count - 1), each once, on this thread and on the
  // workers free to help (before any read ahead), and returns when every
  // one has run. Once the pool has stopped, this thread runs them all.
  // The first failure (an exception of any index, on any thread) starts no
  // further index and is raised here once none is running. mostHelpers:
  // the workers woken (or started) for it at most; more than a few only
  // wait on each other for work that waits on one directory's lock.
  static constexpr size_t kFewHelpers = 5;
  void Share(size_t count, const std::function<void(size_t)>& work,
             size_t mostHelpers = kFewHelpers);

  struct State;

 private:
  // Starts count more workers (within the most).
  void StartWorkers(size_t count);
  // The walk has queued work: one more worker when it is enough for one.
  void GrowFor(size_t queued);

  std::shared_ptr<State> state_;
};

}  // namespace dos
