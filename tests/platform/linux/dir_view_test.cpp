// Tests of the DOS view of a host directory: packed times, the attributes
// of host entries, the pseudo file systems of mountinfo, and the view's
// reads and lookups.
#include "platform/linux/dir_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/host_tree.h"
#include "platform/linux/dos_time.h"

namespace {

using host_test::ScopedMount;
using dos::CodePage;
using host_test::HostTree;
using host_test::ScopedEnv;

TEST(PackDosTime, PacksLocalTimeAndClampsToTheDosRange) {
  struct Case {
    const char* tz;
    int64_t seconds;
    uint32_t packed;
  } cases[] = {
      {"UTC", 951831930, 0x285D6DAF},    // 29 Feb 2000 13:45:30
      {"UTC", 315532803, 0x00210001},    // 1 Jan 1980 00:00:03, seconds halved
      {"UTC", 2335219200, 0x80210000},   // 2044: the top bit of the date
      {"UTC", 4354819199, 0xFF9FBF7D},   // the last second of 2107
      {"UTC", 4354819200, 0xFF9FBF7D},   // past it
      {"UTC", 0, 0x00210000},            // before 1980
      {"UTC", -86400, 0x00210000},
      {"UTC", 315525600, 0x00210000},    // 31 Dec 1979 22:00
      {"XYZ-3", 315525600, 0x00210800},  // the same moment at UTC+3: 01:00
  };
  for (const Case& c : cases) {
    ScopedEnv tz("TZ", c.tz);
    EXPECT_EQ(dos::PackDosTime(c.seconds), c.packed) << c.tz << " " << c.seconds;
  }
}

TEST(DescribeEntry, GivesEachKindOfHostEntryItsAttributesAndSize) {
  HostTree tree;
  tree.MakeDir("dir");
  tree.MakeDir(".hidden");
  tree.WriteFile("file", "12345");
  tree.WriteFile("locked", "abc", 0444);
  tree.WriteFile(".profile", "x");
  tree.Symlink("some/where/else", "link");
  ASSERT_EQ(::mkfifo(tree.Path("fifo").c_str(), 0644), 0);
  struct Case {
    const char* name;
    dos::EntryKind kind;
    uint8_t attr;
    int64_t size;
  } cases[] = {
      {"dir", dos::EntryKind::kDirectory, dos::kDirectory, 0},
      {".hidden", dos::EntryKind::kDirectory, dos::kDirectory | dos::kHidden, 0},
      {"file", dos::EntryKind::kFile, dos::kArchive, 5},
      {"locked", dos::EntryKind::kFile, dos::kArchive | dos::kReadOnly, 3},
      {".profile", dos::EntryKind::kFile, dos::kArchive | dos::kHidden, 1},
      {"link", dos::EntryKind::kLink, dos::kArchive, 15},
      {"fifo", dos::EntryKind::kSpecial, dos::kSystem, 0},
  };
  ScopedEnv tz("TZ", "UTC");
  for (const Case& c : cases) {
    tree.SetTime(c.name, 951831930);
    struct stat st;
    ASSERT_EQ(::lstat(tree.Path(c.name).c_str(), &st), 0);
    dos::ViewEntry entry;
    dos::DescribeEntry(st, c.name, entry);
    EXPECT_EQ(entry.kind, c.kind) << c.name;
    EXPECT_EQ(entry.attr, c.attr) << c.name;
    EXPECT_EQ(entry.size, c.size) << c.name;
    EXPECT_EQ(entry.time, 0x285D6DAFu) << c.name;
  }
}

TEST(PseudoFsDevices, TakesTheKernelFileSystemsOfMountinfo) {
  const std::string mountInfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
      "24 22 0:22 / /sys rw shared:2 - sysfs sysfs rw\n"
      "25 24 0:23 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
      "26 22 0:24 / /tmp rw shared:5 - tmpfs tmpfs rw\n"
      "27 22 0:40 / /misc rw master:3 propagate_from:1 - autofs systemd-1 rw\n"
      "28 22 0:41 / /mnt/fuse rw - fuse.sshfs host:/ rw\n"
      "29 23 0:42 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw\n"
      "malformed line\n";
  const std::vector<uint64_t> expected = {
      makedev(0, 21), makedev(0, 22), makedev(0, 23), makedev(0, 40),
      makedev(0, 42)};
  std::vector<uint64_t> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(dos::PseudoFsDevices(mountInfo), sorted);
}

class ReadDirViewTest : public ::testing::Test {
 protected:
  std::shared_ptr<dos::DirView> Read() { return ReadDir(tree.Root()); }
  std::shared_ptr<dos::DirView> ReadDir(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    struct stat st;
    ::fstat(fd, &st);
    std::shared_ptr<dos::DirView> view;
    EXPECT_EQ(dos::ReadDirView(fd, st, CodePage::k437, mounts, view), dos::kOk);
    ::close(fd);
    return view;
  }
  int Refresh(dos::DirView& view, struct stat& st) {
    const int fd = ::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fstat(fd, &st);
    const int code = dos::RefreshDirView(fd, st, CodePage::k437, mounts, view);
    ::close(fd);
    return code;
  }
  static std::vector<std::string> DosNames(const dos::DirView& view) {
    std::vector<std::string> names;
    for (size_t i = 0; i < view.Size(); ++i) names.push_back(view.At(i).dosName.str());
    return names;
  }

