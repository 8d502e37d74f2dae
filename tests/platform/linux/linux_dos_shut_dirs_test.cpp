// Tests of the directories that the Linux Dos shows but never lists nor
// changes anything in: version-control metadata, file systems mounted
// inside a drive that stays on its root's file system, and kernel pseudo
// file systems mounted while the program runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <gtest/gtest.h>

#include "platform/host_tree.h"
#include "platform/linux/linux_dos.h"

namespace {

using dos::DirEntry;
using host_test::HostTree;
using host_test::ScopedMount;

class ShutDirsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    savedCwd_ = cwd;
    tree.MakeDir("c");
  }
  void TearDown() override {
    layer.reset();
    EXPECT_EQ(::chdir(savedCwd_.c_str()), 0);
  }

  void Start(const std::string& options = "") {
    ASSERT_EQ(::chdir(tree.Path("c").c_str()), 0);
    dos::LinuxDos::Options o;
    std::string error;
    ASSERT_TRUE(dos::ParseDriveMap("C=" + tree.Path("c") + options, o.drives, error))
        << error;
    o.home = tree.Path("home");
    ASSERT_TRUE(dos::LinuxDos::Create(o, layer, error)) << error;
  }

  // The names a search finds, and the code it ended with.
  std::vector<std::string> Names(const std::string& pattern, int& end) {
    std::vector<std::string> names;
    std::unique_ptr<dos::DirSearch> search;
    DirEntry entry;
    end = layer->FindFirst(pattern, dos::kAllEntries, search, entry);
    for (; end == dos::kOk; end = search->Next(entry)) names.push_back(entry.name);
    return names;
  }
  int FindFirstCode(const std::string& pattern) {
    std::unique_ptr<dos::DirSearch> search;
    DirEntry entry;
    return layer->FindFirst(pattern, dos::kAllEntries, search, entry);
  }

  HostTree tree;
  std::unique_ptr<dos::LinuxDos> layer;

 private:
  std::string savedCwd_;
};

using Lines = std::vector<std::string>;

