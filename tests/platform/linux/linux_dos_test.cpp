// Tests of the Linux Dos on temporary host trees: start-up and current
// directories, listings and path resolution, read-only drives, attribute
// changes, Create File, the wipe-and-delete, directory removal, text files,
// PATH in DOS form, the command tail, the executable and Exec.
#include "platform/linux/linux_dos.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>

#include "platform/break_flag.h"
#include "platform/host_path_cases.h"
#include "platform/host_tree.h"
#include "platform/linux/child_process.h"
#include "support/memory_console.h"

namespace {

using dos::CodePage;
using dos::DirEntry;
using host_test::HostTree;
using host_test::ScopedEnv;

class LinuxDosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    savedCwd_ = cwd;
    tree.MakeDir("c");
  }
  void TearDown() override {
    // The layer goes while the tree it works on is still there, and then the process leaves the
    // tree. In the other order the next test could begin in a directory that no longer exists.
    layer.reset();
    EXPECT_EQ(::chdir(savedCwd_.c_str()), 0);
  }

  // Starts the layer with a drive map in the host directory cwd (relative
  // to the tree, or absolute).
  bool Start(const std::string& map, const std::string& cwd = "c",
             CodePage cp = CodePage::k437, std::vector<std::string> args = {},
             const std::string& programFile = "") {
    const std::string dir = !cwd.empty() && cwd[0] == '/' ? cwd : tree.Path(cwd);
    EXPECT_EQ(::chdir(dir.c_str()), 0) << cwd;
    dos::LinuxDos::Options options;
    EXPECT_TRUE(dos::ParseDriveMap(map, options.drives, error)) << error;
    options.codePage = cp;
    options.threads = threads;
    options.startReadersAtOnce = true;  // readers even for a small tree
    options.showHostNames = showHostNames;
    options.hooks = hooks;
    options.keyReads = keyReads;
    options.args = std::move(args);
    if (!programFile.empty()) options.programFile = programFile;
    options.home = home.empty() ? tree.Path("home") : home;
    if (!dos::LinuxDos::Create(options, layer, error)) return false;
    layer->UseConsole(&console);
    return true;
  }
  void StartC(const std::string& cwd = "c") {
    ASSERT_TRUE(Start("C=" + tree.Path("c"), cwd)) << error;
  }
  // Starts the layer afresh, C: on t's "c", with threads beside the walk.
  void StartOn(const HostTree& t, unsigned pool) {
    threads = pool;
    layer.reset();
    ASSERT_TRUE(Start("C=" + t.Path("c"), t.Path("c"))) << error;
  }

  // The entries a search finds, as "NAME attr size".
  std::vector<std::string> List(const std::string& pattern,
                                uint8_t mask = dos::kAllEntries, int* end = nullptr) {
    // Drives a search to its end and writes each entry as text, the attribute as two hexadecimal
    // digits. A plain file a.txt of 5 bytes becomes "A.TXT 20 5", so that name, attribute, size
    // and order are compared in one go.
    std::vector<std::string> found;
    std::unique_ptr<dos::DirSearch> search;
    DirEntry entry;
    int code = layer->FindFirst(pattern, mask, search, entry);
    while (code == dos::kOk) {
      char attr[8];
      std::snprintf(attr, sizeof attr, "%02X", entry.attr);
      found.push_back(entry.name + " " + attr + " " + std::to_string(entry.size));
      code = search->Next(entry);
    }
    // The code tells an empty result from a failed one: a search that ran out ends with
    // kNoMoreFiles, while a path that cannot be listed hands back FindFirst's own error along with
    // an empty list.
    if (end) *end = code;
    return found;
  }
  std::vector<std::string> Names(const std::string& pattern,
                                 uint8_t mask = dos::kAllEntries) {
    std::vector<std::string> names;
    for (const std::string& line : List(pattern, mask)) {
      // Cutting at the first space turns "A.TXT 20 5" into "A.TXT". This relies on the DOS names
      // holding no space themselves; a host name such as "Old Logs" is listed in a short form.
      names.push_back(line.substr(0, line.find(' ')));
    }
    return names;
  }
  std::string HostCwd() {
    char cwd[PATH_MAX];
    // A failure gives an empty string, which equals no path in the tree, so the comparison in the
    // test fails visibly.
    return ::getcwd(cwd, sizeof cwd) ? cwd : "";
  }

  HostTree tree;
  dos::MemoryConsole console;
  dos::KeyEpoch keyEpoch;  // outlives the layer that reads it
  std::unique_ptr<dos::LinuxDos> layer;
  std::string error;
  unsigned threads = 1;  // of the next Start
  std::string home;      // of the next Start; empty: the tree's "home"
  bool showHostNames = true;  // of the next Start
  dos::LayerHooks hooks;      // of the next Start
  const dos::KeyEpoch* keyReads = nullptr;  // of the next Start

 private:
  std::string savedCwd_;
};

using Lines = std::vector<std::string>;

// ---- One read per look ----

// The look for a file in the start directory (VELMOR.CFG) and the listing
// that follows share one read: the listing shows what the look read, as a
// read of its own then would have, until a key is read or a program runs.
TEST_F(LinuxDosTest, ALookAndTheListingAfterItShareOneReadUntilAKeyIsRead) {
  keyReads = &keyEpoch;
  for (const bool keyRead : {false, true}) {
    SCOPED_TRACE(keyRead ? "a key read between" : "no key read between");
    tree.WriteFile("c/a.txt", "1");
    layer.reset();
    StartC();
    uint8_t attr = 0;
    EXPECT_EQ(layer->GetAttributes("C:\\VELMOR.CFG", attr), dos::kFileNotFound);
    tree.WriteFile("c/a.txt", "12345");  // grown: the directory's time stays
    if (keyRead) keyEpoch.Bump();
    EXPECT_EQ(List("C:\\*.*"), (Lines{keyRead ? "A.TXT 20 5" : "A.TXT 20 1"}));
    // Listed once, the view is looked at again at every listing.
    EXPECT_EQ(List("C:\\*.*"), (Lines{"A.TXT 20 5"}));
  }
}

// ---- Start-up and current directories ----

TEST_F(LinuxDosTest, TheCurrentDriveIsTheOneWithTheLongestRoot) {
  tree.MakeDir("c/d/Old Logs");
  // The start directory lies under both roots, c and c/d. The longer root wins, so the path is
  // counted from D: and "d" does not appear in it.
  ASSERT_TRUE(Start("C=" + tree.Path("c") + ";D=" + tree.Path("c/d"), "c/d/Old Logs"))
      << error;
  EXPECT_EQ(layer->CurrentDrive(), 'D');
  EXPECT_EQ(layer->GetCurrentDirectory(0), "D:\\OLDL~77L");
  EXPECT_EQ(layer->GetCurrentDirectory('C'), "C:\\");
  // An unmapped drive still answers with its root here; that it does not exist is told by DriveMap
  // alone, with kInvalidDrive.
  EXPECT_EQ(layer->GetCurrentDirectory('E'), "E:\\");
  EXPECT_EQ(layer->DriveMap('C'), dos::kOk);
  EXPECT_EQ(layer->DriveMap('E'), dos::kInvalidDrive);
}

TEST_F(LinuxDosTest, RefusesACurrentDirectoryOffTheDrivesOrTooLong) {
  EXPECT_FALSE(Start("C=" + tree.Path("c"), ""));
  EXPECT_NE(error.find("no mapped drive"), std::string::npos) << error;
  // The message must fit on one line, so a line break in it counts as an error.
  EXPECT_EQ(error.find('\n'), std::string::npos);

  std::string deep = "c";
  for (int i = 0; i < 8; ++i) deep += "/abcdefgh";  // C:\ + 8 x 9 > 67
  tree.MakeDir(deep);
  EXPECT_FALSE(Start("C=" + tree.Path("c"), deep));
  EXPECT_NE(error.find("67"), std::string::npos) << error;
  // Dropping the last nine characters, "/abcdefgh", leaves seven levels. "C:\" takes 3, the names
  // 7 x 8 = 56 and the separators between them 6, which makes 65 and stays within 67.
  EXPECT_TRUE(Start("C=" + tree.Path("c"), deep.substr(0, deep.size() - 9))) << error;
}

TEST_F(LinuxDosTest, ARootReachedThroughALinkHoldsTheCurrentDirectory) {
  tree.MakeDir("c/sub");
  tree.Symlink(tree.Path("c"), "clink");
  // The process's directory comes back from the system with links resolved, as .../c/sub, while
  // the map names .../clink. Comparing the two as mere text would find no drive for it.
  ASSERT_TRUE(Start("C=" + tree.Path("clink"), "c/sub")) << error;
  EXPECT_EQ(layer->GetCurrentDirectory(0), "C:\\SUB");
}

TEST_F(LinuxDosTest, ChangeDirectoryMovesTheDriveAndTheHostDirectory) {
  tree.MakeDir("c/sub/deeper");
  tree.MakeDir("d/x");
  tree.Symlink(tree.Path("c/sub"), "c/linkdir");
  ASSERT_TRUE(Start("C=" + tree.Path("c") + ";D=" + tree.Path("d"))) << error;

  EXPECT_EQ(layer->ChangeDirectory("C:\\SUB"), dos::kOk);
  EXPECT_EQ(layer->GetCurrentDirectory(0), "C:\\SUB");
  EXPECT_EQ(HostCwd(), tree.Path("c/sub"));
  EXPECT_EQ(layer->ChangeDirectory("deeper"), dos::kOk);
  EXPECT_EQ(layer->GetCurrentDirectory(0), "C:\\SUB\\DEEPER");
  EXPECT_EQ(layer->ChangeDirectory(".."), dos::kOk);
  EXPECT_EQ(layer->GetCurrentDirectory(0), "C:\\SUB");

  // A link to a directory counts as a file and is not entered. None of these three failures may
  // move anything, which the unchanged C:\SUB below confirms.
  EXPECT_EQ(layer->ChangeDirectory("C:\\LINKDIR"), dos::kPathNotFound);
  EXPECT_EQ(layer->ChangeDirectory("C:\\NOPE"), dos::kPathNotFound);
  EXPECT_EQ(layer->ChangeDirectory(""), dos::kPathNotFound);
  EXPECT_EQ(layer->GetCurrentDirectory(0), "C:\\SUB");

  // Another drive's directory moves; the host's stays.
  EXPECT_EQ(layer->ChangeDirectory("D:\\X"), dos::kOk);
  EXPECT_EQ(layer->GetCurrentDirectory('D'), "D:\\X");
  EXPECT_EQ(HostCwd(), tree.Path("c/sub"));
}