  HostTree tree;
  dos::MountTable mounts{"/proc/self/mountinfo"};
};

TEST_F(ReadDirViewTest, TellsWhichEntriesHaveANameThatUpperCasesAlike) {
  for (const char* name : {"Foo.bak", "foo.bak", "FOO.BAK.x", "bar.txt", "Bar.txt2", "z"}) {
    tree.WriteFile(name, "x");
  }
  auto view = Read();
  ASSERT_TRUE(view);
  const auto twin = [&view](const char* host) {
    return view->HasCaseTwin(view->FindHost(host));
  };
  EXPECT_TRUE(twin("Foo.bak"));
  EXPECT_TRUE(twin("foo.bak"));
  EXPECT_FALSE(twin("FOO.BAK.x"));
  EXPECT_FALSE(twin("bar.txt"));
  EXPECT_FALSE(twin("z"));
  view->Remove(view->FindHost("Foo.bak"));
  EXPECT_FALSE(twin("foo.bak"));
  // An entry the program made counts as well.
  dos::ViewEntry made;
  made.dosName = "BAR~1.TXT";
  view->Add(made, "BAR.TXT");
  EXPECT_TRUE(twin("bar.txt"));
  EXPECT_TRUE(view->HasCaseTwin(view->FindHost("BAR.TXT")));
}

TEST_F(ReadDirViewTest, ListsInHostByteOrderAndFindsByEitherName) {
  for (const char* name : {"foo.bak", "FOO.BAK", "foo.c", "foobar.bak", "Old Logs", "b"}) {
    tree.WriteFile(name, "x");
  }
  auto view = Read();
  ASSERT_TRUE(view);
  EXPECT_EQ(DosNames(*view),
            (std::vector<std::string>{"FOO.BAK", "OLDL~77L", "B", "FOO~EQF.BAK",
                                      "FOO.C", "FOOBAR.BAK"}));
  EXPECT_EQ(view->At(view->FindDos("FOO~EQF.BAK")).hostName, "foo.bak");
  EXPECT_EQ(view->FindDos("FOO~EQG.BAK"), dos::DirView::kNone);
  EXPECT_EQ(view->At(view->FindHost("Old Logs")).dosName, "OLDL~77L");
  // The entry a listing handed out last is looked at first: found when it
  // has the name, passed over for another name or once it is removed.
  const size_t oldLogs = view->FindHost("Old Logs");
  view->NoteListed(oldLogs);
  EXPECT_EQ(view->FindDos("OLDL~77L"), oldLogs);
  EXPECT_EQ(view->At(view->FindDos("B")).hostName, "b");
  view->Remove(oldLogs);
  EXPECT_EQ(view->FindDos("OLDL~77L"), dos::DirView::kNone);

  // The entries of one name part, in listing order, without FOOBAR or FOO~EQF.
  std::vector<uint32_t> foo;
  view->WithNamePart("FOO", foo);
  ASSERT_EQ(foo.size(), 2u);
  EXPECT_EQ(view->At(foo[0]).dosName, "FOO.BAK");
  EXPECT_EQ(view->At(foo[1]).dosName, "FOO.C");

  // Removed entries are found no more; added ones are.
  view->Remove(foo[0]);
  view->WithNamePart("FOO", foo);
  ASSERT_EQ(foo.size(), 1u);
  const uint32_t fooC = foo[0];
  EXPECT_EQ(view->At(fooC).dosName, "FOO.C");
  EXPECT_EQ(view->FindDos("FOO.BAK"), dos::DirView::kNone);
  dos::ViewEntry made;
  made.dosName = "FOO.REP";
  const size_t added = view->Add(made, "FOO.REP");
  view->WithNamePart("FOO", foo);
  // In listing order: the host name FOO.REP sorts before foo.c.
  EXPECT_EQ(foo, (std::vector<uint32_t>{static_cast<uint32_t>(added), fooC}));
  EXPECT_EQ(view->FindHost("FOO.REP"), added);
  EXPECT_EQ(view->FindDos("FOO.REP"), added);
}

// A directory whose names are all exact takes a short way through the
// naming; the others, and names that share their first eight bytes (which
// the sort settles by the whole name), take the whole of it.
TEST_F(ReadDirViewTest, NamesAreTheSameWhicheverWayTheyAreGiven) {
  const struct {
    std::vector<std::string> files;
    std::vector<std::string> names;  // in listing order
  } cases[] = {
      {{"readme.txt", "a", "z.c"}, {"A", "README.TXT", "Z.C"}},
      {{"README.TXT", "A", "Z.C"}, {"A", "README.TXT", "Z.C"}},
      {{"abcdefgh2", "abcdefgh", "abcdefgh10", "abcdefgh1"},
       {"ABCDEFGH", "ABCD~NXW", "ABCD~GSS", "ABCD~H0T"}},
      {{"b.bak", "a.bak.swp"}, {"ABAK~H2S.SWP", "B.BAK"}},
      {{"x.txt", "X.TXT"}, {"X.TXT", "X~KJR.TXT"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string dir = "case" + std::to_string(n++);
    tree.MakeDir(dir);
    for (const std::string& file : c.files) tree.WriteFile(dir + "/" + file, "x");
    auto view = ReadDir(tree.Path(dir));
    ASSERT_TRUE(view) << dir;
    EXPECT_EQ(DosNames(*view), c.names) << dir;
  }
}

TEST_F(ReadDirViewTest, ARefreshKeepsEveryNameItHandedOut) {
  tree.WriteFile("FOO.BAK", "1");
  tree.WriteFile("foo.bak", "2");
  tree.WriteFile("gone.bak.old", "5");
  auto view = Read();
  ASSERT_EQ(DosNames(*view),
            (std::vector<std::string>{"FOO.BAK", "FOO~EQF.BAK", "GONE~PZE.OLD"}));
  ASSERT_EQ(::unlink(tree.Path("FOO.BAK").c_str()), 0);
  ASSERT_EQ(::unlink(tree.Path("gone.bak.old").c_str()), 0);
  tree.WriteFile("foo.bak", "22");
  tree.WriteFile("Foo.bak", "3");
  tree.WriteFile("new.txt", "4");
  struct stat st;
  ASSERT_EQ(Refresh(*view, st), dos::kOk);
  // FOO.BAK is gone and stays reserved: Foo.bak does not take it, nor
  // foo.bak, which keeps the alias it was shown with.
  EXPECT_EQ(view->FindDos("FOO.BAK"), dos::DirView::kNone);
  const size_t lower = view->FindDos("FOO~EQF.BAK");
  ASSERT_NE(lower, dos::DirView::kNone);
  EXPECT_EQ(view->At(lower).hostName, "foo.bak");
  EXPECT_EQ(view->At(lower).size, 2);
  EXPECT_EQ(view->At(view->FindHost("Foo.bak")).dosName, "FOO~8L3.BAK");
  EXPECT_EQ(view->At(view->FindHost("new.txt")).dosName, "NEW.TXT");
  EXPECT_EQ(view->FindDos("GONE~PZE.OLD"), dos::DirView::kNone);
  EXPECT_TRUE(view->Matches(st));

  // A host name that comes back is shown with the name it had.
  tree.WriteFile("gone.bak.old", "back");
  tree.WriteFile("FOO.BAK", "back");
  ASSERT_EQ(Refresh(*view, st), dos::kOk);
  EXPECT_EQ(view->At(view->FindHost("gone.bak.old")).dosName, "GONE~PZE.OLD");
  EXPECT_EQ(view->At(view->FindHost("FOO.BAK")).dosName, "FOO.BAK");
  EXPECT_EQ(view->At(view->FindHost("foo.bak")).dosName, "FOO~EQF.BAK");
}

TEST_F(ReadDirViewTest, VersionControlDirectoriesAreHidden) {
  for (const char* name : {".git", ".hg", ".svn", ".bzr", "_darcs", "darcs"}) {
    tree.MakeDir(name);
  }
  tree.WriteFile("_DARCS.TXT");
  auto view = Read();
  for (const char* name : {".git", ".hg", ".svn", ".bzr", "_darcs"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(dos::IsVersionControlDir(name));
    EXPECT_EQ(view->At(view->FindHost(name)).attr, dos::kDirectory | dos::kHidden);
  }
  EXPECT_EQ(view->At(view->FindHost("darcs")).attr, dos::kDirectory);
  EXPECT_EQ(view->At(view->FindHost("_DARCS.TXT")).attr, dos::kArchive);
  EXPECT_FALSE(dos::IsVersionControlDir(".GIT"));
  EXPECT_FALSE(dos::IsVersionControlDir(".gitignore"));
}

// A mount table in a file of the test's own, changed as mounts come.
class MountTableTest : public ::testing::Test {
 protected:
  void Table(const std::string& lines) { tree.WriteFile("mountinfo", lines); }
  HostTree tree;
};

TEST_F(MountTableTest, AsksTheTableAgainOnlyForADeviceItHasNotSeen) {
  Table("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
  dos::MountTable mounts(tree.Path("mountinfo"));
  EXPECT_FALSE(mounts.IsPseudo(makedev(8, 1)));
  EXPECT_FALSE(mounts.IsPseudo(makedev(0, 60)));  // not mounted: no pseudo one
  // Mounted since: a device not seen before is looked up afresh.
  Table("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "60 22 0:60 / /x rw - proc proc rw\n"
        "61 22 0:61 / /y rw - sysfs sysfs rw\n");
  EXPECT_TRUE(mounts.IsPseudo(makedev(0, 61)));
  EXPECT_TRUE(mounts.IsPseudo(makedev(0, 60)));  // read again with 0:61
  EXPECT_FALSE(mounts.IsPseudo(makedev(8, 1)));
  // A device number seen on a directory of one file system type and then
  // on one of another type has passed to a new mount: the table is read
  // again. (The device here is made up; the two directories give the types.)
  const uint64_t reused = makedev(0, 999);
  const int ext = ::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(ext, 0);
  ASSERT_GE(proc, 0);
  EXPECT_FALSE(mounts.IsPseudo(reused, ext));
  Table("99 22 0:999 / /z rw - proc proc rw\n");
  EXPECT_FALSE(mounts.IsPseudo(reused, ext)) << "same type: the table is not read";
  EXPECT_TRUE(mounts.IsPseudo(reused, proc));
  ::close(ext);
  ::close(proc);
}

TEST_F(MountTableTest, ADriveThatStaysOnItsRootListsOnlyThatDevice) {
  Table("60 22 0:60 / /x rw - proc proc rw\n");
  dos::MountTable mounts(tree.Path("mountinfo"));
  EXPECT_TRUE(mounts.MayList(-1, makedev(8, 1), makedev(8, 1), true));
  EXPECT_FALSE(mounts.MayList(-1, makedev(8, 2), makedev(8, 1), true));
  EXPECT_TRUE(mounts.MayList(-1, makedev(8, 2), makedev(8, 1), false));
  EXPECT_FALSE(mounts.MayList(-1, makedev(0, 60), makedev(8, 1), false));
}

// Real mounts (the tests run as root): a proc mount point is left out of
// its parent's listing; a tmpfs one is listed.
TEST_F(ReadDirViewTest, LeavesOutMountPointsOfPseudoFileSystems) {
  tree.MakeDir("proc");
  tree.MakeDir("tmp");
  tree.WriteFile("file");
  ScopedMount tmp("tmpfs", tree.Path("tmp"));
  ScopedMount proc("proc", tree.Path("proc"));
  if (!tmp.Mounted() || !proc.Mounted()) GTEST_SKIP() << "mount refused: " << proc.Error();
  auto view = Read();
  EXPECT_EQ(view->FindHost("proc"), dos::DirView::kNone);
  EXPECT_NE(view->FindHost("tmp"), dos::DirView::kNone);
  EXPECT_NE(view->FindHost("file"), dos::DirView::kNone);
}

}  // namespace
