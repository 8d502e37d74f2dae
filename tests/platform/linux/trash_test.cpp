// The trash of the Linux Dos: the info file's text, the names an entry is
// given in the trash, the moves of Delete File (at once and held) and of
// Remove Directory with every check a removal makes, a trash that cannot
// be had, the trash directories that are never listed, and the journal's
// records of what the changes did.
#include "platform/linux/trash.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/host_tree.h"
#include "platform/json_line.h"
#include "platform/linux/linux_dos.h"

namespace {

using dos::DirEntry;
using host_test::HostTree;
using host_test::ScopedMount;
using Names = std::vector<std::string>;

TEST(TrashInfo, PathIsPercentEncodedAndRelativeToATopDirectory) {
  // An empty base asks for the absolute path, any other for the path below that base without its
  // leading slash. The base "/" is a case of its own, since it already ends in the slash that is
  // dropped.
  const struct {
    const char* path;
    const char* base;
    const char* line;
  } cases[] = {
      {"/home/u/a.bak", "", "Path=/home/u/a.bak"},
      {"/home/u/my notes.bak", "", "Path=/home/u/my%20notes.bak"},
      {"/home/u/100%~_.-#?&=+", "", "Path=/home/u/100%25~_.-%23%3F%26%3D%2B"},
      {"/home/u/\xC3\xBC\n\xFF", "", "Path=/home/u/%C3%BC%0A%FF"},
      {"/media/usb/docs/a.tmp", "/media/usb", "Path=docs/a.tmp"},
      {"/docs/a.tmp", "/", "Path=docs/a.tmp"},
  };
  for (const auto& c : cases) {
    const std::string text = dos::TrashInfoText(c.path, c.base, dos::DeletionDate(1700000000));
    // The regex has to match the whole text, so nothing may follow the date's newline. Only the
    // shape of the date is checked, not its value.
    EXPECT_TRUE(std::regex_match(text, std::regex("\\[Trash Info\\]\nPath=[^\n]*\n"
                                                  "DeletionDate=\\d{4}-\\d\\d-\\d\\dT"
                                                  "\\d\\d:\\d\\d:\\d\\d\n")))
        << text;
    EXPECT_NE(text.find(std::string("\n") + c.line + "\n"), std::string::npos) << text;
    std::string decoded;
    // Cuts out what stands between "Path=" and the end of its line. For docs/a.tmp, "Path=" begins
    // at 13 and the newline is at 28, so 28 - 13 - 5 leaves the 10 characters of the value.
    const std::string encoded = text.substr(text.find("Path=") + 5,
                                            text.find('\n', text.find("Path=")) -
                                                text.find("Path=") - 5);
    ASSERT_TRUE(dos::PercentDecodePath(encoded, decoded));
    // Decoding must give back the path that went in. With the base /media/usb the first 10
    // characters are dropped, leaving /docs/a.tmp, and the decoded docs/a.tmp gets its slash back.
    // The base "/" has length 1, so nothing is dropped and the slash alone makes both sides equal.
    EXPECT_EQ(std::string(c.base).empty() ? decoded : "/" + decoded,
              std::string(c.path).substr(std::string(c.base).size() > 1
                                             ? std::string(c.base).size()
                                             : 0));
  }
  std::string ignored;
  // A percent sign needs two hex digits after it: three of these end too early, and G is no hex
  // digit.
  for (const char* bad : {"%", "%4", "%G1", "a%2"}) {
    EXPECT_FALSE(dos::PercentDecodePath(bad, ignored)) << bad;
  }
}

TEST(TrashInfo, ATakenNameGetsANumberBeforeItsExtensionAndALongOneIsCut) {
  // Number 1 stands for the plain name; digits appear from 2 on. Only the last dot starts an
  // extension, and a dot at the very beginning starts none, so .bashrc gets its number at the end.
  EXPECT_EQ(dos::TrashNameFor("a.bak", 1), "a.bak");
  EXPECT_EQ(dos::TrashNameFor("a.bak", 2), "a.2.bak");
  EXPECT_EQ(dos::TrashNameFor("notes.txt.swp", 17), "notes.txt.17.swp");
  EXPECT_EQ(dos::TrashNameFor(".bashrc", 3), ".bashrc.3");
  EXPECT_EQ(dos::TrashNameFor("Makefile", 2), "Makefile.2");
  // The name has 254 bytes. With ".12" and ".trashinfo" it would reach 267, over the 255 checked
  // below, so the stem has to give way while the number and the extension stay whole.
  const std::string longName = std::string(250, 'x') + ".bak";
  const std::string cut = dos::TrashNameFor(longName, 12);
  EXPECT_LE(cut.size() + std::string(".trashinfo").size(), 255u);
  EXPECT_EQ(cut.substr(cut.size() - 7), ".12.bak");
  // Never inside a character of two bytes.
  const std::string wide = std::string(199, 'x') + "\xC3\xBC\xC3\xBC";
  // The two-byte characters begin at offsets 199 and 201, so a cut to 200 or 202 bytes would leave
  // half a character and fail this check.
  EXPECT_TRUE(dos::IsValidUtf8(dos::TrashNameFor(wide, 1)));
}

// Each test lays out its files, calls Start and then works through layer. Drive C is the tree's c
// directory; the default trash under user and the journal lie outside it, so neither turns up in a
// listing of the drive.
class TrashDosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    savedCwd_ = cwd;
    tree.MakeDir("c");
    tree.MakeDir("user");
  }
  // Start moves the process into the tree, so the old working directory is restored here, before
  // the tree itself is destroyed.
  void TearDown() override {
    layer.reset();
    EXPECT_EQ(::chdir(savedCwd_.c_str()), 0);
  }
  void Start(unsigned threads = 1, std::string homeTrash = "") {
    // The previous layer goes first, so that two never share the same trash and journal. A test
    // may call Start again to get a fresh layer on the files as they then are.
    layer.reset();
    ASSERT_EQ(::chdir(tree.Path("c").c_str()), 0);
    dos::LinuxDos::Options options;
    std::string error;
    ASSERT_TRUE(dos::ParseDriveMap("C=" + tree.Path("c"), options.drives, error));
    options.threads = threads;
    options.home = tree.Path("home");
    options.useTrash = true;
    options.homeTrash = homeTrash.empty() ? Trash() : homeTrash;
    options.journalFile = tree.Path("log.jsonl");
    ASSERT_TRUE(dos::LinuxDos::Create(options, layer, error)) << error;
  }
  // A file, with the directories it lies in.
  void Write(const std::string& rel, const std::string& content = "", mode_t mode = 0644) {
    std::filesystem::create_directories(std::filesystem::path(tree.Path(rel)).parent_path());
    tree.WriteFile(rel, content, mode);
  }
  std::string Trash() const { return tree.Path("user/.local/share/Trash"); }
  // Lists a directory as a walk does, so that its entries are shown.
  void Listed(const std::string& pattern) {
    // The code that ends the walk is not checked, so a pattern that finds nothing passes quietly.
    std::unique_ptr<dos::DirSearch> search;
    DirEntry entry;
    int code = layer->FindFirst(pattern, dos::kAllEntries, search, entry);
    while (code == dos::kOk) code = search->Next(entry);
  }
  // The journal's records: each line's fields.
  std::vector<std::vector<dos::JsonField>> Records() {
    // The journal is read from its beginning at each call, and the records keep the order of its
    // lines, so tests can match them by index to the calls they made.
    std::vector<std::vector<dos::JsonField>> records;
    std::ifstream in(tree.Path("log.jsonl"));
    for (std::string line; std::getline(in, line);) {
      std::vector<dos::JsonField> fields;
      EXPECT_TRUE(dos::ParseJsonLine(line, fields)) << line;
      records.push_back(std::move(fields));
    }
    return records;
  }
  static std::string Field(const std::vector<dos::JsonField>& fields, const char* key) {
    // A missing field reads as "(none)", which keeps it apart from a field that is present but
    // empty.
    const dos::JsonField* field = dos::FindField(fields, key);
    return field ? field->value : "(none)";
  }

  // Declared before layer and so destroyed after it: the directories outlast the layer that works
  // in them.
  HostTree tree;
  std::unique_ptr<dos::LinuxDos> layer;

 private:
  std::string savedCwd_;
};