// ---- Listings and resolution ----

TEST_F(LinuxDosTest, ListsInHostByteOrderFilteredByTheMask) {
  tree.WriteFile("c/b.txt", "123");
  tree.WriteFile("c/A.TXT", "12345");
  tree.WriteFile("c/.hidden", "1");
  tree.MakeDir("c/sub");
  tree.WriteFile("c/sub/x", "");
  ASSERT_EQ(::mkfifo(tree.Path("c/fifo").c_str(), 0644), 0);
  tree.Symlink("b.txt", "c/link");
  StartC();

  // The order follows the bytes of the host names, where "." comes before "A" and "A" before "b";
  // sorted by DOS name, HIDD~879 would stand after FIFO. The link shows size 5, the length of its
  // target text "b.txt", and not the 3 bytes of the file it leads to. A FIFO carries the system
  // attribute 04, and a dot name adds hidden, 02, to archive, 20.
  EXPECT_EQ(List("C:\\*.*"), (Lines{"HIDD~879 22 1", "A.TXT 20 5", "B.TXT 20 3",
                                    "FIFO 04 0", "LINK 20 5", "SUB 10 0"}));
  // The mask adds kinds and does not select them: plain files and links come with any mask, while
  // directories, hidden and system entries need their bit. With mask 0 the dot file, the FIFO and
  // the directory drop out.
  EXPECT_EQ(Names("C:\\*.*", 0), (Lines{"A.TXT", "B.TXT", "LINK"}));
  EXPECT_EQ(Names("C:\\*.*", dos::kDirectory), (Lines{"A.TXT", "B.TXT", "LINK", "SUB"}));
  EXPECT_EQ(Names("C:\\*.*", dos::kHidden | dos::kSystem),
            (Lines{"HIDD~879", "A.TXT", "B.TXT", "FIFO", "LINK"}));
  EXPECT_EQ(Names("C:\\?.TXT"), (Lines{"A.TXT", "B.TXT"}));
  EXPECT_EQ(Names("C:\\B.*"), (Lines{"B.TXT"}));
  EXPECT_EQ(Names("c:\\b.txt"), (Lines{"B.TXT"}));

  // A subdirectory lists "." and ".." first, when the mask and pattern allow.
  EXPECT_EQ(List("C:\\SUB\\*.*"), (Lines{". 10 0", ".. 10 0", "X 20 0"}));
  EXPECT_EQ(Names("C:\\SUB\\*.*", 0), (Lines{"X"}));
  EXPECT_EQ(Names("C:\\SUB\\X.*"), (Lines{"X"}));

  int end = 0;
  EXPECT_TRUE(List("C:\\*.BAK", dos::kAllEntries, &end).empty());
  EXPECT_EQ(end, dos::kNoMoreFiles);
  std::unique_ptr<dos::DirSearch> search;
  DirEntry entry;
  ASSERT_EQ(layer->FindFirst("C:\\SUB\\X", dos::kAllEntries, search, entry), dos::kOk);
  // Asked twice, because a finished search has to keep answering that it is finished.
  EXPECT_EQ(search->Next(entry), dos::kNoMoreFiles);
  EXPECT_EQ(search->Next(entry), dos::kNoMoreFiles);
}

TEST_F(LinuxDosTest, GivesEntryTimesInLocalTime) {
  tree.WriteFile("c/old.txt");
  tree.WriteFile("c/new.txt");
  tree.SetTime("c/old.txt", 0);
  tree.SetTime("c/new.txt", 951831930);  // 29 Feb 2000 13:45:30 UTC
  // The expected values are in UTC, so the zone is pinned before the layer starts; otherwise the
  // result would depend on the machine's setting.
  ScopedEnv tz("TZ", "UTC");
  StartC();
  std::unique_ptr<dos::DirSearch> search;
  DirEntry entry;
  ASSERT_EQ(layer->FindFirst("C:\\NEW.TXT", 0, search, entry), dos::kOk);
  // The high word is the date: (2000 - 1980) x 512 + 2 x 32 + 29 = 285D. The low word is the time
  // in steps of two seconds: 13 x 2048 + 45 x 32 + 30 / 2 = 6DAF.
  EXPECT_EQ(entry.time, 0x285D6DAFu);
  ASSERT_EQ(layer->FindFirst("C:\\OLD.TXT", 0, search, entry), dos::kOk);
  // Host time 0 lies in 1970, before the first year a DOS date can hold. It is raised to 1 January
  // 1980 at midnight: year 0, month 1 x 32, day 1, which gives 0021 and a time of 0000.
  EXPECT_EQ(entry.time, 0x00210000u);
}

