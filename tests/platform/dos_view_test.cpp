// Tests of the DOS view of a host directory: name assignment (exact names,
// aliases, collisions, code pages), packed times, the attributes of host
// entries, the pseudo file systems of mountinfo, and the view's lookups.
#include "platform/dos_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/host_tree.h"

namespace {

using dos::AssignDosNames;
using dos::CodePage;
using host_test::HostTree;
using host_test::ScopedEnv;

// Checks how a host directory turns into DOS entries. The first tests give made-up names, times
// and mount lines to the separate steps, or describe single host entries. The ReadDirViewTest
// cases write files into a HostTree, open the directory and pass descriptor and status to
// ReadDirView, then look up, add, remove or refresh entries of the resulting view. Packed times
// depend on the local time zone, so the tests that compare them set TZ first.
struct NamesCase {
  std::vector<std::string_view> host;
  std::vector<std::string> dos;
  CodePage cp = CodePage::k437;
};

// A name that fits 8.3 is only upper-cased. Otherwise blanks and all dots but the extension's are
// dropped, characters DOS does not allow become "_", and at most six characters are kept before
// "~1": "a.b.c" gives AB~1.C, and "[x]=1" gives _X__1~1. Results stand in input order, even where
// byte order decides who gets the exact name.
TEST(AssignDosNames, GivesExactNamesAndAliasesAsFatDoes) {
  const NamesCase cases[] = {
      {{"foo.bak"}, {"FOO.BAK"}},
      {{"README"}, {"README"}},
      {{"notes.txt.swp"}, {"NOTEST~1.SWP"}},
      {{".bashrc"}, {"BASHRC~1"}},
      {{"Old Logs"}, {"OLDLOG~1"}},
      {{"a+b.c"}, {"A_B~1.C"}},
      {{"FOO.BAK", "foo.bak"}, {"FOO.BAK", "FOO~1.BAK"}},
      {{"foo.bak", "FOO.BAK"}, {"FOO~1.BAK", "FOO.BAK"}},  // byte order, not input order
      {{"longfilename.html"}, {"LONGFI~1.HTM"}},
      {{"a.b.c"}, {"AB~1.C"}},
      {{"foo."}, {"FOO~1"}},
      {{"x y.txt"}, {"XY~1.TXT"}},
      {{"...a"}, {"A~1"}},
      {{"[x]=1"}, {"_X__1~1"}},
      {{"a\xFF.txt"}, {"A_~1.TXT"}},              // invalid UTF-8
      {{"caf\xC3\xA9.txt"}, {"CAF\x90.TXT"}},      // é is 82h, É 90h in 437
      {{"\xE6\x97\xA5\xE6\x9C\xAC.txt"}, {"__~1.TXT"}},  // not in 437
      // An exact name takes its number before any alias is made.
      {{"foo.bak", "FOO.BAK", "foo~1.bak"}, {"FOO~2.BAK", "FOO.BAK", "FOO~1.BAK"}},
      {{"foobarbaz1.txt", "foobar~2.txt", "foobarbaz2.txt", "foobarbaz3.txt"},
       {"FOOBAR~1.TXT", "FOOBAR~2.TXT", "FOOBAR~3.TXT", "FOOBAR~4.TXT"}},
      // Code page 866: Cyrillic is converted and upper-cased.
      {{"\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt"},
       {"\x8E\x92\x97\xF0\x92.TXT"},
       CodePage::k866},
      {{"\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt"}, {"_____~1.TXT"}},
      {{"caf\xC3\xA9.txt"}, {"CAF_~1.TXT"}, CodePage::k866},
  };
  for (const NamesCase& c : cases) {
    EXPECT_EQ(AssignDosNames(c.host, c.cp), c.dos) << c.host.front();
  }
}

// A name part holds eight characters, so the basis gives way to the number: six letters before ~9,
// five before ~10, four before ~120.
TEST(AssignDosNames, NumbersCollisionsUpAndCutsTheBasisForLongerNumbers) {
  std::vector<std::string> hosts;
  for (int i = 1; i <= 120; ++i) {
    char name[32];
    // Three padded digits make byte order the same as number order, so the index of a name tells
    // which alias to expect.
    std::snprintf(name, sizeof name, "verylongname%03d.txt", i);
    hosts.push_back(name);
  }
  // An exact name in the way of a number: that number is skipped.
  hosts.push_back("veryl~12.txt");
  // The views point into the strings of hosts, so they are made only after the last push_back; a
  // growing vector may move its strings and leave views dangling.
  const std::vector<std::string_view> views(hosts.begin(), hosts.end());
  const std::vector<std::string> names = AssignDosNames(views, CodePage::k437);

  EXPECT_EQ(names[0], "VERYLO~1.TXT");
  EXPECT_EQ(names[8], "VERYLO~9.TXT");
  EXPECT_EQ(names[9], "VERYL~10.TXT");
  EXPECT_EQ(names[10], "VERYL~11.TXT");
  // ~12 belongs to the exact name at index 120, so from here on the number is index + 2 instead of
  // index + 1: index 118 gets ~120.
  EXPECT_EQ(names[11], "VERYL~13.TXT");
  EXPECT_EQ(names[118], "VERY~120.TXT");
  EXPECT_EQ(names[119], "VERY~121.TXT");
  EXPECT_EQ(names[120], "VERYL~12.TXT");
  const std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  for (const std::string& name : names) {
    EXPECT_TRUE(dos::IsValidDosName(name)) << name;
  }
}

// The high word holds year minus 1980, month and day, the low word hour, minute and half the
// seconds. 0x285D is 20, 2, 29 and 0x6DAF is 13, 45, 15, that is 13:45:30. Times out of range
// become the first or last moment that fits.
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
    // Set anew for each row and restored at the end of the loop body. In a POSIX zone string a
    // minus sign means east of UTC, so the last row reaches 1980 by local time and is not clamped.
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
  // The target does not exist, so the link must be described without following it; its size is the
  // length of the target text, 15 characters.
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
    // The time has to be set before lstat copies it into st, from which the entry is filled.
    tree.SetTime(c.name, 951831930);
    struct stat st;
    // With stat instead of lstat the dangling link would fail here.
    ASSERT_EQ(::lstat(tree.Path(c.name).c_str(), &st), 0);
    dos::ViewEntry entry;
    dos::DescribeEntry(st, c.name, entry);
    EXPECT_EQ(entry.kind, c.kind) << c.name;
    EXPECT_EQ(entry.attr, c.attr) << c.name;
    EXPECT_EQ(entry.size, c.size) << c.name;
    EXPECT_EQ(entry.time, 0x285D6DAFu) << c.name;
  }
}