TEST_F(TrashDosTest, DeleteFileMovesTheWholeFileAfterEveryCheckOfARemoval) {
  Write("c/a.bak", "data of a");
  Write("c/ro.bak", "read-only", 0444);
  Write("outside.txt", "another name outside the drive");
  ASSERT_EQ(::link(tree.Path("outside.txt").c_str(), tree.Path("c/link.bak").c_str()), 0);
  // This file is empty when it is listed and longer when it is deleted, so the listing has to come
  // before the append. The temporary stream closes at the end of its statement, which puts the new
  // bytes in the file before the deletion looks at it.
  Write("c/grown.bak", "");
  tree.MakeDir("user/.local/share/Trash/files");
  Write("user/.local/share/Trash/files/a.bak", "an older a.bak in the trash");
  Start();
  Listed("C:\\*.*");
  std::ofstream(tree.Path("c/grown.bak"), std::ios::app) << "written since";

  // The order of these four calls is the order of the journal records checked at the end.
  EXPECT_EQ(layer->DeleteFileWiped("C:\\A.BAK"), dos::kOk);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\RO.BAK"), dos::kAccessDenied);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\LINK.BAK"), dos::kOk);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\GROWN.BAK"), dos::kAccessDenied);
  EXPECT_FALSE(tree.Exists("c/a.bak"));
  // The name taken in the trash: the next numbered one, info first.
  EXPECT_EQ(tree.Read("user/.local/share/Trash/files/a.2.bak"), "data of a");
  EXPECT_EQ(tree.Read("user/.local/share/Trash/files/a.bak"), "an older a.bak in the trash");
  EXPECT_NE(tree.Read("user/.local/share/Trash/info/a.2.bak.trashinfo")
                .find("\nPath=" + tree.Path("c/a.bak") + "\n"),
            std::string::npos);
  // The older a.bak was put in the trash without an info file, so its name is taken in files but
  // not in info. Trying that name must not leave an info file behind that describes the wrong
  // entry.
  EXPECT_FALSE(tree.Exists("user/.local/share/Trash/info/a.bak.trashinfo"));
  EXPECT_EQ(tree.Read("c/ro.bak"), "read-only");
  EXPECT_EQ(tree.Read("c/grown.bak"), "written since");
  // A file with another name: only this name went, nothing was cut.
  EXPECT_EQ(tree.Read("user/.local/share/Trash/files/link.bak"), "another name outside the drive");
  EXPECT_EQ(tree.Read("outside.txt"), "another name outside the drive");
  // The test made only the files directory, so info was created by the layer, open to its owner
  // alone.
  EXPECT_EQ(tree.Mode("user/.local/share/Trash/info") & 0777, 0700u);

  // The journal: what went where, what lies there, and what failed.
  const auto records = Records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(Field(records[0], "event"), "trashed");
  EXPECT_EQ(Field(records[0], "dos"), "C:\\A.BAK");
  EXPECT_EQ(Field(records[0], "host"), tree.Path("c/a.bak"));
  EXPECT_EQ(Field(records[0], "trash"), Trash() + "/files/a.2.bak");
  struct stat st;
  ASSERT_EQ(::lstat((Trash() + "/files/a.2.bak").c_str(), &st), 0);
  // The inode recorded is that of the entry now in the trash, and the size 9 is the length of
  // "data of a".
  EXPECT_EQ(Field(records[0], "ino"), std::to_string(st.st_ino));
  EXPECT_EQ(Field(records[0], "size"), "9");
  EXPECT_EQ(Field(records[1], "event"), "failed");
  EXPECT_EQ(Field(records[1], "code"), "5");
  EXPECT_EQ(Field(records[2], "event"), "trashed");
  EXPECT_EQ(Field(records[3], "event"), "failed");
  // A failed deletion moved nothing, so its record names no place in the trash.
  EXPECT_EQ(Field(records[3], "trash"), "(none)");
}