TEST_F(LinuxDosTest, ResolvesPathsComponentByComponentWithoutFollowingLinks) {
  tree.MakeDir("c/sub");
  tree.WriteFile("c/sub/x", "data");
  tree.WriteFile("c/velmor.cfg", "line");
  tree.Symlink(tree.Path("c/sub"), "c/linkdir");
  tree.MakeDir("missing");  // there at start, gone since
  ASSERT_TRUE(Start("C=" + tree.Path("c") + ";D=" + tree.Path("missing"))) << error;
  ASSERT_EQ(::rmdir(tree.Path("missing").c_str()), 0);

  uint8_t attr = 0;
  EXPECT_EQ(layer->GetAttributes("C:\\SUB\\X", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kArchive);
  EXPECT_EQ(layer->GetAttributes("C:\\SUB", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kDirectory);
  EXPECT_EQ(layer->GetAttributes("C:\\LINKDIR", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kArchive);  // a link is a file, never entered
  EXPECT_EQ(layer->GetAttributes("C:\\LINKDIR\\X", attr), dos::kPathNotFound);
  EXPECT_EQ(layer->GetAttributes("C:\\NOPE\\X", attr), dos::kPathNotFound);
  EXPECT_EQ(layer->GetAttributes("C:\\SUB\\NOPE", attr), dos::kFileNotFound);
  EXPECT_EQ(layer->GetAttributes("SUB\\X", attr), dos::kOk);  // relative
  // Every spelling of one path names it: full paths as a walk gives them
  // are split as they are, the others expanded first.
  for (const char* path : {"c:\\sub\\x", "C:\\SUB\\\\X", "C:\\\\SUB\\X", "C:\\SUB\\.\\X",
                           "C:\\SUB\\..\\SUB\\X", "C:\\.\\SUB\\X", "C:SUB\\X"}) {
    attr = 0;
    EXPECT_EQ(layer->GetAttributes(path, attr), dos::kOk) << path;
    EXPECT_EQ(attr, dos::kArchive) << path;
  }
  EXPECT_EQ(layer->GetAttributes("C:\\SUB\\", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kDirectory);
  EXPECT_NE(layer->GetAttributes("C:\\SUB:\\X", attr), dos::kOk);
  EXPECT_NE(layer->GetAttributes("1:\\SUB\\X", attr), dos::kOk);
  EXPECT_EQ(layer->GetAttributes("E:\\X", attr), dos::kPathNotFound);

  int end = 0;
  List("C:\\LINKDIR\\*.*", dos::kAllEntries, &end);
  EXPECT_EQ(end, dos::kPathNotFound);
  List("D:\\*.*", dos::kAllEntries, &end);
  EXPECT_EQ(end, dos::kDriveNotReady);
  EXPECT_EQ(layer->GetCurrentDirectory('D'), "D:\\");

  // A change through a link component is refused too.
  EXPECT_EQ(layer->DeleteFileWiped("C:\\LINKDIR\\X"), dos::kPathNotFound);
  EXPECT_EQ(tree.Read("c/sub/x"), "data");

  // The host's velmor.cfg answers to its DOS name.
  std::unique_ptr<dos::TextReader> reader;
  ASSERT_EQ(layer->OpenTextRead("C:\\VELMOR.CFG", reader), dos::kOk);
  std::string line;
  EXPECT_EQ(reader->ReadLine(line), dos::kOk);
  EXPECT_EQ(line, "line");
}

// Permissions do not bind root: as root, body runs in a child process that
// has become the unprivileged user 65534 (nobody), and its text comes back
// through a pipe; otherwise it runs here. The tree must be open to that user.
std::string AsUnprivilegedUser(const std::function<std::string()>& body) {
  if (::geteuid() != 0) return body();
  return host_test::InChildProcess([&body]() -> std::string {
    const gid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
      return "cannot drop privileges";
    }
    return body();
  });
}

TEST_F(LinuxDosTest, AnUnreadableDirectoryIsAccessDenied) {
  tree.MakeDir("c/locked", 0);
  tree.MakeDir("home", 0777);
  ::chmod(tree.Root().c_str(), 0755);
  const std::string seen = AsUnprivilegedUser([&] {
    if (!Start("C=" + tree.Path("c"))) return "cannot start: " + error;
    int end = 0;
    List("C:\\LOCKED\\*.*", dos::kAllEntries, &end);
    std::string text = "end " + std::to_string(end) + ", names";
    for (const std::string& name : Names("C:\\*.*")) text += " " + name;
    return text;
  });
  EXPECT_EQ(seen, "end " + std::to_string(dos::kAccessDenied) + ", names LOCKED");
}

TEST_F(LinuxDosTest, SeesChangesMadeOutsideTheProgram) {
  tree.WriteFile("c/a.txt");
  StartC();
  EXPECT_EQ(Names("C:\\*.*"), Lines{"A.TXT"});
  tree.WriteFile("c/b.txt");
  // Two files made in quick succession can leave the directory with one and the same time. A time
  // set by hand differs from it, so the result does not hang on the resolution of the clock.
  tree.SetTime("c", 1000000000);  // a directory time of its own
  EXPECT_EQ(Names("C:\\*.*"), (Lines{"A.TXT", "B.TXT"}));
}

// ---- Read-only drives ----

TEST_F(LinuxDosTest, AReadOnlyDriveRefusesEveryChange) {
  tree.MakeDir("d/empty");
  tree.WriteFile("d/file.bak", "keep");
  tree.WriteFile("d/velmor.cfg", "old");
  tree.MakeDir("d/full");
  tree.WriteFile("d/full/x");
  ASSERT_TRUE(Start("C=" + tree.Path("c") + ";D=" + tree.Path("d") + ",ro")) << error;

  std::unique_ptr<dos::TextWriter> writer;
  // The protection is reported ahead of other reasons: the directory that is not empty gives
  // kWriteProtected and not kAccessDenied, and a missing file gives it too.
  EXPECT_EQ(layer->SetAttributes("D:\\FILE.BAK", dos::kReadOnly), dos::kWriteProtected);
  EXPECT_EQ(layer->CreateFile("D:\\NEW.REP"), dos::kWriteProtected);
  EXPECT_EQ(layer->CreateFile("D:\\FILE.BAK"), dos::kWriteProtected);
  EXPECT_EQ(layer->DeleteFileWiped("D:\\FILE.BAK"), dos::kWriteProtected);
  EXPECT_EQ(layer->RemoveDirectory("D:\\EMPTY"), dos::kWriteProtected);
  EXPECT_EQ(layer->RemoveDirectory("D:\\FULL"), dos::kWriteProtected);
  EXPECT_EQ(layer->OpenTextAppend("D:\\VELMOR.CFG", writer), dos::kWriteProtected);
  EXPECT_EQ(layer->OpenTextReplace("D:\\VELMOR.CFG", writer), dos::kWriteProtected);
  EXPECT_EQ(layer->OpenTextReplace("D:\\NEW.CFG", writer), dos::kWriteProtected);

  // The list of names also shows that no temporary file was left behind by the refused calls.
  EXPECT_EQ(tree.Names("d"), (Lines{"empty", "file.bak", "full", "velmor.cfg"}));
  EXPECT_EQ(tree.Read("d/file.bak"), "keep");
  EXPECT_EQ(tree.Mode("d/file.bak") & 0777, 0644u);
  std::unique_ptr<dos::TextReader> reader;
  EXPECT_EQ(layer->OpenTextRead("D:\\VELMOR.CFG", reader), dos::kOk);
}

// ---- Attributes ----

TEST_F(LinuxDosTest, SetAttributesMovesOnlyTheOwnerWriteBit) {
  tree.WriteFile("outside.txt", "x", 0444);
  tree.WriteFile("c/ro.txt", "x", 0444);
  tree.WriteFile("c/rw.txt", "x", 0664);
  tree.WriteFile("c/.dot", "x");
  tree.WriteFile("c/noread.txt", "x", 0);
  tree.Symlink(tree.Path("outside.txt"), "c/lnk");
  StartC();

  uint8_t attr = 0;
  EXPECT_EQ(layer->SetAttributes("C:\\RO.TXT", dos::kArchive), dos::kOk);
  EXPECT_EQ(tree.Mode("c/ro.txt") & 0777, 0644u);
  EXPECT_EQ(layer->GetAttributes("C:\\RO.TXT", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kArchive);

  EXPECT_EQ(layer->SetAttributes("C:\\RW.TXT", dos::kArchive | dos::kReadOnly), dos::kOk);
  EXPECT_EQ(tree.Mode("c/rw.txt") & 0777, 0464u);
  EXPECT_EQ(layer->GetAttributes("C:\\RW.TXT", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kArchive | dos::kReadOnly);
  // A file its owner may not read is changed all the same.
  EXPECT_EQ(layer->SetAttributes("C:\\NOREAD.TXT", dos::kArchive), dos::kOk);
  EXPECT_EQ(tree.Mode("c/noread.txt") & 0777, 0200u);

  // The hidden mark of a dot name stays; a link's target is not touched.
  EXPECT_EQ(layer->SetAttributes("C:\\DOT~VP8", dos::kArchive), dos::kOk);
  EXPECT_EQ(layer->GetAttributes("C:\\DOT~VP8", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kArchive | dos::kHidden);
  EXPECT_EQ(layer->SetAttributes("C:\\LNK", dos::kArchive), dos::kOk);
  EXPECT_EQ(tree.Mode("outside.txt") & 0777, 0444u);

  EXPECT_EQ(layer->SetAttributes("C:\\", dos::kArchive), dos::kAccessDenied);
  EXPECT_EQ(layer->SetAttributes("C:\\NOPE", dos::kArchive), dos::kFileNotFound);
}

// The attack on /A: a read-only file of one link is swapped for a hard link
// to a read-only file outside the drive, between Set File Attributes' look
// at it and its change (the hook), or before the call. The change reaches
// the file that was looked at or none, never the one the name leads to now.
TEST_F(LinuxDosTest, SetAttributesChangesTheFileItCheckedNotANameSwappedSince) {
  tree.WriteFile("outside.txt", "precious", 0444);
  tree.WriteFile("c/ro.bak", "x", 0444);
  tree.WriteFile("c/ro2.bak", "x", 0444);
  const auto swap = [this](const std::string& hostPath) {
    ASSERT_EQ(::unlink(hostPath.c_str()), 0);
    ASSERT_EQ(::link(tree.Path("outside.txt").c_str(), hostPath.c_str()), 0);
  };
  hooks.beforeModeChange = swap;
  StartC();
  EXPECT_EQ(List("C:\\*.BAK"), (Lines{"RO.BAK 21 1", "RO2.BAK 21 1"}));
  layer->SetAttributes("C:\\RO.BAK", dos::kArchive);
  EXPECT_EQ(tree.Mode("outside.txt") & 0777, 0444u);
  // Swapped after its listing: no longer the file shown, refused.
  swap(tree.Path("c/ro2.bak"));
  EXPECT_EQ(layer->SetAttributes("C:\\RO2.BAK", dos::kArchive), dos::kAccessDenied);
  EXPECT_EQ(tree.Mode("outside.txt") & 0777, 0444u);
  EXPECT_EQ(tree.Read("outside.txt"), "precious");
}

// ---- Create File ----

TEST_F(LinuxDosTest, CreateFileMakesTheDosNameOrEmptiesTheFileFound) {
  tree.WriteFile("outside.txt", "keep");
  tree.WriteFile("c/report.txt", "old content");
  tree.WriteFile("c/locked.txt", "keep", 0444);
  tree.Symlink(tree.Path("outside.txt"), "c/link.rep");
  StartC();

  EXPECT_EQ(layer->CreateFile("C:\\VELMOR.REP"), dos::kOk);
  // A new file gets the DOS name as it was asked for, in capitals. A file already there is found
  // through its DOS name and keeps its host spelling, so no second REPORT.TXT appears beside
  // report.txt.
  EXPECT_TRUE(tree.Exists("c/VELMOR.REP"));
  EXPECT_EQ(Names("C:\\VELMOR.*"), Lines{"VELMOR.REP"});
  EXPECT_EQ(layer->CreateFile("C:\\REPORT.TXT"), dos::kOk);
  EXPECT_EQ(tree.Read("c/report.txt"), "");
  EXPECT_FALSE(tree.Exists("c/REPORT.TXT"));

  EXPECT_EQ(layer->CreateFile("C:\\LINK.REP"), dos::kAccessDenied);
  EXPECT_EQ(tree.Read("outside.txt"), "keep");
  // A hard link: the name gets an empty file of its own, with the same
  // permissions, and the other name keeps the data.
  ASSERT_EQ(::link(tree.Path("outside.txt").c_str(), tree.Path("c/hard.rep").c_str()), 0);
  ASSERT_EQ(::chmod(tree.Path("c/hard.rep").c_str(), 0640), 0);
  EXPECT_EQ(layer->CreateFile("C:\\HARD.REP"), dos::kOk);
  EXPECT_EQ(tree.Read("c/hard.rep"), "");
  EXPECT_EQ(tree.Read("outside.txt"), "keep");
  struct stat st;
  ASSERT_EQ(::lstat(tree.Path("c/hard.rep").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // One link means that the name was given a new file. Emptying the shared one in place would have
  // cut outside.txt as well.
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(Names("C:\\HARD.*"), Lines{"HARD.REP"});
  EXPECT_EQ(layer->CreateFile("C:\\LOCKED.TXT"), dos::kAccessDenied);
  EXPECT_EQ(tree.Read("c/locked.txt"), "keep");
  // A wildcard cannot be part of a new name and is refused before anything is made.
  EXPECT_EQ(layer->CreateFile("C:\\A*B"), dos::kPathNotFound);
  EXPECT_EQ(layer->CreateFile("C:\\NOPE\\X.REP"), dos::kPathNotFound);
}

// ---- Wipe and delete ----

TEST_F(LinuxDosTest, DeleteWipedNeverDestroysDataThatStaysReachable) {
  tree.WriteFile("outside.txt", "outside data");
  tree.WriteFile("c/plain.bak", "plain");
  tree.WriteFile("c/linked.bak", "shared data");
  ASSERT_EQ(::link(tree.Path("c/linked.bak").c_str(), tree.Path("c/other").c_str()), 0);
  tree.Symlink(tree.Path("outside.txt"), "c/out.bak");
  tree.WriteFile("c/ro.bak", "read-only", 0444);
  ASSERT_EQ(::mkfifo(tree.Path("c/pipe").c_str(), 0644), 0);
  tree.MakeDir("c/dir");
  StartC();

  EXPECT_EQ(layer->DeleteFileWiped("C:\\PLAIN.BAK"), dos::kOk);
  EXPECT_FALSE(tree.Exists("c/plain.bak"));

  // The data still has another name, so the entry is removed without being overwritten; wiping it
  // would destroy the content of "other".
  EXPECT_EQ(layer->DeleteFileWiped("C:\\LINKED.BAK"), dos::kOk);
  EXPECT_FALSE(tree.Exists("c/linked.bak"));
  EXPECT_EQ(tree.Read("c/other"), "shared data");

  // The link itself is removed and its target left as it was.
  EXPECT_EQ(layer->DeleteFileWiped("C:\\OUT.BAK"), dos::kOk);
  EXPECT_FALSE(tree.Exists("c/out.bak"));
  EXPECT_EQ(tree.Read("outside.txt"), "outside data");

  // The refusal has to come before the wipe. A file wiped first and refused afterwards would keep
  // its name and lose its content.
  EXPECT_EQ(layer->DeleteFileWiped("C:\\RO.BAK"), dos::kAccessDenied);
  EXPECT_EQ(tree.Read("c/ro.bak"), "read-only");
  EXPECT_EQ(tree.Mode("c/ro.bak") & 0777, 0444u);

  // Opening a FIFO for writing waits until somebody reads from it, so an attempt to wipe one could
  // hang the program.
  EXPECT_EQ(layer->DeleteFileWiped("C:\\PIPE"), dos::kOk);  // never opened
  EXPECT_FALSE(tree.Exists("c/pipe"));

  EXPECT_EQ(layer->DeleteFileWiped("C:\\DIR"), dos::kAccessDenied);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\NOPE.BAK"), dos::kFileNotFound);
  EXPECT_EQ(Names("C:\\*.*"), (Lines{"DIR", "OTHER", "RO.BAK"}));
}

TEST_F(LinuxDosTest, NamesStayAsListedWhileTheProgramRemovesEntries) {
  tree.WriteFile("c/FOO.BAK", "upper");
  tree.WriteFile("c/foo.bak", "lower!");
  tree.WriteFile("c/foo.c", "source");
  StartC();

  std::unique_ptr<dos::DirSearch> search;
  DirEntry entry;
  ASSERT_EQ(layer->FindFirst("C:\\*.*", dos::kAllEntries, search, entry), dos::kOk);
  ASSERT_EQ(entry.name, "FOO.BAK");
  EXPECT_EQ(layer->DeleteFileWiped("C:\\FOO.BAK"), dos::kOk);
  // Second searches in the same directory, as the complementary check makes.
  EXPECT_EQ(Names("C:\\FOO.*"), Lines{"FOO.C"});
  EXPECT_EQ(Names("C:\\FOO~EQF.*"), Lines{"FOO~EQF.BAK"});
  ASSERT_EQ(search->Next(entry), dos::kOk);
  ASSERT_EQ(entry.name, "FOO~EQF.BAK");
  // Six bytes is the length of "lower!", which shows that the entry is the second file and not the
  // deleted one with 5.
  EXPECT_EQ(entry.size, 6);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\FOO~EQF.BAK"), dos::kOk);
  ASSERT_EQ(search->Next(entry), dos::kOk);
  EXPECT_EQ(entry.name, "FOO.C");
  EXPECT_EQ(search->Next(entry), dos::kNoMoreFiles);
  EXPECT_EQ(tree.Names("c"), Lines{"foo.c"});
  EXPECT_EQ(Names("C:\\FOO.*"), Lines{"FOO.C"});
}

TEST_F(LinuxDosTest, ANameGoneFromOutsideDoesNotPassToAnotherFile) {
  tree.WriteFile("c/FOO.BAK", "upper");
  tree.WriteFile("c/foo.bak", "lower");
  StartC();
  std::unique_ptr<dos::DirSearch> search;
  DirEntry entry;
  ASSERT_EQ(layer->FindFirst("C:\\*.*", dos::kAllEntries, search, entry), dos::kOk);
  ASSERT_EQ(entry.name, "FOO.BAK");
  ASSERT_EQ(::unlink(tree.Path("c/FOO.BAK").c_str()), 0);
  // The changed directory time gives the layer a reason to read the directory again, which is just
  // when the name could pass to the other file.
  tree.SetTime("c", 1000000000);

  // A listing of the directory afresh would call foo.bak FOO.BAK.
  EXPECT_EQ(layer->DeleteFileWiped("C:\\FOO.BAK"), dos::kFileNotFound);
  EXPECT_EQ(tree.Read("c/foo.bak"), "lower");
  ASSERT_EQ(search->Next(entry), dos::kOk);
  EXPECT_EQ(entry.name, "FOO~EQF.BAK");
  EXPECT_EQ(search->Next(entry), dos::kNoMoreFiles);
}

// ---- Trust in kept handles and in what was listed ----

// The walk holds C:\SUB open while others move it: out of the drive, with
// a link or a new directory put in its place, or elsewhere on the drive.
// Every change through the DOS path answers 3, and nothing moved changes.
TEST_F(LinuxDosTest, ChangesBelowADirectoryMovedDuringTheWalkAnswerPathNotFound) {
  // The lambdas capture nothing and so convert to plain function pointers. An ASSERT that fails
  // inside one leaves only the lambda; the checks after it then report the rest.
  const struct {
    const char* name;
    void (*move)(const HostTree&);
  } cases[] = {
      {"moved out of the drive",
       [](const HostTree& t) {
         ASSERT_EQ(::rename(t.Path("c/sub").c_str(), t.Path("outside/moved").c_str()), 0);
       }},
      {"moved out and a link put in its place",
       [](const HostTree& t) {
         ASSERT_EQ(::rename(t.Path("c/sub").c_str(), t.Path("outside/moved").c_str()), 0);
         t.Symlink(t.Path("outside/moved"), "c/sub");
       }},
      {"moved out and a directory of the same name made",
       [](const HostTree& t) {
         ASSERT_EQ(::rename(t.Path("c/sub").c_str(), t.Path("outside/moved").c_str()), 0);
         t.MakeDir("c/sub/deep/empty");
       }},
      {"moved elsewhere on the drive",
       [](const HostTree& t) {
         ASSERT_EQ(::rename(t.Path("c/sub").c_str(), t.Path("c/other").c_str()), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostTree t;
    t.MakeDir("outside");
    t.MakeDir("c/sub/deep/empty");
    t.WriteFile("c/sub/a.bak", "a");
    t.WriteFile("c/sub/ro.bak", "r", 0444);
    t.WriteFile("c/sub/velmor.cfg", "cfg");
    t.WriteFile("c/sub/deep/b.bak", "b");
    layer.reset();
    // The tree is the case's own and not the fixture's, so the directory is given as an absolute
    // path; Start would look for a relative one in the wrong tree.
    ASSERT_TRUE(Start("C=" + t.Path("c"), t.Path("c"))) << error;
    std::unique_ptr<dos::DirSearch> outer, inner;
    DirEntry entry;
    ASSERT_EQ(layer->FindFirst("C:\\SUB\\*.*", dos::kAllEntries, outer, entry), dos::kOk);
    // Two levels are held open. DEEP keeps its place within SUB when SUB is moved, so looking at
    // the direct parent is not enough: the way has to be checked up to the drive's root.
    ASSERT_EQ(layer->FindFirst("C:\\SUB\\DEEP\\*.*", dos::kAllEntries, inner, entry),
              dos::kOk);
    c.move(t);

    std::unique_ptr<dos::TextWriter> writer;
    EXPECT_EQ(layer->DeleteFileWiped("C:\\SUB\\A.BAK"), dos::kPathNotFound);
    EXPECT_EQ(layer->DeleteFileWiped("C:\\SUB\\DEEP\\B.BAK"), dos::kPathNotFound);
    EXPECT_EQ(layer->SetAttributes("C:\\SUB\\RO.BAK", dos::kArchive), dos::kPathNotFound);
    EXPECT_EQ(layer->RemoveDirectory("C:\\SUB\\DEEP\\EMPTY"), dos::kPathNotFound);
    EXPECT_EQ(layer->CreateFile("C:\\SUB\\VELMOR.REP"), dos::kPathNotFound);
    EXPECT_EQ(layer->OpenTextAppend("C:\\SUB\\VELMOR.CFG", writer), dos::kPathNotFound);
    EXPECT_EQ(layer->OpenTextReplace("C:\\SUB\\VELMOR.CFG", writer), dos::kPathNotFound);

    const std::string moved = t.Exists("outside/moved") ? "outside/moved" : "c/other";
    // The lists show that nothing was removed and also that no VELMOR.REP was created in the moved
    // directory through its open handle.
    EXPECT_EQ(t.Names(moved), (Lines{"a.bak", "deep", "ro.bak", "velmor.cfg"}));
    EXPECT_EQ(t.Names(moved + "/deep"), (Lines{"b.bak", "empty"}));
    EXPECT_EQ(t.Mode(moved + "/ro.bak") & 0777, 0444u);
    EXPECT_EQ(t.Read(moved + "/velmor.cfg"), "cfg");
    // Listing through the kept handle goes on; it changes nothing.
    EXPECT_EQ(inner->Next(entry), dos::kOk);
    outer.reset();
    inner.reset();
    // The layer belongs to the fixture and would outlive t, which ends with this round. Searches
    // go first, then the layer, then the tree.
    layer.reset();
  }
}

TEST_F(LinuxDosTest, AKeptDirectoryStillInPlaceIsTrusted) {
  tree.MakeDir("c/sub");
  tree.WriteFile("c/sub/a.bak", "a");
  StartC();
  std::unique_ptr<dos::DirSearch> search;
  DirEntry entry;
  ASSERT_EQ(layer->FindFirst("C:\\SUB\\*.*", dos::kAllEntries, search, entry), dos::kOk);
  // Moved away and back: the path leads to the same directory again.
  ASSERT_EQ(::rename(tree.Path("c/sub").c_str(), tree.Path("away").c_str()), 0);
  ASSERT_EQ(::rename(tree.Path("away").c_str(), tree.Path("c/sub").c_str()), 0);
  // A rename keeps a directory's identity, so after the way back the path and the held handle mean
  // the same directory, and the change is allowed.
  EXPECT_EQ(layer->DeleteFileWiped("C:\\SUB\\A.BAK"), dos::kOk);
  EXPECT_EQ(tree.Names("c/sub"), Lines{});
}


// A subdirectory opened by its name in its parent's listing is looked at
// through its own handle: one put in the listed one's place in between is
// the directory listed and changed, under its own identity.
TEST_F(LinuxDosTest, ASubdirectoryIsListedAsTheDirectoryItsHandleOpened) {
  const struct {
    const char* name;
    bool replace;
  } cases[] = {{"the listed directory", false},
               {"another one put in its place after the parent's listing", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostTree t;
    t.MakeDir("c/sub");
    t.WriteFile("c/sub/old.bak", "o");
    StartOn(t, 1);
    std::unique_ptr<dos::DirSearch> outer, inner;
    DirEntry entry;
    // This listing records what C:\SUB was at the time. The replacement below happens after it and
    // before SUB is opened by name.
    ASSERT_EQ(layer->FindFirst("C:\\*.*", dos::kAllEntries, outer, entry), dos::kOk);
    std::string kept = "c/sub/old.bak";
    if (c.replace) {
      ASSERT_EQ(::rename(t.Path("c/sub").c_str(), t.Path("away").c_str()), 0);
      t.MakeDir("c/sub");
      t.WriteFile("c/sub/new.bak", "n");
      kept = "c/sub/new.bak";
    }
    const std::string dosName = c.replace ? "NEW.BAK" : "OLD.BAK";
    ASSERT_EQ(layer->FindFirst("C:\\SUB\\*.*", dos::kAllEntries, inner, entry), dos::kOk);
    std::vector<std::string> listed;
    for (int code = dos::kOk; code == dos::kOk; code = inner->Next(entry)) {
      listed.push_back(entry.name);
    }
    EXPECT_EQ(listed, (Lines{".", "..", dosName}));
    // A change through the open search is held to that same directory.
    EXPECT_EQ(layer->DeleteFileWiped("C:\\SUB\\" + dosName), dos::kOk);
    EXPECT_FALSE(t.Exists(kept));
    if (c.replace) {
      // The directory moved aside keeps its file, so neither the listing nor the deletion went by
      // the status that the parent had recorded.
      EXPECT_EQ(t.Names("away"), Lines{"old.bak"});
    }
    inner.reset();
    outer.reset();
    layer.reset();
  }
}
// The batch file gets a host path only when it still leads, through no
// link, to the entry that was listed.
TEST_F(LinuxDosTest, ExecHandsOverOnlyAPathThatLeadsToTheListedEntry) {
  const struct {
    const char* name;
    void (*change)(const HostTree&);
    int code;
  } cases[] = {
      {"unchanged", [](const HostTree&) {}, dos::kOk},
      {"its directory swapped for a link",
       [](const HostTree& t) {
         ASSERT_EQ(::rename(t.Path("c/sub").c_str(), t.Path("outside/moved").c_str()), 0);
         t.Symlink(t.Path("outside/moved"), "c/sub");
       },
       dos::kPathNotFound},
      {"another file renamed over it",
       [](const HostTree& t) {
         t.WriteFile("c/sub/new", "other");
         ASSERT_EQ(::rename(t.Path("c/sub/new").c_str(), t.Path("c/sub/a.bak").c_str()), 0);
       },
       dos::kPathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostTree t;
    t.MakeDir("outside");
    t.MakeDir("c/sub");
    t.WriteFile("c/sub/a.bak", "a");
    t.WriteFile("c/VELMOR.BAT", "printf '%s' \"$1\" > \"${0%/*}/../out.txt\"\n");
    layer.reset();
    ASSERT_TRUE(Start("C=" + t.Path("c"), t.Path("c"))) << error;
    std::unique_ptr<dos::DirSearch> search;
    DirEntry entry;
    ASSERT_EQ(layer->FindFirst("C:\\SUB\\A.BAK", dos::kAllEntries, search, entry), dos::kOk);
    c.change(t);
    EXPECT_EQ(layer->Exec("", "/C C:\\VELMOR.BAT C:\\SUB\\A.BAK"), c.code);
    // The output file doubles as proof of the run: after a refusal it must not exist, so the batch
    // file was not started at all.
    EXPECT_EQ(t.Exists("out.txt"), c.code == dos::kOk);
    if (c.code == dos::kOk) {
      EXPECT_EQ(t.Read("out.txt"), t.Path("c/sub/a.bak"));
    }
    search.reset();
    layer.reset();
  }
}

// What the question showed is what goes: a file that has grown, has been
// written or replaced since the listing is left alone with 5, even when
// the layer has looked at it again in between without listing it.
TEST_F(LinuxDosTest, DeleteRemovesOnlyTheFileAsTheListingShowedIt) {
  // The field kept holds the content expected after the refused deletion. It is null for the link,
  // whose target is a directory and cannot be read as a file.
  const struct {
    const char* name;
    void (*change)(const HostTree&);
    const char* kept;
  } cases[] = {
      {"found empty, then written to",
       [](const HostTree& t) {
         std::ofstream(t.Path("c/x.dat"), std::ios::app) << "27 bytes of data, written.";
       },
       "27 bytes of data, written."},
      {"written, same size, new time",
       [](const HostTree& t) { t.SetTime("c/x.dat", 1500000000); }, ""},
      {"another file renamed over it",
       [](const HostTree& t) {
         t.WriteFile("c/new", "");
         ASSERT_EQ(::rename(t.Path("c/new").c_str(), t.Path("c/x.dat").c_str()), 0);
       },
       ""},
      {"turned into a link",
       [](const HostTree& t) {
         ASSERT_EQ(::unlink(t.Path("c/x.dat").c_str()), 0);
         t.Symlink("/", "c/x.dat");
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostTree t;
    t.MakeDir("c");
    t.WriteFile("c/x.dat", "");
    // A fixed time in the past makes the later ones certain to differ, however fast the test runs.
    t.SetTime("c/x.dat", 1400000000);
    layer.reset();
    ASSERT_TRUE(Start("C=" + t.Path("c"), t.Path("c"))) << error;
    std::unique_ptr<dos::DirSearch> search;
    DirEntry entry;
    ASSERT_EQ(layer->FindFirst("C:\\*.*", dos::kAllEntries, search, entry), dos::kOk);
    ASSERT_EQ(entry.name, "X.DAT");
    c.change(t);
    uint8_t attr = 0;
    // This looks at the file in its new state but shows the user nothing. If it replaced the
    // recorded state, the deletion after it would go through unasked.
    EXPECT_EQ(layer->GetAttributes("C:\\X.DAT", attr), dos::kOk);  // no listing
    EXPECT_EQ(layer->DeleteFileWiped("C:\\X.DAT"), dos::kAccessDenied);
    ASSERT_TRUE(t.Exists("c/x.dat"));
    if (c.kept) {
      EXPECT_EQ(t.Read("c/x.dat"), c.kept);
    }
    // Listed again, the file is what the program has seen.
    EXPECT_EQ(Names("C:\\X.*"), Lines{"X.DAT"});
    EXPECT_EQ(layer->DeleteFileWiped("C:\\X.DAT"), dos::kOk);
    EXPECT_FALSE(t.Exists("c/x.dat"));
    search.reset();
    layer.reset();
  }
}

// Deletions held while their directory is listed and made later together
// (side by side with threads) give each the code that one deletion after
// the other would: only what the listing showed goes, in a directory that
// is still where it was, and no data that stays reachable is cut.
TEST_F(LinuxDosTest, HeldDeletionsAreMadeAsOneAfterTheOtherWouldBe) {
  for (const unsigned pool : {1u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(pool));
    HostTree t;
    t.MakeDir("c");
    t.MakeDir("c/sub");
    t.WriteFile("c/a.bak", "plain");
    t.WriteFile("c/b.bak", "grows");
    t.WriteFile("c/c.bak", "read-only", 0444);
    t.WriteFile("c/d.bak", "two names, both going");
    ASSERT_EQ(::link(t.Path("c/d.bak").c_str(), t.Path("c/e.bak").c_str()), 0);
    t.WriteFile("keep.txt", "a name outside stays");
    ASSERT_EQ(::link(t.Path("keep.txt").c_str(), t.Path("c/f.bak").c_str()), 0);
    t.Symlink(t.Path("keep.txt"), "c/g.bak");
    t.MakeDir("c/h.bak");
    t.WriteFile("c/sub/x.bak", "in a directory moved away");
    t.MakeDir("c/unlisted");
    t.WriteFile("c/unlisted/y.bak", "in a directory moved away, never listed");
    StartOn(t, pool);
    // StartOn fails by leaving itself, not this test, so a null layer has to be caught here.
    ASSERT_NE(layer, nullptr);
    // A descriptor kept on the data that d.bak and e.bak share lets the test look at it after both
    // names are gone.
    const int bothNames = ::open(t.Path("c/d.bak").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(bothNames, 0);

    // One is held with no search open (its handle is the layer's own).
    std::vector<std::unique_ptr<dos::HeldDeletion>> held;
    held.push_back(layer->HoldDeletion("C:\\UNLISTED\\Y.BAK"));
    std::unique_ptr<dos::DirSearch> root, sub;
    DirEntry entry;
    ASSERT_EQ(layer->FindFirst("C:\\*.*", dos::kAllEntries, root, entry), dos::kOk);
    ASSERT_EQ(layer->FindFirst("C:\\SUB\\*.*", dos::kAllEntries, sub, entry), dos::kOk);
    // The expected codes stand in the order in which the deletions are held. The first entry
    // belongs to the one held above, which is why the loop starts at held.size(), that is 1.
    const struct {
      const char* path;
      int code;
    } cases[] = {
        {"C:\\UNLISTED\\Y.BAK", dos::kPathNotFound},
        {"C:\\A.BAK", dos::kOk},           {"C:\\B.BAK", dos::kAccessDenied},
        {"C:\\C.BAK", dos::kAccessDenied}, {"C:\\D.BAK", dos::kOk},
        {"C:\\E.BAK", dos::kOk},           {"C:\\F.BAK", dos::kOk},
        {"C:\\G.BAK", dos::kOk},           {"C:\\H.BAK", dos::kAccessDenied},
        {"C:\\SUB\\X.BAK", dos::kPathNotFound},
        {"C:\\NONE.BAK", dos::kFileNotFound},
    };
    for (size_t i = held.size(); i < std::size(cases); ++i) {
      held.push_back(layer->HoldDeletion(cases[i].path));
    }
    // Changed after the listing: b.bak grows; sub is moved away and another
    // directory of that name holds another x.bak.
    std::ofstream(t.Path("c/b.bak"), std::ios::app) << " since";
    ASSERT_EQ(::rename(t.Path("c/sub").c_str(), t.Path("moved").c_str()), 0);
    ASSERT_EQ(::rename(t.Path("c/unlisted").c_str(), t.Path("moved2").c_str()), 0);
    t.MakeDir("c/unlisted");
    t.MakeDir("c/sub");
    t.WriteFile("c/sub/x.bak", "not the one listed");
    std::vector<int> codes;
    // Holding a deletion reports no error; a missing file, a directory or a changed file comes out
    // here. The codes match the order of held even when four threads do the work.
    layer->DeleteHeld(held, codes);
    ASSERT_EQ(codes.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(codes[i], cases[i].code) << cases[i].path;
    }
    struct stat st;
    ASSERT_EQ(::fstat(bothNames, &st), 0);
    // Of two names that both go, the first must leave the data alone and the second must cut it.
    // With threads the two run side by side, and losing track of which is last would leave the
    // data on the disk.
    EXPECT_EQ(st.st_size, 0) << "the last name of d.bak went: its data is cut";
    ::close(bothNames);
    EXPECT_EQ(t.Read("keep.txt"), "a name outside stays");
    EXPECT_EQ(t.Read("c/b.bak"), "grows since");
    EXPECT_EQ(t.Read("moved/x.bak"), "in a directory moved away");
    EXPECT_EQ(t.Read("c/sub/x.bak"), "not the one listed");
    EXPECT_EQ(t.Read("moved2/y.bak"), "in a directory moved away, never listed");
    // The search goes on past what went, and a new listing agrees.
    while (root->Next(entry) == dos::kOk) {
    }
    root.reset();
    sub.reset();
    // What remains is what was refused: the file that grew, the read-only one and the directory.
    EXPECT_EQ(Names("C:\\*.BAK"), (Lines{"B.BAK", "C.BAK", "H.BAK"}));
    layer.reset();
  }
}

// A break raised before held deletions are made starts none of them.
TEST_F(LinuxDosTest, HeldDeletionsAfterABreakAreNotStarted) {
  for (const unsigned pool : {1u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(pool));
    HostTree t;
    t.MakeDir("c");
    t.WriteFile("c/a.bak", "a");
    t.WriteFile("c/b.bak", "b");
    StartOn(t, pool);
    ASSERT_NE(layer, nullptr);
    std::unique_ptr<dos::DirSearch> search;
    DirEntry entry;
    ASSERT_EQ(layer->FindFirst("C:\\*.*", dos::kAllEntries, search, entry), dos::kOk);
    std::vector<std::unique_ptr<dos::HeldDeletion>> held;
    held.push_back(layer->HoldDeletion("C:\\A.BAK"));
    held.push_back(layer->HoldDeletion("C:\\B.BAK"));
    // The break flag belongs to the whole process and not to the layer. It is cleared right after
    // the call, as it would otherwise stop the next round and later tests.
    dos::RaiseBreak();
    std::vector<int> codes;
    layer->DeleteHeld(held, codes);
    dos::ClearBreak();
    // A deletion that was not started has a code of its own, so the caller can tell it from one
    // that was tried and refused.
    EXPECT_EQ(codes, (std::vector<int>{dos::kNotStarted, dos::kNotStarted}));
    EXPECT_TRUE(t.Exists("c/a.bak"));
    EXPECT_TRUE(t.Exists("c/b.bak"));
    search.reset();
    EXPECT_EQ(Names("C:\\*.BAK"), (Lines{"A.BAK", "B.BAK"}));
    layer.reset();
  }
}

// A read-only file outside the drive, hard-linked into it: clearing the
// mark for the removal must not reach the other name.
TEST_F(LinuxDosTest, AttributesOfAFileWithOtherLinksStayOnDisk) {
  tree.WriteFile("outside.txt", "precious", 0444);
  ASSERT_EQ(::link(tree.Path("outside.txt").c_str(), tree.Path("c/ro.bak").c_str()), 0);
  tree.WriteFile("outside2.txt", "shared", 0644);
  ASSERT_EQ(::link(tree.Path("outside2.txt").c_str(), tree.Path("c/rw.bak").c_str()), 0);
  StartC();
  EXPECT_EQ(List("C:\\*.BAK"), (Lines{"RO.BAK 21 8", "RW.BAK 20 6"}));

  // The call succeeds although the mode on disk stays 0644: permissions belong to the file and not
  // to the name, and changing them would reach outside2.txt.
  EXPECT_EQ(layer->SetAttributes("C:\\RW.BAK", dos::kArchive | dos::kReadOnly), dos::kOk);
  EXPECT_EQ(tree.Mode("outside2.txt") & 0777, 0644u);

  EXPECT_EQ(layer->SetAttributes("C:\\RO.BAK", dos::kArchive), dos::kOk);
  EXPECT_EQ(tree.Mode("outside.txt") & 0777, 0444u);
  uint8_t attr = 0;
  ASSERT_EQ(layer->GetAttributes("C:\\RO.BAK", attr), dos::kOk);
  // The layer remembers the new attribute for this file and answers with it, while the disk still
  // says 0444. The deletion below goes through on the strength of that.
  EXPECT_EQ(attr, dos::kArchive);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\RO.BAK"), dos::kOk);
  EXPECT_FALSE(tree.Exists("c/ro.bak"));
  EXPECT_EQ(tree.Read("outside.txt"), "precious");
  EXPECT_EQ(tree.Mode("outside.txt") & 0777, 0444u);

  // With its last other link gone, a file's mode is its own again.
  tree.WriteFile("c/lone.bak", "x", 0444);
  ASSERT_EQ(::link(tree.Path("c/lone.bak").c_str(), tree.Path("c/twin").c_str()), 0);
  EXPECT_EQ(layer->SetAttributes("C:\\LONE.BAK", dos::kArchive), dos::kOk);
  ASSERT_EQ(::unlink(tree.Path("c/twin").c_str()), 0);
  ASSERT_EQ(layer->GetAttributes("C:\\LONE.BAK", attr), dos::kOk);
  // The mode on disk was 0444 throughout. With a single name left the remembered value no longer
  // counts, so the read-only mark is back and the deletion is refused.
  EXPECT_EQ(attr, dos::kArchive | dos::kReadOnly);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\LONE.BAK"), dos::kAccessDenied);
}

// ---- Directory removal ----

TEST_F(LinuxDosTest, RemoveDirectoryTakesOnlyEmptyDirectoriesNotInUse) {
  tree.MakeDir("c/empty");
  tree.MakeDir("c/full");
  tree.WriteFile("c/full/x");
  tree.MakeDir("c/cur");
  tree.MakeDir("target");
  tree.Symlink(tree.Path("target"), "c/dirlink");
  ASSERT_TRUE(Start("C=" + tree.Path("c"), "c/cur")) << error;

  EXPECT_EQ(layer->RemoveDirectory("C:\\EMPTY"), dos::kOk);
  EXPECT_FALSE(tree.Exists("c/empty"));
  EXPECT_EQ(layer->RemoveDirectory("C:\\FULL"), dos::kAccessDenied);
  // CUR is empty but is the current directory. It can be removed further down, once the current
  // directory has moved to the root.
  EXPECT_EQ(layer->RemoveDirectory("C:\\CUR"), dos::kAccessDenied);
  // A link to a directory is a file to the layer, hence the same code as for a directory that is
  // missing.
  EXPECT_EQ(layer->RemoveDirectory("C:\\DIRLINK"), dos::kPathNotFound);
  EXPECT_TRUE(tree.Exists("target"));
  EXPECT_EQ(layer->RemoveDirectory("C:\\NOPE"), dos::kPathNotFound);
  EXPECT_EQ(layer->RemoveDirectory("C:\\"), dos::kAccessDenied);
  EXPECT_EQ(Names("C:\\*.*"), (Lines{"CUR", "DIRLINK", "FULL"}));

  EXPECT_EQ(layer->ChangeDirectory("C:\\"), dos::kOk);
  EXPECT_EQ(layer->RemoveDirectory("C:\\CUR"), dos::kOk);

  // A directory put in the place of the one listed is not that one.
  tree.MakeDir("c/again");
  std::unique_ptr<dos::DirSearch> search;
  DirEntry entry;
  ASSERT_EQ(layer->FindFirst("C:\\AGAIN", dos::kDirectory, search, entry), dos::kOk);
  ASSERT_EQ(::rename(tree.Path("c/again").c_str(), tree.Path("away").c_str()), 0);
  tree.MakeDir("c/again");
  // The new directory is empty and has the right name, but its identity differs from the one the
  // search has shown.
  EXPECT_EQ(layer->RemoveDirectory("C:\\AGAIN"), dos::kAccessDenied);
  EXPECT_TRUE(tree.Exists("c/again"));
}

// ---- Text files ----

TEST_F(LinuxDosTest, ReadsLinesAsDosDoes) {
  const std::string longLine = "three" + std::string(300, 'x');
  // A line ends at a line feed, with or without a carriage return before it, and byte 1A ends the
  // text. The long line has 305 characters: 255 are given and the other 50 dropped, not passed on
  // as a further line. "\x1A" is a literal of its own because the "a" and "f" of "after" would be
  // read as more hexadecimal digits.
  const struct {
    std::string content;
    Lines lines;
  } cases[] = {
      {"one\r\ntwo\n" + longLine + "\r\nfour\r\n\x1A" "after\r\n",
       {"one", "two", longLine.substr(0, 255), "four"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\n\r\n\nb\x1A", {"a", "", "", "b"}},
      {std::string(255, 'y') + "\r\n" + std::string(254, 'z') + "\r\nend",
       {std::string(255, 'y'), std::string(254, 'z'), "end"}},
      {"bare\rcr\r\n", {"bare\rcr"}},
      {"", {}},
      {"\x1A" "hidden", {}},
  };
  StartC();
  for (const auto& c : cases) {
    tree.WriteFile("c/text.txt", c.content);
    std::unique_ptr<dos::TextReader> reader;
    ASSERT_EQ(layer->OpenTextRead("C:\\TEXT.TXT", reader), dos::kOk);
    Lines lines;
    std::string line;
    while (reader->ReadLine(line) == dos::kOk) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.content.substr(0, 20);
    EXPECT_EQ(reader->ReadLine(line), dos::kNoMoreFiles);
  }
  std::unique_ptr<dos::TextReader> reader;
  EXPECT_EQ(layer->OpenTextRead("C:\\NOPE.TXT", reader), dos::kFileNotFound);
}

TEST_F(LinuxDosTest, AppendsToAnExistingFileOnly) {
  tree.WriteFile("outside.txt", "keep");
  tree.WriteFile("c/log.txt", "old\r\n");
  tree.Symlink(tree.Path("outside.txt"), "c/link.txt");
  StartC();
  std::unique_ptr<dos::TextWriter> writer;
  ASSERT_EQ(layer->OpenTextAppend("C:\\LOG.TXT", writer), dos::kOk);
  EXPECT_EQ(writer->WriteLine("new"), dos::kOk);
  EXPECT_EQ(writer->WriteLine(""), dos::kOk);
  EXPECT_EQ(writer->Close(), dos::kOk);
  EXPECT_EQ(tree.Read("c/log.txt"), "old\r\nnew\r\n\r\n");

  // A writer dropped without Close still writes its lines.
  ASSERT_EQ(layer->OpenTextAppend("C:\\LOG.TXT", writer), dos::kOk);
  EXPECT_EQ(writer->WriteLine("last"), dos::kOk);
  // Dropping an appending writer finishes its work. A replacing writer does the opposite and
  // discards it, as the tests of ReplaceTest show.
  writer.reset();
  EXPECT_EQ(tree.Read("c/log.txt"), "old\r\nnew\r\n\r\nlast\r\n");

  EXPECT_EQ(layer->OpenTextAppend("C:\\NONE.TXT", writer), dos::kFileNotFound);
  EXPECT_EQ(layer->OpenTextAppend("C:\\LINK.TXT", writer), dos::kAccessDenied);
  EXPECT_EQ(tree.Read("outside.txt"), "keep");
}

class ReplaceTest : public LinuxDosTest {
 protected:
  // Collects the names in "c" that contain ".tmp", each followed by a space. An empty string means
  // that no temporary file is left, and otherwise the failure message shows which ones are.
  std::string TempNames() {
    std::string found;
    for (const std::string& name : tree.Names("c")) {
      if (name.find(".tmp") != std::string::npos) found += name + " ";
    }
    return found;
  }
};

TEST_F(ReplaceTest, PutsTheNewFileInPlaceOnlyAtClose) {
  tree.WriteFile("c/velmor.cfg", "old\r\n", 0640);
  StartC();
  std::unique_ptr<dos::TextWriter> writer;
  ASSERT_EQ(layer->OpenTextReplace("C:\\VELMOR.CFG", writer), dos::kOk);
  EXPECT_EQ(writer->WriteLine("new"), dos::kOk);
  // The old content is still there after a line was written, so a reader sees either the old file
  // or the complete new one.
  EXPECT_EQ(tree.Read("c/velmor.cfg"), "old\r\n");
  EXPECT_EQ(writer->Close(), dos::kOk);
  EXPECT_EQ(tree.Read("c/velmor.cfg"), "new\r\n");
  EXPECT_EQ(tree.Mode("c/velmor.cfg") & 07777, 0640u);
  EXPECT_EQ(tree.Names("c"), Lines{"velmor.cfg"});

  ASSERT_EQ(layer->OpenTextReplace("C:\\NEW.CFG", writer), dos::kOk);
  EXPECT_EQ(writer->WriteLine("a"), dos::kOk);
  EXPECT_EQ(writer->Close(), dos::kOk);
  EXPECT_EQ(tree.Read("c/NEW.CFG"), "a\r\n");
  EXPECT_EQ(Names("C:\\*.CFG"), (Lines{"NEW.CFG", "VELMOR.CFG"}));
}

// A crash while the new file is written (kill -9) must leave nothing
// that the next run would find: the file has no name until it is complete.
TEST_F(ReplaceTest, TheNewFileHasNoNameUntilItIsComplete) {
  tree.WriteFile("c/velmor.cfg", "old\r\n");
  StartC();
  for (const char* path : {"C:\\VELMOR.CFG", "C:\\NEW.CFG"}) {
    SCOPED_TRACE(path);
    std::unique_ptr<dos::TextWriter> writer;
    ASSERT_EQ(layer->OpenTextReplace(path, writer), dos::kOk);
    EXPECT_EQ(writer->WriteLine(std::string(100000, 'x')), dos::kOk);
    // Not even a hidden name may show while the writer is open. The test thus counts on a tree
    // whose file system can hold unnamed files.
    EXPECT_EQ(tree.Names("c"), Lines{"velmor.cfg"});
    EXPECT_EQ(writer->Close(), dos::kOk);
    EXPECT_EQ(TempNames(), "");
  }
  EXPECT_EQ(tree.Names("c"), (Lines{"NEW.CFG", "velmor.cfg"}));
}

// Where the file system has no unnamed files, the writer's hidden name is
// left by a crash; the next rewrite of that file removes it once its
// process has ended, and nothing else.
TEST_F(ReplaceTest, TheNextRewriteRemovesTheLeftoverOfAnEndedOne) {
  // A child that ends at once and has been waited for supplies the number of a process that is
  // gone. The parent of the test process supplies one that is still running.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = ".velmor.cfg." + std::to_string(child) + ".0.tmp";
  const std::string alive = ".velmor.cfg." + std::to_string(::getppid()) + ".0.tmp";
  tree.WriteFile("c/velmor.cfg", "old\r\n");
  tree.WriteFile("c/" + dead, "half");
  tree.WriteFile("c/" + alive, "still being written");
  // This name has the same beginning and end, but no process number in the middle. It must not be
  // taken for a leftover.
  tree.WriteFile("c/.velmor.cfg.notes.tmp", "the user's");
  StartC();
  std::unique_ptr<dos::TextWriter> writer;
  ASSERT_EQ(layer->OpenTextReplace("C:\\VELMOR.CFG", writer), dos::kOk);
  EXPECT_EQ(writer->WriteLine("new"), dos::kOk);
  EXPECT_EQ(writer->Close(), dos::kOk);
  Lines kept{".velmor.cfg.notes.tmp", alive, "velmor.cfg"};
  // Sorted here because the directory's names are compared in byte order and the process number
  // differs from run to run.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(tree.Names("c"), kept);
  EXPECT_EQ(tree.Read("c/velmor.cfg"), "new\r\n");
}

TEST_F(ReplaceTest, AnyFailureLeavesTheOldFileExactlyAsItWas) {
  tree.WriteFile("c/velmor.cfg", "old\r\n");
  tree.WriteFile("c/locked.cfg", "keep", 0444);
  StartC();

  // Dropped without Close.
  std::unique_ptr<dos::TextWriter> writer;
  ASSERT_EQ(layer->OpenTextReplace("C:\\VELMOR.CFG", writer), dos::kOk);
  EXPECT_EQ(writer->WriteLine("new"), dos::kOk);
  writer.reset();
  EXPECT_EQ(tree.Read("c/velmor.cfg"), "old\r\n");
  EXPECT_EQ(TempNames(), "");

  // The writing fails: a file size limit makes the write short of the disk.
  ASSERT_EQ(layer->OpenTextReplace("C:\\VELMOR.CFG", writer), dos::kOk);
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 1000;
  // Without this the signal sent on passing the limit would end the test process. Ignored, the
  // write fails with an error the writer can report.
  void (*oldHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The 5000 characters exceed the limit of 1000 bytes, yet the line is accepted. The failure
  // comes out at Close, so a caller must check the code of Close and not rely on those of
  // WriteLine.
  EXPECT_EQ(writer->WriteLine(std::string(5000, 'n')), dos::kOk);
  // The code is kept and compared later, because the limit binds the whole process, and output of
  // the test itself could run into it.
  const int code = writer->Close();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(code, dos::kOk);
  EXPECT_EQ(tree.Read("c/velmor.cfg"), "old\r\n");
  EXPECT_EQ(TempNames(), "");

  // The rename fails: a directory took the new file's name meanwhile.
  ASSERT_EQ(layer->OpenTextReplace("C:\\NEW.CFG", writer), dos::kOk);
  EXPECT_EQ(writer->WriteLine("new"), dos::kOk);
  tree.MakeDir("c/NEW.CFG");
  // A file cannot be renamed onto a directory, so the last step fails after the new content has
  // been written in full; the temporary file still has to go.
  EXPECT_NE(writer->Close(), dos::kOk);
  EXPECT_EQ(TempNames(), "");

  EXPECT_EQ(layer->OpenTextReplace("C:\\LOCKED.CFG", writer), dos::kAccessDenied);
  EXPECT_EQ(tree.Read("c/locked.cfg"), "keep");
  EXPECT_EQ(TempNames(), "");
}

// ---- Environment and the program ----

TEST_F(LinuxDosTest, GivesPathInDosFormWithOnlyDirectoriesItCanName) {
  tree.MakeDir("c/bin");
  tree.MakeDir("outside");
  tree.Symlink(tree.Path("c/bin"), "c/binlink");
  std::string deep = "c";
  for (int i = 0; i < 8; ++i) deep += "/abcdefgh";
  tree.MakeDir(deep);
  const std::string path = tree.Path("c/bin") + ":" + tree.Path("outside") + ":" +
                           tree.Path("c/missing") + ":" + tree.Path("c/binlink") +
                           "::" + tree.Path(deep);
  ScopedEnv env("PATH", path.c_str());
  ScopedEnv other("VELMOR_TEST_VALUE", "a:b;c");
  StartC();
  // The home, on a drive of its own, comes last.
  EXPECT_EQ(layer->GetEnv("PATH"), "C:\\BIN;C:\\BIN;C:\\;Z:\\");
  EXPECT_EQ(layer->GetEnv("VELMOR_TEST_VALUE"), "a:b;c");
  EXPECT_EQ(layer->GetEnv("VELMOR_TEST_UNSET"), "");
}

// The host path below the drive's root, in the code page, for a DOS path
// that hides it: an alias or a converted character on the way, or another
// name of the directory that upper-cases alike.
TEST_F(LinuxDosTest, GivesTheHostPathWhereTheDosPathHidesIt) {
  for (const char* dir : {"c/docs", "c/Old Logs", "c/twin"}) tree.MakeDir(dir);
  for (const std::string& file : host_path_cases::kFiles) tree.WriteFile("c/" + file, "x");
  tree.WriteFile("c/twin/Foo.bak", "F");
  tree.WriteFile("c/twin/foo.bak", "f");
  tree.WriteFile("c/twin/bar.bak", "b");
  StartC();
  std::vector<host_path_cases::Case> cases = host_path_cases::Cases('/');
  cases.push_back({"C:\\TWIN\\FOO.BAK", "twin/Foo.bak"});
  cases.push_back({"C:\\TWIN\\FOO~EQF.BAK", "twin/foo.bak"});
  cases.push_back({"C:\\TWIN\\BAR.BAK", ""});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(layer->HostPathToShow(c.dos), c.shown);
  }
  showHostNames = false;  // VELMOR_HOSTNAMES=0
  layer.reset();
  StartC();
  EXPECT_EQ(layer->HostPathToShow("C:\\DOCS\\MYNO~JS4.BA_"), "");
}

TEST_F(LinuxDosTest, CommandTailJoinsTheArgumentsInTheCodePage) {
  const std::vector<std::string> args = {"/S", "a b", "\xD0\xBE\xD1\x82.bak"};
  ASSERT_TRUE(Start("C=" + tree.Path("c"), "c", CodePage::k866, args)) << error;
  // The arguments are joined by single spaces without quotes, so "a b" can no longer be told from
  // two arguments. Code page 866 has the two letters, each taking one byte in place of two; 437
  // lacks them, and their bytes pass unchanged.
  EXPECT_EQ(layer->CommandTail(), "/S a b \xAE\xE2.bak");
  layer.reset();
  ASSERT_TRUE(Start("C=" + tree.Path("c"), "c", CodePage::k437, args)) << error;
  EXPECT_EQ(layer->CommandTail(), "/S a b \xD0\xBE\xD1\x82.bak");
}

// The executable lies in the home: on a drive that holds it, its DOS path;
// else the root of a drive of its own that the drive map does not list,
// whose files are made and found on PATH like any other. The image read
// is still the running program's file.
TEST_F(LinuxDosTest, TheExecutableLiesInTheHomeOnItsDriveOrOnOneOfItsOwn) {
  tree.MakeDir("c/prog");
  tree.MakeDir("c/sub");
  tree.WriteFile("c/prog/velmor", std::string("image\0bytes", 11));
  const std::string map = "C=" + tree.Path("c");
  home = tree.Path("c/prog");
  ASSERT_TRUE(Start(map, "c/sub", CodePage::k437, {}, tree.Path("c/prog/velmor")))
      << error;
  EXPECT_EQ(layer->ExecutablePath(), "C:\\PROG\\VELMOR.EXE");
  std::string image;
  EXPECT_EQ(layer->ReadExecutableImage(image), dos::kOk);
  EXPECT_EQ(image, std::string("image\0bytes", 11));

  const struct {
    std::string map;
    const char* exe;
  } cases[] = {
      {map, "Z:\\VELMOR.EXE"},
      {map + ";Z=" + tree.Path("c/prog") + ";Y=" + tree.Path("c/prog"), "X:\\VELMOR.EXE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    layer.reset();
    home = tree.Path("outside/velmor");
    ASSERT_TRUE(Start(c.map, "c/sub")) << error;
    EXPECT_EQ(layer->ExecutablePath(), c.exe);
    const char letter = c.exe[0];
    EXPECT_EQ(layer->DriveMap(letter), dos::kInvalidDrive);
    EXPECT_EQ(layer->CreateFile(std::string(1, letter) + ":\\VELMOR.REP"), dos::kOk);
    EXPECT_TRUE(tree.Exists("outside/velmor/VELMOR.REP"));
    const std::string path = layer->GetEnv("PATH");
    EXPECT_EQ(path.substr(path.size() - 3), std::string(1, letter) + ":\\") << path;
    EXPECT_EQ(layer->GetCurrentDirectory(0), "C:\\SUB");
  }
  // A home below a path too long for DOS is a drive of its own as well.
  std::string deep = "c";
  for (int i = 0; i < 8; ++i) deep += "/abcdefgh";
  layer.reset();
  home = tree.Path(deep);
  ASSERT_TRUE(Start(map)) << error;
  EXPECT_EQ(layer->ExecutablePath(), "Z:\\VELMOR.EXE");
}

// A missing home is made at start, private to the user, with its missing
// parents as mkdir -p makes them; never on a read-only drive; a home that
// is a file, or for which no letter is left, stops the start.
TEST_F(LinuxDosTest, TheHomeIsMadeAtStartOrTheStartStopsWithOneLine) {
  ::umask(022);
  home = tree.Path("user/.config/velmor");
  StartC();
  EXPECT_EQ(tree.Mode("user/.config/velmor") & 07777, 0700u);
  EXPECT_EQ(tree.Mode("user/.config") & 07777, 0755u);
  EXPECT_EQ(tree.Mode("user") & 07777, 0755u);

  tree.WriteFile("c/file");
  std::string all;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (letter != 'C') all += std::string(";") + letter + "=" + tree.Path("c");
  }
  const struct {
    std::string map;
    std::string home;
    const char* mentions;
  } cases[] = {
      {"C=" + tree.Path("c") + ",ro", tree.Path("c/new/home"), "read-only drive C:"},
      {"C=" + tree.Path("c"), tree.Path("c/file"), "is not a directory"},
      {"C=" + tree.Path("c"), tree.Path("c/file/below"), "cannot be reached"},
      {"C=" + tree.Path("c") + all, tree.Path("outside"), "all 26 drive letters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.home);
    layer.reset();
    home = c.home;
    EXPECT_FALSE(Start(c.map));
    EXPECT_EQ(error.rfind("VELMOR_HOME: the home ", 0), 0u) << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  EXPECT_FALSE(tree.Exists("c/new"));
}

// One run at a time per home: a second layer on the same home is refused
// with the process that holds it; the directory of a VELMOR.CFG outside
// the home is claimed the same way, the home's own is this run's already.
TEST_F(LinuxDosTest, OneRunAtATimePerHomeAndPerConfigurationDirectory) {
  tree.MakeDir("c/proj");
  StartC();
  std::unique_ptr<dos::LinuxDos> first = std::move(layer);
  EXPECT_FALSE(Start("C=" + tree.Path("c")));
  EXPECT_EQ(error, "VELMOR_HOME: the home " + tree.Path("home") + " is in use by process " +
                       std::to_string(::getpid()) + " (velmor_tests): one run at a time");
  EXPECT_EQ(first->ClaimForRun("Z:\\VELMOR.CFG"), dos::kOk);
  EXPECT_EQ(first->ClaimForRun("C:\\PROJ\\VELMOR.CFG"), dos::kOk);
  EXPECT_EQ(first->ClaimForRun("C:\\PROJ\\VELMOR.CFG"), dos::kOk);
  EXPECT_EQ(first->ClaimForRun("C:\\GONE\\VELMOR.CFG"), dos::kOk);  // nothing there

  home = tree.Path("home2");
  ASSERT_TRUE(Start("C=" + tree.Path("c"))) << error;
  EXPECT_EQ(layer->ClaimForRun("C:\\VELMOR.CFG"), dos::kOk);
  EXPECT_EQ(layer->ClaimForRun("C:\\PROJ\\VELMOR.CFG"), dos::kSharingViolation);
  first.reset();  // the first run has ended
  EXPECT_EQ(layer->ClaimForRun("C:\\PROJ\\VELMOR.CFG"), dos::kOk);
}

TEST_F(LinuxDosTest, ExecPassesHostPathsAsArgumentsWithoutAShell) {
  // The name holds quotes, spaces and a command substitution. Were the path ever pasted into a
  // shell's command line, a file "pwned" would appear or the argument would fall apart.
  const std::string odd = "it's \"a\" $(touch pwned) dir";
  tree.MakeDir("c/" + odd);
  tree.WriteFile("c/" + odd + "/f.txt");
  // Both scripts write their arguments, each ended by "|", beside drive C.
  const std::string script = "printf '%s|' \"$@\" > \"${0%/*}/../out.txt\"\n";
  tree.WriteFile("c/VELMOR.BAT", script);
  tree.WriteFile("c/shell.sh", "#!/bin/sh\n" + script, 0755);
  StartC();
  // The DOS name of the odd directory is made by the layer, so it is looked up by its beginning
  // and not written down here.
  std::vector<std::string> dirs = Names("C:\\IT*.*", dos::kDirectory);
  ASSERT_EQ(dirs.size(), 1u);
  const std::string item = "C:\\" + dirs[0];

  EXPECT_EQ(layer->Exec("", "/C C:\\VELMOR.BAT " + item + "\\F.TXT"), dos::kOk);
  EXPECT_EQ(tree.Read("out.txt"), tree.Path("c/" + odd + "/f.txt") + "|");
  EXPECT_EQ(layer->Exec("", "/C C:\\VELMOR.BAT " + item + "\\"), dos::kOk);
  // The backslash that marks a directory in DOS form is not carried over: the host path ends
  // without a slash.
  EXPECT_EQ(tree.Read("out.txt"), tree.Path("c/" + odd) + "|");
  EXPECT_FALSE(tree.Exists("c/pwned"));
  EXPECT_FALSE(tree.Exists("pwned"));

  // COMSPEC names a host program: the words of the tail are its arguments.
  EXPECT_EQ(layer->Exec(tree.Path("c/shell.sh"), "/C C:\\VELMOR.BAT C:\\X.BAK"), dos::kOk);
  // The tail reaches the program word by word and untranslated, so C:\X.BAK need not exist.
  EXPECT_EQ(tree.Read("out.txt"), "/C|C:\\VELMOR.BAT|C:\\X.BAK|");

  EXPECT_EQ(layer->Exec(tree.Path("nope"), "/C C:\\VELMOR.BAT C:\\X"), dos::kFileNotFound);
  EXPECT_EQ(layer->Exec("", "/C C:\\NOPE.BAT " + item), dos::kFileNotFound);
  // A batch file that is a FIFO is not handed to the shell, which would wait.
  ASSERT_EQ(::mkfifo(tree.Path("c/FIFO.BAT").c_str(), 0644), 0);
  EXPECT_EQ(layer->Exec("", "/C C:\\FIFO.BAT " + item), dos::kAccessDenied);
}

TEST_F(LinuxDosTest, TerminateEndsTheProcessWithTheExitCode) {
  StartC();
  // The call runs in a child process, so ending it does not end the test run. The empty pattern
  // accepts any error output.
  EXPECT_EXIT(layer->Terminate(7), ::testing::ExitedWithCode(7), "");
}

}  // namespace