// The device is the third field, and the file system type follows the lone "-". The optional
// fields before that vary in number, from none for cgroup2 to two for autofs, so the type has no
// fixed position. tmpfs and fuse.sshfs hold users' files and are not taken; the malformed line is
// skipped.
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
  // The function must return its devices in ascending order; sorting here keeps the test from
  // relying on how makedev encodes them.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(dos::PseudoFsDevices(mountInfo), sorted);
}

class ReadDirViewTest : public ::testing::Test {
 protected:
  std::shared_ptr<dos::DirView> Read(const std::vector<uint64_t>& pseudo = {}) {
    return ReadDir(tree.Root(), pseudo);
  }
  // Returns the view, which may be null after a failure, so callers check it before use. The
  // descriptor is closed before the view is handed back; lookups therefore cannot depend on it.
  std::shared_ptr<dos::DirView> ReadDir(const std::string& path,
                                        const std::vector<uint64_t>& pseudo = {}) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // ASSERT_GE would not compile here, since gtest's fatal checks return without a value.
    EXPECT_GE(fd, 0);
    struct stat st;
    ::fstat(fd, &st);
    std::shared_ptr<dos::DirView> view;
    EXPECT_EQ(dos::ReadDirView(fd, st, CodePage::k437, pseudo, view), dos::kOk);
    ::close(fd);
    return view;
  }
  static std::vector<std::string> DosNames(const dos::DirView& view) {
    std::vector<std::string> names;
    for (size_t i = 0; i < view.Size(); ++i) names.push_back(view.At(i).dosName);
    return names;
  }

  // gtest builds a new fixture object for each test, so no test sees another's files.
  HostTree tree;
};