TEST_F(TrashDosTest, HeldDeletionsGoSideBySideEachWithItsInfo) {
  for (const unsigned pool : {1u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(pool));
    // The 40 rounds make 40 different f files but write only four same.tmp, one in each of d0 to
    // d3, over and over with the same content.
    for (int i = 0; i < 40; ++i) {
      Write("c/d" + std::to_string(i % 4) + "/same.tmp", std::to_string(i % 4));
      Write("c/f" + std::to_string(i) + ".tmp", std::to_string(i));
    }
    Start(pool);
    std::vector<std::unique_ptr<dos::HeldDeletion>> held;
    std::unique_ptr<dos::DirSearch> search;
    DirEntry entry;
    ASSERT_EQ(layer->FindFirst("C:\\*.*", dos::kAllEntries, search, entry), dos::kOk);
    for (int i = 0; i < 40; ++i) {
      held.push_back(layer->HoldDeletion("C:\\F" + std::to_string(i) + ".TMP"));
    }
    std::vector<int> codes;
    layer->DeleteHeld(held, codes);
    for (int code : codes) EXPECT_EQ(code, dos::kOk);
    // Four files of one name from four directories must all find room in the trash, each under a
    // name of its own. With the 40 held ones that makes the 44 counted below; a lost or
    // overwritten entry would lower the count.
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(layer->DeleteFileWiped("C:\\D" + std::to_string(d) + "\\SAME.TMP"), dos::kOk);
    }
    const Names files = tree.Names("user/.local/share/Trash/files");
    EXPECT_EQ(files.size(), 44u);
    Names infos = tree.Names("user/.local/share/Trash/info");
    // With the suffix cut off, the info names must equal the file names, so no entry lacks its
    // info and no info lacks its entry.
    for (std::string& name : infos) name.resize(name.size() - std::string(".trashinfo").size());
    EXPECT_EQ(infos, files);
    // The layer is let go before its trash and journal are deleted, so the next pool size starts
    // from nothing.
    layer.reset();
    std::filesystem::remove_all(tree.Path("user/.local"));
    std::filesystem::remove(tree.Path("log.jsonl"));
  }
}

