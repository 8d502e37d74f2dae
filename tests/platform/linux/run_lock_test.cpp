// Tests of the run's locks: who holds a directory, from the kernel's table
// of locks, and a lock that no child program inherits.
#include "platform/linux/run_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/host_tree.h"

namespace {

TEST(FlockHolderIn, FindsTheProcessHoldingTheInodeOfTheDevice) {
  const uint64_t dev = makedev(0xfd, 0x01);
  const std::string locks =
      "1: POSIX  ADVISORY  WRITE 300 fd:01:4242 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 4711 fd:01:4242 0 EOF\n"
      "2: -> FLOCK  ADVISORY  WRITE 4800 fd:01:4242 0 EOF\n"
      "3: FLOCK  ADVISORY  WRITE 512 08:01:4242 0 EOF\n"
      "4: FLOCK  ADVISORY  WRITE 0 fd:01:77 0 EOF\n"
      "5: OFDLCK ADVISORY  READ  -1 fd:01:88 0 EOF\n"
      "6: FLOCK  ADVISORY  WRITE 613 103:05:99 0 EOF\n";
  EXPECT_EQ(dos::FlockHolderIn(locks, dev, 4242), 4711);
  EXPECT_EQ(dos::FlockHolderIn(locks, makedev(8, 1), 4242), 512);
  EXPECT_EQ(dos::FlockHolderIn(locks, makedev(0x103, 5), 99), 613);
  EXPECT_EQ(dos::FlockHolderIn(locks, dev, 77), 0);  // no process shown
  EXPECT_EQ(dos::FlockHolderIn(locks, dev, 88), 0);  // not a flock
  EXPECT_EQ(dos::FlockHolderIn(locks, dev, 1), 0);
  EXPECT_EQ(dos::FlockHolderIn("", dev, 4242), 0);
  EXPECT_EQ(dos::FlockHolderIn("garbage\n2: FLOCK\n", dev, 4242), 0);
}

// A directory stays held until the run ends, and a process that the run
// starts (a batch file's, and what that leaves running) does not hold it
// on: the handle is closed on exec.
TEST(RunLocks, ADirectoryIsHeldUntilTheEndAndNotByChildPrograms) {
  host_test::HostTree tree;
  tree.MakeDir("home");
  const std::string home = tree.Path("home");
  std::string error;
  pid_t child = -1;
  {
    dos::RunLocks locks;
    ASSERT_TRUE(locks.Take(home, "the home", error)) << error;
    ASSERT_TRUE(locks.Take(home, "the home", error)) << error;  // this run's own
    // The pipe's end closes in the child at its exec: until then the child
    // shares every handle of this process.
    int started[2];
    ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
    child = ::fork();
    if (child == 0) {
      ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(child, 0);
    ::close(started[1]);
    char byte;
    EXPECT_EQ(::read(started[0], &byte, 1), 0);
    ::close(started[0]);
    dos::RunLocks other;
    EXPECT_FALSE(other.Take(home, "the home " + home, error));
    EXPECT_EQ(error, "the home " + home + " is in use by process " +
                         std::to_string(::getpid()) + " (velmor_tests): one run at a time");
    EXPECT_FALSE(other.Take(tree.Path("gone"), "the home gone", error));
    EXPECT_EQ(error.rfind("the home gone cannot be locked: ", 0), 0u) << error;
  }
  // The run has ended; the program it started still runs.
  dos::RunLocks after;
  EXPECT_TRUE(after.Take(home, "the home", error)) << error;
  ::kill(child, SIGKILL);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
}

}  // namespace