TEST_F(ReadDirViewTest, ListsInHostByteOrderAndFindsByEitherName) {
  for (const char* name : {"foo.bak", "FOO.BAK", "foo.c", "foobar.bak", "Old Logs", "b"}) {
    tree.WriteFile(name, "x");
  }
  auto view = Read();
  ASSERT_TRUE(view);
  // Capitals sort before small letters in bytes, so Old Logs comes ahead of b, and the dot sorts
  // before letters, so foo.bak comes ahead of foobar.bak.
  EXPECT_EQ(DosNames(*view),
            (std::vector<std::string>{"FOO.BAK", "OLDLOG~1", "B", "FOO~1.BAK",
                                      "FOO.C", "FOOBAR.BAK"}));
  EXPECT_EQ(view->At(view->FindDos("FOO~1.BAK")).hostName, "foo.bak");
  EXPECT_EQ(view->FindDos("FOO~2.BAK"), dos::DirView::kNone);
  EXPECT_EQ(view->At(view->FindHost("Old Logs")).dosName, "OLDLOG~1");

  // The entries of one name part, in listing order, without FOOBAR or FOO~1.
  std::vector<uint32_t> foo;
  view->WithNamePart("FOO", foo);
  ASSERT_EQ(foo.size(), 2u);
  EXPECT_EQ(view->At(foo[0]).dosName, "FOO.BAK");
  EXPECT_EQ(view->At(foo[1]).dosName, "FOO.C");

  // Removed entries are found no more; added ones are.
  view->Remove(foo[0]);
  view->WithNamePart("FOO", foo);
  ASSERT_EQ(foo.size(), 1u);
  // Kept apart because the next WithNamePart call replaces the contents of foo. The index must
  // still name FOO.C after the Add below.
  const uint32_t fooC = foo[0];
  EXPECT_EQ(view->At(fooC).dosName, "FOO.C");
  EXPECT_EQ(view->FindDos("FOO.BAK"), dos::DirView::kNone);
  dos::ViewEntry made;
  made.hostName = "FOO.REP";
  made.dosName = "FOO.REP";
  const size_t added = view->Add(made);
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
  // In the third case abcdefgh is exact and sorts first; the rest follow as abcdefgh1, abcdefgh10
  // and abcdefgh2, which gives them ~1, ~2 and ~3 whatever order they were written in.
  const struct {
    std::vector<std::string> files;
    std::vector<std::string> names;  // in listing order
  } cases[] = {
      {{"readme.txt", "a", "z.c"}, {"A", "README.TXT", "Z.C"}},
      {{"README.TXT", "A", "Z.C"}, {"A", "README.TXT", "Z.C"}},
      {{"abcdefgh2", "abcdefgh", "abcdefgh10", "abcdefgh1"},
       {"ABCDEFGH", "ABCDEF~1", "ABCDEF~2", "ABCDEF~3"}},
      {{"b.bak", "a.bak.swp"}, {"ABAK~1.SWP", "B.BAK"}},
      {{"x.txt", "X.TXT"}, {"X.TXT", "X~1.TXT"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own directory, or names of earlier cases would join the collisions.
    const std::string dir = "case" + std::to_string(n++);
    tree.MakeDir(dir);
    for (const std::string& file : c.files) tree.WriteFile(dir + "/" + file, "x");
    auto view = ReadDir(tree.Path(dir));
    ASSERT_TRUE(view) << dir;
    EXPECT_EQ(DosNames(*view), c.names) << dir;
  }
}

// A DOS name already given out must not come to mean another file. Read afresh, Foo.bak would sort
// first and take FOO.BAK, the name of the deleted file.
TEST_F(ReadDirViewTest, ARefreshKeepsEveryNameItHandedOut) {
  tree.WriteFile("FOO.BAK", "1");
  tree.WriteFile("foo.bak", "2");
  auto view = Read();
  ASSERT_EQ(DosNames(*view), (std::vector<std::string>{"FOO.BAK", "FOO~1.BAK"}));
  ASSERT_EQ(::unlink(tree.Path("FOO.BAK").c_str()), 0);
  tree.WriteFile("foo.bak", "22");
  tree.WriteFile("Foo.bak", "3");
  tree.WriteFile("new.txt", "4");

  const int fd = ::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  ::fstat(fd, &st);
  ASSERT_EQ(dos::RefreshDirView(fd, st, CodePage::k437, {}, *view), dos::kOk);
  ::close(fd);
  // FOO.BAK is gone and stays reserved: Foo.bak does not take it.
  EXPECT_EQ(view->FindDos("FOO.BAK"), dos::DirView::kNone);
  const size_t lower = view->FindDos("FOO~1.BAK");
  ASSERT_NE(lower, dos::DirView::kNone);
  EXPECT_EQ(view->At(lower).hostName, "foo.bak");
  // The name is kept but the data is read again: the file grew from one byte to two.
  EXPECT_EQ(view->At(lower).size, 2);
  // FOO.BAK is reserved and ~1 is still held by foo.bak, so the newcomer gets the next number.
  EXPECT_EQ(view->At(view->FindHost("Foo.bak")).dosName, "FOO~2.BAK");
  EXPECT_EQ(view->At(view->FindHost("new.txt")).dosName, "NEW.TXT");
  EXPECT_TRUE(view->Matches(st));
}

TEST_F(ReadDirViewTest, LeavesOutEntriesOfPseudoFileSystems) {
  tree.MakeDir("proc");
  tree.WriteFile("file");
  struct stat st;
  ASSERT_EQ(::stat(tree.Root().c_str(), &st), 0);
  // Everything here lies on the device: as if the folder were a kernel one.
  EXPECT_EQ(Read({static_cast<uint64_t>(st.st_dev)})->Size(), 0u);
  // With a device that is not the tree's, both entries are listed: the folder's name "proc" plays
  // no part, only the device does.
  EXPECT_EQ(Read({static_cast<uint64_t>(st.st_dev) + 1})->Size(), 2u);
}

}  // namespace
