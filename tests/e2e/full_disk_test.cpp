// A drive that is really full: a small memory file system mounted for the
// test (as root; skipped where mounting is not allowed). The rewrite of
// VELMOR.CFG and the report meet the host's "no space" and must leave the
// old VELMOR.CFG byte for byte, and the report's earlier lines, in place.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// A memory file system of a few pages on a directory of the tree; gone
// again (detached) at the end of the scope.
class SmallDisk {
 public:
  SmallDisk(const TempTree& tree, const std::string& rel) : path_(tree.Path(rel)) {
    mounted_ = geteuid() == 0 &&
               mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                     "size=64k,nr_inodes=256") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

  // Takes every free page with a file of its own.
  void Fill() const {
    const int fd = open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string page(4096, 'f');
    while (write(fd, page.data(), page.size()) > 0) {
    }
    const int err = errno;
    close(fd);
    ASSERT_EQ(err, ENOSPC);
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

const std::string kOldConfig =
    "; the old file\r\n"
    "Parms: /C\r\n"
    "\r\n"
    "Don't remove files:\r\n"
    "   C:\\KEEP\\OLD.BAK\r\n";

// The home is the small disk's root, so that the report and the
// configuration are written on the full disk.
RunOptions OnTheSmallDisk(const TempTree& tree) {
  RunOptions o;
  o.drives = Drive('C', tree, "c");
  o.cwd = tree.Path("c");
  o.env["VELMOR_HOME"] = tree.Path("c");
  return o;
}

TEST(FullDisk, RewriteOfTheConfigurationKeepsTheOldFile) {
  TempTree tree;
  tree.MakeDir("c");
  SmallDisk disk(tree, "c");
  if (!disk.Mounted()) GTEST_SKIP() << "a file system cannot be mounted here";
  tree.WriteFile("c/VELMOR.CFG", kOldConfig);
  tree.WriteFile("c/X.BAK", "x");
  tree.WriteFile("c/VELMOR.REP", "a page for the report");
  disk.Fill();
  RunOptions o = OnTheSmallDisk(tree);
  o.args = {"/'"};
  o.keys = "ny";  // Erase? No (a new list element), then save the list
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_TRUE(HasLine(r, "ERROR: Can't write \"VELMOR.CFG\".")) << r.transcript;
  EXPECT_EQ(tree.ReadFile("c/VELMOR.CFG"), kOldConfig);
  for (const std::string& entry : tree.List("c"))
    EXPECT_EQ(entry.find(".tmp"), std::string::npos) << "left behind: " << entry;
  // The report fits its page and is whole.
  const std::string report = tree.ReadFile("c/VELMOR.REP");
  EXPECT_NE(report.find("Will be scan on C:\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\xCD\xCD All found on C: \xCD\xCD\r\n"), std::string::npos)
      << report;
  EXPECT_EQ(tree.ReadFile("c/X.BAK"), "x");
}

TEST(FullDisk, ReportThatOutgrowsTheDiskKeepsItsHeader) {
  TempTree tree;
  tree.MakeDir("c");
  SmallDisk disk(tree, "c");
  if (!disk.Mounted()) GTEST_SKIP() << "a file system cannot be mounted here";
  tree.WriteFile("c/VELMOR.CFG", kOldConfig);
  tree.WriteFile("c/VELMOR.REP", "a page for the report");
  // Found lines enough for more than the report's one page.
  for (int n = 0; n < 120; ++n)
    tree.WriteFile("c/D/LONGNAME.B" + std::to_string(100 + n), "");
  disk.Fill();
  RunOptions o = OnTheSmallDisk(tree);
  o.args = {"/\"", "/S", "B??"};
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_TRUE(HasLine(r, "ERROR: Can't write \"VELMOR.REP\".")) << r.transcript;
  const std::string report = tree.ReadFile("c/VELMOR.REP");
  EXPECT_EQ(report.rfind("VELMOR 1.00", 0), 0u) << report;
  EXPECT_NE(report.find("\r\nWill be scan on C:\r\n\r\n"), std::string::npos) << report;
  EXPECT_EQ(tree.ReadFile("c/VELMOR.CFG"), kOldConfig);
}

// velmor /N "/'" with a small heap budget on a small home: the report's
// lines are written out whenever the heap runs short, and one such write
// fails in the middle of a batch of files removed together. Every removal
// made is still shown before the error and counted in the totals. The home
// is a memory file system mounted in a mount namespace of the program's
// own, so that nothing stays mounted whatever becomes of the test.
TEST(FullDisk, AReportThatFailsInTheMiddleOfABatchLosesNoRemoval) {
  if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0)
    GTEST_SKIP() << "no mount namespace here (the fault-injected "
                    "FaultRunTest.AReportThatFailsInABatchLosesNoRemoval covers it)";
  constexpr int kDirs = 70, kFiles = 66;
  TempTree tree;
  for (int d = 10; d < 10 + kDirs; ++d)
    for (int f = 10; f < 10 + kFiles; ++f)
      tree.WriteFile("c/D" + std::to_string(d) + "/F" + std::to_string(f) + ".BAK", "x\n");
  tree.MakeDir("velmor-home");
  RunOptions o;
  o.drives = Drive('C', tree, "c") + ";" + Drive('D', tree, "velmor-home");
  o.cwd = tree.Path("c");
  o.env["VELMOR_HEAP"] = "100000";
  o.program = "/usr/bin/unshare";
  o.args = {"-m", "--propagation", "private", "/bin/sh", "-c",
            "mount -t tmpfs -o size=128k tmpfs \"$VELMOR_HOME\" && exec \"$0\" \"$@\"",
            VELMOR_BIN, "/N", "/'"};
  const RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  size_t left = 0;
  for (const std::string& entry : tree.List("c"))
    if (entry.find(".BAK") != std::string::npos) ++left;
  const size_t gone = kDirs * kFiles - left;
  ASSERT_GT(gone, 0u) << r.transcript << r.errors;
  const size_t error = r.transcript.find("\nERROR: Can't write \"VELMOR.REP\".\n");
  ASSERT_NE(error, std::string::npos) << r.errors;
  size_t shown = 0;
  for (const std::string& line : Lines(r.transcript.substr(0, error)))
    if (line.rfind("File \"", 0) == 0 && line.find("\" (2 bytes) removed.") != std::string::npos)
      ++shown;
  EXPECT_EQ(shown, gone);
  EXPECT_EQ(Count(r.transcript.substr(error), " removed."), 0u)
      << "a removal shown after the error";
  EXPECT_NE(r.transcript.find("\n - Removed: " + Grouped(gone) + " -- " +
                              Grouped(2 * gone) + " bytes\n"),
            std::string::npos)
      << r.transcript.substr(error);
}

}  // namespace
}  // namespace e2e