TEST_F(TrashDosTest, RemoveDirectoryTakesOnlyAnEmptyDirectoryAndLeavesNothingElse) {
  tree.MakeDir("c/empty", 0750);
  tree.MakeDir("c/filled");
  Start();
  Listed("C:\\*.*");
  // FILLED is still empty when it is listed. The refusal below therefore has to come from what is
  // on the disk at the removal, not from what the listing showed.
  Listed("C:\\FILLED\\*.*");
  Write("c/filled/new.txt", "came after the listing");
  EXPECT_EQ(layer->RemoveDirectory("C:\\FILLED"), dos::kAccessDenied);
  EXPECT_EQ(tree.Read("c/filled/new.txt"), "came after the listing");
  // The refused removal leaves neither a moved directory nor an info file without an entry.
  EXPECT_EQ(tree.Names("user/.local/share/Trash/files"), Names{});
  EXPECT_EQ(tree.Names("user/.local/share/Trash/info"), Names{});

  EXPECT_EQ(layer->RemoveDirectory("C:\\EMPTY"), dos::kOk);
  EXPECT_FALSE(tree.Exists("c/empty"));
  // The mode is compared without a mask, so the entry must still be a directory and keep the 0750
  // it was made with.
  EXPECT_EQ(tree.Mode("user/.local/share/Trash/files/empty"), S_IFDIR | 0750u);
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Field(records[0], "event"), "failed");
  EXPECT_EQ(Field(records[0], "kind"), "empty dir");
  EXPECT_EQ(Field(records[1], "event"), "trashed");
  EXPECT_EQ(Field(records[1], "dos"), "C:\\EMPTY");
}

TEST_F(TrashDosTest, WhereNoTrashCanBeHadTheEntryStays) {
  Write("c/a.bak", "stays");
  tree.MakeDir("c/old");
  // A regular file cannot hold a directory, so the trash path given to Start can never be created.
  // Both removals must then refuse instead of deleting for good.
  Write("user/file", "a file where the trash's parent would be");
  Start(1, tree.Path("user/file/Trash"));
  EXPECT_EQ(layer->DeleteFileWiped("C:\\A.BAK"), dos::kAccessDenied);
  EXPECT_EQ(layer->RemoveDirectory("C:\\OLD"), dos::kAccessDenied);
  EXPECT_EQ(tree.Read("c/a.bak"), "stays");
  EXPECT_TRUE(tree.Exists("c/old"));
}