// Emptying a repository's empty refs/tags breaks the repository.
TEST_F(ShutDirsTest, VersionControlDirectoriesAreShownButNothingInThemIsTouched) {
  tree.MakeDir("c/repo/.git/refs/tags");
  tree.WriteFile("c/repo/.git/HEAD", "ref: refs/heads/main\n");
  tree.MakeDir("c/repo/_darcs");
  tree.WriteFile("c/repo/_darcs/old.bak", "keep");
  tree.WriteFile("c/repo/a.bak", "x");
  Start();

  std::unique_ptr<dos::DirSearch> search;
  DirEntry entry;
  ASSERT_EQ(layer->FindFirst("C:\\REPO\\_DARCS", dos::kAllEntries, search, entry),
            dos::kOk);
  EXPECT_EQ(entry.attr, dos::kDirectory | dos::kHidden);
  int end = 0;
  EXPECT_EQ(Names("C:\\REPO\\*.*", end), (Lines{".", "..", "GIT~96N", "_DARCS", "A.BAK"}));
  uint8_t attr = 0;
  ASSERT_EQ(layer->GetAttributes("C:\\REPO\\GIT~96N", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kDirectory | dos::kHidden);

  for (const char* dir : {"C:\\REPO\\GIT~96N", "C:\\REPO\\_DARCS"}) {
    SCOPED_TRACE(dir);
    const std::string d = dir;
    EXPECT_EQ(FindFirstCode(d + "\\*.*"), dos::kAccessDenied);
    EXPECT_EQ(layer->ChangeDirectory(d), dos::kAccessDenied);
  }
  EXPECT_EQ(layer->DeleteFileWiped("C:\\REPO\\GIT~96N\\HEAD"), dos::kAccessDenied);
  EXPECT_EQ(layer->RemoveDirectory("C:\\REPO\\GIT~96N\\REFS\\TAGS"), dos::kAccessDenied);
  EXPECT_EQ(layer->CreateFile("C:\\REPO\\GIT~96N\\NEW"), dos::kAccessDenied);
  EXPECT_EQ(layer->SetAttributes("C:\\REPO\\_DARCS\\OLD.BAK", dos::kArchive),
            dos::kAccessDenied);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\REPO\\_DARCS\\OLD.BAK"), dos::kAccessDenied);
  EXPECT_EQ(tree.Read("c/repo/.git/HEAD"), "ref: refs/heads/main\n");
  EXPECT_TRUE(tree.Exists("c/repo/.git/refs/tags"));
  EXPECT_FALSE(tree.Exists("c/repo/.git/NEW"));
  EXPECT_EQ(tree.Read("c/repo/_darcs/old.bak"), "keep");
  // A work tree whose git directory has no index yet (nothing added):
  // every file of it counts as tracked.
  EXPECT_EQ(layer->DeleteFileWiped("C:\\REPO\\A.BAK"), dos::kAccessDenied);
  EXPECT_EQ(tree.Read("c/repo/a.bak"), "x");
}

// A drive with ",xdev" stays on its root's file system, as find -xdev.
TEST_F(ShutDirsTest, AnXdevDriveShowsAnotherFileSystemButNeverListsIt) {
  tree.MakeDir("c/mnt");
  tree.WriteFile("c/here.bak", "x");
  ScopedMount tmp("tmpfs", tree.Path("c/mnt"));
  if (!tmp.Mounted()) GTEST_SKIP() << "mount refused: " << tmp.Error();
  tree.MakeDir("c/mnt/deep");
  tree.WriteFile("c/mnt/f.bak", "on tmpfs");

  Start(",xdev");
  int end = 0;
  EXPECT_EQ(Names("C:\\*.*", end), (Lines{"HERE.BAK", "MNT"}));
  EXPECT_EQ(FindFirstCode("C:\\MNT\\*.*"), dos::kAccessDenied);
  EXPECT_EQ(FindFirstCode("C:\\MNT\\DEEP\\*.*"), dos::kAccessDenied);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\MNT\\F.BAK"), dos::kAccessDenied);
  EXPECT_EQ(layer->RemoveDirectory("C:\\MNT\\DEEP"), dos::kAccessDenied);
  EXPECT_EQ(tree.Read("c/mnt/f.bak"), "on tmpfs");
  EXPECT_TRUE(tree.Exists("c/mnt/deep"));

  // Without the option a real file system is entered like any directory.
  layer.reset();
  Start();
  EXPECT_EQ(Names("C:\\MNT\\*.*", end), (Lines{".", "..", "DEEP", "F.BAK"}));
  EXPECT_EQ(end, dos::kNoMoreFiles);
}

// A proc mounted while a listing of its parent is held (the program waits
// at a question) is looked at when it is listed itself.
TEST_F(ShutDirsTest, APseudoFileSystemMountedDuringTheRunIsNeverListed) {
  tree.MakeDir("c/sub/p");
  tree.MakeDir("c/sub/t");
  Start();
  std::unique_ptr<dos::DirSearch> search;
  DirEntry entry;
  ASSERT_EQ(layer->FindFirst("C:\\SUB\\*.*", dos::kAllEntries, search, entry), dos::kOk);
  int end = 0;
  EXPECT_EQ(Names("C:\\SUB\\P\\*.*", end), (Lines{".", ".."}));

  ScopedMount proc("proc", tree.Path("c/sub/p"));
  ScopedMount tmp("tmpfs", tree.Path("c/sub/t"));
  if (!proc.Mounted() || !tmp.Mounted()) GTEST_SKIP() << "mount refused: " << proc.Error();
  tree.WriteFile("c/sub/t/x.bak", "x");
  EXPECT_EQ(FindFirstCode("C:\\SUB\\P\\*.*"), dos::kAccessDenied);
  EXPECT_EQ(FindFirstCode("C:\\SUB\\P\\SELF\\*.*"), dos::kAccessDenied);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\SUB\\P\\UPTIME"), dos::kAccessDenied);
  // A tmpfs mounted alike is a disk: it is listed.
  EXPECT_EQ(Names("C:\\SUB\\T\\*.*", end), (Lines{".", "..", "X.BAK"}));
  search.reset();
  // A fresh listing of the parent leaves the proc mount point out.
  tree.WriteFile("c/sub/new", "");
  EXPECT_EQ(Names("C:\\SUB\\*.*", end), (Lines{".", "..", "NEW", "T"}));
}

}  // namespace