TEST_F(TrashDosTest, NoListingEntersATrashDirectory) {
  // The home trash inside the drive, with what it holds.
  tree.MakeDir("c/user");
  Write("c/user/.local/share/Trash/files/old.bak", "in the trash");
  Write("c/user/.local/share/trash2/x.bak", "an ordinary directory");
  Start(1, tree.Path("c/user/.local/share/Trash"));
  std::unique_ptr<dos::DirSearch> search;
  DirEntry entry;
  // Its parent lists it, as a directory that holds something.
  Listed("C:\\USER\\*.*");
  // The user directory holds one entry, .local, and the test takes the name the listing shows for
  // it instead of assuming one.
  std::string local;
  ASSERT_EQ(layer->FindFirst("C:\\USER\\*.*", dos::kAllEntries, search, entry), dos::kOk);
  do {
    if (entry.name != "." && entry.name != "..") local = entry.name;
  } while (search->Next(entry) == dos::kOk);
  const std::string shareDir = "C:\\USER\\" + local + "\\SHARE";
  ASSERT_EQ(layer->FindFirst(shareDir + "\\*.*", dos::kDirectory, search, entry), dos::kOk);
  EXPECT_EQ(layer->FindFirst(shareDir + "\\TRASH\\*.*", dos::kAllEntries, search, entry),
            dos::kAccessDenied);
  // A name that only begins like the trash's is an ordinary directory and opens.
  EXPECT_EQ(layer->FindFirst(shareDir + "\\TRASH2\\*.*", dos::kAllEntries, search, entry),
            dos::kOk);

  // The .Trash and .Trash-N of a top directory, and only there.
  tree.MakeDir("c/mnt");
  // The mount makes c/mnt the top directory of a file system of its own. It has to come before the
  // writes, since files written earlier would be hidden beneath it.
  ScopedMount tmp("tmpfs", tree.Path("c/mnt"));
  if (!tmp.Mounted()) GTEST_SKIP() << "mount -t tmpfs refused here: " << tmp.Error();
  Write("c/mnt/.Trash-1000/files/a.bak", "a user's trash");
  Write("c/mnt/.Trash/1000/files/b.bak", "the shared trash");
  Write("c/mnt/sub/.Trash-1000/c.bak", "no top directory's");
  Start(1, tree.Path("c/user/.local/share/Trash"));
  int shut = 0;
  std::unique_ptr<dos::DirSearch> top;
  ASSERT_EQ(layer->FindFirst("C:\\MNT\\*.*", dos::kAllEntries, top, entry), dos::kOk);
  do {
    if (entry.name == "." || entry.name == ".." || entry.name == "SUB") continue;
    // A search of its own, because top is still in the middle of its walk.
    std::unique_ptr<dos::DirSearch> inside;
    DirEntry first;
    EXPECT_EQ(layer->FindFirst("C:\\MNT\\" + entry.name + "\\*.*", dos::kAllEntries, inside,
                               first),
              dos::kAccessDenied)
        << entry.name;
    ++shut;
  } while (top->Next(entry) == dos::kOk);
  // Both trash directories must have been tried; without this count a listing that left them out
  // would pass.
  EXPECT_EQ(shut, 2);
  Listed("C:\\MNT\\SUB\\*.*");
  std::unique_ptr<dos::DirSearch> sub;
  ASSERT_EQ(layer->FindFirst("C:\\MNT\\SUB\\*.*", dos::kDirectory | dos::kHidden, sub, entry),
            dos::kOk);
  std::string deeper;
  do {
    if (entry.name != "." && entry.name != "..") deeper = entry.name;
  } while (sub->Next(entry) == dos::kOk);
  // An empty name would turn the next pattern into one for SUB itself, and the check would prove
  // nothing.
  ASSERT_FALSE(deeper.empty());
  EXPECT_EQ(layer->FindFirst("C:\\MNT\\SUB\\" + deeper + "\\*.*", dos::kAllEntries, search,
                             entry),
            dos::kOk);
  // The mount is a local of this test and ends before TearDown runs, so the layer is let go here
  // while the mount still stands.
  layer.reset();
}

}  // namespace
