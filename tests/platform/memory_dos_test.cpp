// Tests of the in-memory DOS machine: the semantics of directory search,
// attributes, changes, current directories, text files, environment and
// Exec that the unit tests of every module rely on.
#include "support/memory_dos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dos::MemoryDos;

// The names that a search with the pattern and mask gives, or the error code.
std::vector<std::string> List(dos::Dos& disk, const std::string& pattern,
                              uint8_t mask = dos::kAllEntries,
                              int* code = nullptr) {
  std::vector<std::string> names;
  std::unique_ptr<dos::DirSearch> search;
  dos::DirEntry entry;
  // FindFirst already delivers the first match in entry, so the loop stores that name before it
  // asks Next for another. A search that fails at once skips the loop and gives an empty list.
  int result = disk.FindFirst(pattern, mask, search, entry);
  if (code) *code = result;
  while (result == dos::kOk) {
    names.push_back(entry.name);
    result = search->Next(entry);
  }
  // After a successful FindFirst the code handed back is the one that ended the loop, so a full
  // listing reports kNoMoreFiles. A failed FindFirst keeps its own code, and the caller does not
  // get kOk either way.
  if (code && *code == dos::kOk) *code = result;
  return names;
}

using Names = std::vector<std::string>;

// The test framework builds a new fixture for each test, so a test starts with a new disk and must
// add whatever it needs.
class MemoryDosTest : public ::testing::Test {
 protected:
  MemoryDos disk;
};

// The files go in out of order and C:\DOC is not added by itself, so the listings show that names
// are sorted and that AddFile makes missing parent directories. The root has no dot entries; a
// subdirectory has both.
TEST_F(MemoryDosTest, ListsInNameOrderWithDotEntriesFirstInSubdirectories) {
  disk.AddFile("C:\\ZED.TXT");
  disk.AddFile("C:\\DOC\\B.BAK");
  disk.AddFile("C:\\DOC\\A.TXT");
  disk.AddDir("C:\\DOC\\SUB");
  EXPECT_EQ(List(disk, "C:\\*.*"), (Names{"DOC", "ZED.TXT"}));
  EXPECT_EQ(List(disk, "C:\\DOC\\*.*"),
            (Names{".", "..", "A.TXT", "B.BAK", "SUB"}));
  // The dot entries must match the pattern like other names: *.BAK leaves them out even under the
  // full mask.
  EXPECT_EQ(List(disk, "C:\\DOC\\*.BAK"), (Names{"B.BAK"}));

  std::unique_ptr<dos::DirSearch> search;
  dos::DirEntry entry;
  ASSERT_EQ(disk.FindFirst("C:\\DOC\\*.*", dos::kAllEntries, search, entry),
            dos::kOk);
  EXPECT_EQ(entry.name, ".");
  EXPECT_EQ(entry.attr, dos::kDirectory);
}

// An entry is given when its hidden, system and directory bits are all in the mask. HSUB has two
// of them, so kDirectory alone gives SUB but not HSUB, while kDirectory | kHidden gives both.
// Read-only and archive hide nothing: RO appears even with mask 0.
TEST_F(MemoryDosTest, SearchMaskHidesSpecialEntriesUnlessAsked) {
  disk.AddFile("C:\\D\\NORMAL");
  disk.AddFile("C:\\D\\RO", "", dos::kReadOnly | dos::kArchive);
  disk.AddFile("C:\\D\\HID", "", dos::kHidden);
  disk.AddFile("C:\\D\\SYS", "", dos::kSystem);
  disk.AddDir("C:\\D\\SUB");
  disk.AddDir("C:\\D\\HSUB", dos::kDirectory | dos::kHidden);
  struct Case {
    uint8_t mask;
    Names names;
  };
  const Case cases[] = {
      {0, {"NORMAL", "RO"}},
      {dos::kHidden, {"HID", "NORMAL", "RO"}},
      {dos::kSystem, {"NORMAL", "RO", "SYS"}},
      {dos::kDirectory, {".", "..", "NORMAL", "RO", "SUB"}},
      {dos::kDirectory | dos::kHidden,
       {".", "..", "HID", "HSUB", "NORMAL", "RO", "SUB"}},
      {dos::kAllEntries,
       {".", "..", "HID", "HSUB", "NORMAL", "RO", "SUB", "SYS"}},
  };
  for (const Case& c : cases) {
    // The mask is a uint8_t, which a stream would print as a character, so the message casts it to
    // int.
    EXPECT_EQ(List(disk, "C:\\D\\*.*", c.mask), c.names)
        << "mask " << int(c.mask);
  }
}

TEST_F(MemoryDosTest, EntriesCarryAttributesTimeAndSize) {
  disk.AddFile("C:\\A.TXT", "hello", dos::kArchive | dos::kReadOnly,
               0x12345678);
  // This size is above 4,294,967,295, the most that 32 bits can hold, so it comes back whole only
  // if it is kept in a wider type throughout. Giving just a size spares the test from building
  // that much content.
  disk.AddSizedFile("C:\\BIG.DAT", 5'000'000'000LL);
  disk.AddDir("C:\\SUB");
  std::unique_ptr<dos::DirSearch> search;
  dos::DirEntry entry;
  ASSERT_EQ(disk.FindFirst("C:\\*.*", dos::kAllEntries, search, entry),
            dos::kOk);
  EXPECT_EQ(entry.name, "A.TXT");
  EXPECT_EQ(entry.attr, dos::kArchive | dos::kReadOnly);
  EXPECT_EQ(entry.time, 0x12345678u);
  EXPECT_EQ(entry.size, 5);
  ASSERT_EQ(search->Next(entry), dos::kOk);
  EXPECT_EQ(entry.size, 5'000'000'000LL);
  ASSERT_EQ(search->Next(entry), dos::kOk);
  EXPECT_EQ(entry.name, "SUB");
  EXPECT_EQ(entry.attr, dos::kDirectory);
  EXPECT_EQ(entry.size, 0);
  EXPECT_EQ(search->Next(entry), dos::kNoMoreFiles);
  // The end is lasting: one more Next after kNoMoreFiles gives the same code again and does not
  // start over.
  EXPECT_EQ(search->Next(entry), dos::kNoMoreFiles);
}

// A directory that cannot be reached is told apart from one without a match. A file used as a
// directory counts as a missing path, and an existing directory with no match gives kNoMoreFiles,
// as a finished listing does.
TEST_F(MemoryDosTest, SearchErrors) {
  disk.AddFile("C:\\FILE.TXT");
  disk.AddDir("C:\\EMPTY");
  // The second argument write-protects the drive and the third says whether it is ready. A: is
  // thus mapped but not ready, whereas Q: is not mapped and is reported as a missing path.
  disk.MapDrive('A', false, false);
  struct Case {
    const char* pattern;
    int code;
  };
  const Case cases[] = {
      {"C:\\NOPE\\*.*", dos::kPathNotFound},
      {"C:\\FILE.TXT\\*.*", dos::kPathNotFound},
      {"C:\\*.BAK", dos::kNoMoreFiles},
      {"C:\\EMPTY\\*.BAK", dos::kNoMoreFiles},
      {"A:\\*.*", dos::kDriveNotReady},
      {"Q:\\*.*", dos::kPathNotFound},
  };
  for (const Case& c : cases) {
    int code = -1;
    List(disk, c.pattern, dos::kAllEntries, &code);
    EXPECT_EQ(code, c.code) << c.pattern;
  }
}

// A caller may delete or create files while it walks a search. C is deleted before its turn and is
// skipped; BB is added after FindFirst and is not given, although it sorts between B and D. A loop
// that makes new files therefore does not run into them.
TEST_F(MemoryDosTest, SearchStaysValidWhileTheTreeChanges) {
  for (const char* name : {"A", "B", "C", "D"}) {
    disk.AddFile(std::string("C:\\DIR\\") + name);
  }
  std::unique_ptr<dos::DirSearch> search;
  dos::DirEntry entry;
  // Mask 0 leaves out the directories, dot entries included, so the first entry is A.
  ASSERT_EQ(disk.FindFirst("C:\\DIR\\*", 0, search, entry), dos::kOk);
  EXPECT_EQ(entry.name, "A");
  ASSERT_EQ(disk.DeleteFileWiped("C:\\DIR\\A"), dos::kOk);  // the entry shown
  ASSERT_EQ(disk.DeleteFileWiped("C:\\DIR\\C"), dos::kOk);  // one ahead
  disk.AddFile("C:\\DIR\\BB");                             // added since
  ASSERT_EQ(search->Next(entry), dos::kOk);
  EXPECT_EQ(entry.name, "B");
  ASSERT_EQ(search->Next(entry), dos::kOk);
  EXPECT_EQ(entry.name, "D");
  EXPECT_EQ(search->Next(entry), dos::kNoMoreFiles);

  // The directory itself removed: the search just ends.
  ASSERT_EQ(disk.FindFirst("C:\\DIR\\*", 0, search, entry), dos::kOk);
  // These three are what is left after A and C went and BB came. They must go first because
  // RemoveDirectory refuses a directory that is not empty; the open search does not hold it back.
  for (const char* name : {"B", "BB", "D"}) {
    ASSERT_EQ(disk.DeleteFileWiped(std::string("C:\\DIR\\") + name), dos::kOk);
  }
  ASSERT_EQ(disk.RemoveDirectory("C:\\DIR"), dos::kOk);
  EXPECT_EQ(search->Next(entry), dos::kNoMoreFiles);
}

TEST_F(MemoryDosTest, ReadOnlyDriveRefusesEveryChange) {
  disk.AddFile("C:\\A.TXT", "keep");
  disk.AddDir("C:\\EMPTY");
  disk.AddFile("C:\\FULL\\X.TXT");
  // The tree is built while C: can still be written, then the drive is mapped again as
  // write-protected. Mapping it again keeps its files, as the listing at the end shows.
  disk.MapDrive('C', true);
  // Before anything else: the Linux layer answers so for every change.
  EXPECT_EQ(disk.RemoveDirectory("C:\\FULL"), dos::kWriteProtected);
  std::unique_ptr<dos::TextWriter> writer;
  EXPECT_EQ(disk.CreateFile("C:\\NEW.TXT"), dos::kWriteProtected);
  EXPECT_EQ(disk.CreateFile("C:\\A.TXT"), dos::kWriteProtected);
  EXPECT_EQ(disk.DeleteFileWiped("C:\\A.TXT"), dos::kWriteProtected);
  EXPECT_EQ(disk.SetAttributes("C:\\A.TXT", dos::kReadOnly),
            dos::kWriteProtected);
  EXPECT_EQ(disk.RemoveDirectory("C:\\EMPTY"), dos::kWriteProtected);
  EXPECT_EQ(disk.OpenTextAppend("C:\\A.TXT", writer), dos::kWriteProtected);
  EXPECT_EQ(disk.OpenTextReplace("C:\\A.TXT", writer), dos::kWriteProtected);
  EXPECT_EQ(disk.Listing('C'),
            (Names{"C:\\A.TXT", "C:\\EMPTY\\", "C:\\FULL\\", "C:\\FULL\\X.TXT"}));
  // CreateFile on an existing file would empty it, so the old content shows that the refusal came
  // before any effect.
  EXPECT_EQ(disk.Content("C:\\A.TXT"), "keep");
  EXPECT_EQ(List(disk, "C:\\*.*"), (Names{"A.TXT", "EMPTY", "FULL"}));  // still read
}

TEST_F(MemoryDosTest, DriveThatIsNotReadyFailsListingsAndOpens) {
  disk.AddFile("A:\\X.TXT", "x");
  disk.MapDrive('A', false, false);
  std::unique_ptr<dos::TextReader> reader;
  std::unique_ptr<dos::TextWriter> writer;
  uint8_t attr = 0;
  EXPECT_EQ(disk.DriveMap('A'), dos::kOk);  // present, only not ready
  EXPECT_EQ(disk.OpenTextRead("A:\\X.TXT", reader), dos::kDriveNotReady);
  EXPECT_EQ(disk.OpenTextAppend("A:\\X.TXT", writer), dos::kDriveNotReady);
  EXPECT_EQ(disk.OpenTextReplace("A:\\X.TXT", writer), dos::kDriveNotReady);
  EXPECT_EQ(disk.GetAttributes("A:\\X.TXT", attr), dos::kDriveNotReady);
  EXPECT_EQ(disk.DeleteFileWiped("A:\\X.TXT"), dos::kDriveNotReady);
  EXPECT_EQ(disk.ChangeDirectory("A:\\"), dos::kDriveNotReady);
  // The failed ChangeDirectory leaves the drive at its root, and asking for the current directory
  // works without the drive being ready.
  EXPECT_EQ(disk.GetCurrentDirectory('A'), "A:\\");
  // Exists looks at the stored tree whatever the state of the drive, so a test can check what is
  // there while opens and deletes are refused.
  EXPECT_TRUE(disk.Exists("A:\\X.TXT"));
}

TEST_F(MemoryDosTest, DeleteFileWipedRefusesWhatDosRefuses) {
  disk.AddFile("C:\\RO.TXT", "x", dos::kReadOnly | dos::kArchive);
  disk.AddFile("C:\\HID.TXT", "x", dos::kHidden | dos::kSystem);
  disk.AddDir("C:\\DIR");
  struct Case {
    const char* path;
    int code;
  };
  // A missing name in an existing directory is kFileNotFound, but a missing directory on the way
  // is kPathNotFound. A directory given as the file is denied, not reported as missing. The rows
  // share one disk, so the listing below shows their joint effect.
  const Case cases[] = {
      {"C:\\RO.TXT", dos::kAccessDenied},
      {"C:\\DIR", dos::kAccessDenied},
      {"C:\\MISSING", dos::kFileNotFound},
      {"C:\\NODIR\\X", dos::kPathNotFound},
      {"C:\\HID.TXT", dos::kOk},  // hidden and system files can go
  };
  for (const Case& c : cases) {
    EXPECT_EQ(disk.DeleteFileWiped(c.path), c.code) << c.path;
  }
  EXPECT_EQ(disk.Listing('C'), (Names{"C:\\DIR\\", "C:\\RO.TXT"}));
  // Clearing read-only lets it go.
  ASSERT_EQ(disk.SetAttributes("C:\\RO.TXT", dos::kArchive), dos::kOk);
  EXPECT_EQ(disk.DeleteFileWiped("C:\\RO.TXT"), dos::kOk);
}

// A Yes removes only what the question showed: a file written or replaced
// since the last listing stays, as on the host.
TEST_F(MemoryDosTest, DeleteRemovesOnlyTheFileAsTheLastListingShowedIt) {
  // The rows differ in what gives the change away. The first makes the file longer, the second
  // writes no bytes but sets a time, and the third adds the file anew with the same arguments as
  // before, so a check of the size alone would not do.
  const struct {
    const char* name;
    // Lambdas without captures convert to this plain function pointer. The disk is passed in
    // because each row makes its own.
    void (*change)(MemoryDos&);
  } cases[] = {
      {"grown", [](MemoryDos& d) { d.WriteToFile("C:\\X.DAT", "27 bytes of new data......"); }},
      {"written, same size", [](MemoryDos& d) { d.WriteToFile("C:\\X.DAT", "", 0x21020000); }},
      {"renamed over", [](MemoryDos& d) { d.AddFile("C:\\X.DAT"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate disk for each row keeps the listing made in one row from counting as the last
    // look in the next.
    MemoryDos d;
    d.AddFile("C:\\X.DAT");
    // This listing fixes the state that the delete is later compared with, so it must come before
    // the change.
    ASSERT_EQ(List(d, "C:\\X.*"), Names{"X.DAT"});
    c.change(d);
    EXPECT_EQ(d.DeleteFileWiped("C:\\X.DAT"), dos::kAccessDenied);
    EXPECT_TRUE(d.Exists("C:\\X.DAT"));
    // Listed again, it is what the program has seen.
    ASSERT_EQ(List(d, "C:\\*.*"), Names{"X.DAT"});
    EXPECT_EQ(d.DeleteFileWiped("C:\\X.DAT"), dos::kOk);
  }
}

// With more than one link, SetAttributes answers kOk but leaves the stored attributes alone, since
// the file's other names would change too. Find shows what is stored, and GetAttributes shows what
// the program last asked for.
TEST_F(MemoryDosTest, AttributesOfAFileWithOtherLinksStayOnDisk) {
  disk.AddFile("C:\\RO.BAK", "shared", dos::kReadOnly | dos::kArchive);
  disk.SetLinks("C:\\RO.BAK", 2);
  EXPECT_EQ(disk.SetAttributes("C:\\RO.BAK", dos::kArchive), dos::kOk);
  EXPECT_EQ(disk.Find("C:\\RO.BAK")->attr, dos::kReadOnly | dos::kArchive);
  uint8_t attr = 0;
  ASSERT_EQ(disk.GetAttributes("C:\\RO.BAK", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kArchive);  // the program sees what it asked for
  // The delete goes by the attributes the program set. By the stored ones, still read-only, it
  // would be refused with kAccessDenied.
  EXPECT_EQ(disk.DeleteFileWiped("C:\\RO.BAK"), dos::kOk);

  disk.AddFile("C:\\RW.BAK", "shared");
  disk.SetLinks("C:\\RW.BAK", 3);
  EXPECT_EQ(disk.SetAttributes("C:\\RW.BAK", dos::kReadOnly | dos::kHidden), dos::kOk);
  // The stored value is still the one AddFile gives by default, so neither read-only nor hidden
  // reached the disk.
  EXPECT_EQ(disk.Find("C:\\RW.BAK")->attr, dos::kArchive);
}

TEST_F(MemoryDosTest, RemoveDirectoryOnlyRemovesEmptyUnusedDirectories) {
  disk.AddFile("C:\\FULL\\X");
  disk.AddFile("C:\\FILE");
  disk.AddDir("C:\\EMPTY");
  disk.AddDir("C:\\HERE");
  // C:\HERE is as empty as C:\EMPTY. Being the current directory is the one difference, and it
  // turns kOk into kAccessDenied.
  disk.SetCurrentDirectory("C:\\HERE");
  struct Case {
    const char* path;
    int code;
  };
  // A file given as the directory is reported as a missing path, like a name that does not exist.
  // The root is refused as well.
  const Case cases[] = {
      {"C:\\FULL", dos::kAccessDenied}, {"C:\\MISSING", dos::kPathNotFound},
      {"C:\\FILE", dos::kPathNotFound}, {"C:\\HERE", dos::kAccessDenied},
      {"C:\\", dos::kAccessDenied},     {"C:\\EMPTY", dos::kOk},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(disk.RemoveDirectory(c.path), c.code) << c.path;
  }
  EXPECT_FALSE(disk.Exists("C:\\EMPTY"));
  EXPECT_TRUE(disk.Exists("C:\\FULL\\X"));
}

TEST_F(MemoryDosTest, CreateFileMakesEmptyOrTruncates) {
  disk.AddFile("C:\\OLD.TXT", "content");
  // This file has a size of 1,073,741,824 but no content given, so CreateFile must reset the size
  // as well as the text. The search below checks that through entry.size.
  disk.AddSizedFile("C:\\BIG.DAT", 1 << 30);
  disk.AddDir("C:\\DIR");
  EXPECT_EQ(disk.CreateFile("C:\\NEW.TXT"), dos::kOk);
  EXPECT_EQ(disk.CreateFile("C:\\OLD.TXT"), dos::kOk);
  EXPECT_EQ(disk.CreateFile("C:\\BIG.DAT"), dos::kOk);
  EXPECT_EQ(disk.CreateFile("C:\\DIR"), dos::kAccessDenied);
  EXPECT_EQ(disk.CreateFile("C:\\NODIR\\X"), dos::kPathNotFound);
  EXPECT_TRUE(disk.Exists("C:\\NEW.TXT"));
  EXPECT_EQ(disk.Content("C:\\OLD.TXT"), "");
  std::unique_ptr<dos::DirSearch> search;
  dos::DirEntry entry;
  ASSERT_EQ(disk.FindFirst("C:\\BIG.DAT", 0, search, entry), dos::kOk);
  EXPECT_EQ(entry.size, 0);
  // The refused CreateFile must not have put a file in the directory's place.
  EXPECT_TRUE(disk.Find("C:\\DIR")->IsDir());
}

// As on the host, only a file's read-only mark changes: hidden follows
// from a dot name, system from a special file, and a directory stays one.
TEST_F(MemoryDosTest, OnlyAFilesReadOnlyMarkChanges) {
  disk.AddFile("C:\\A.TXT");
  disk.AddFile("C:\\DOT", "", dos::kArchive | dos::kHidden);
  disk.AddFile("C:\\FIFO", "", dos::kSystem);
  disk.AddDir("C:\\DIR");
  uint8_t attr = 0;
  // The request names read-only and hidden but not archive. Read-only is added, hidden is dropped
  // and archive stays, so the result is not simply the value passed in.
  ASSERT_EQ(disk.SetAttributes("C:\\A.TXT", dos::kReadOnly | dos::kHidden),
            dos::kOk);
  ASSERT_EQ(disk.GetAttributes("C:\\A.TXT", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kArchive | dos::kReadOnly);
  ASSERT_EQ(disk.SetAttributes("C:\\DOT", dos::kArchive), dos::kOk);
  ASSERT_EQ(disk.GetAttributes("C:\\DOT", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kArchive | dos::kHidden);
  // On a system entry even the read-only mark is ignored, yet the call answers kOk. The directory
  // below behaves the same way, so kOk does not prove that a mark was set.
  ASSERT_EQ(disk.SetAttributes("C:\\FIFO", dos::kReadOnly), dos::kOk);
  ASSERT_EQ(disk.GetAttributes("C:\\FIFO", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kSystem);
  ASSERT_EQ(disk.SetAttributes("C:\\DIR", dos::kArchive | dos::kReadOnly), dos::kOk);
  ASSERT_EQ(disk.GetAttributes("C:\\DIR", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kDirectory);
  EXPECT_EQ(disk.GetAttributes("C:\\NONE", attr), dos::kFileNotFound);
  EXPECT_EQ(disk.GetAttributes("C:\\NODIR\\X", attr), dos::kPathNotFound);
  EXPECT_EQ(disk.SetAttributes("C:\\NONE", 0), dos::kFileNotFound);
}

TEST_F(MemoryDosTest, CurrentDirectoryPerDrive) {
  disk.MapDrive('D');
  disk.AddDir("C:\\WORK\\SUB");
  disk.AddFile("D:\\DATA\\X.TXT");
  EXPECT_EQ(disk.GetCurrentDirectory(0), "C:\\");
  // The three forms of path follow: \WORK starts at the root of the current drive, SUB starts at
  // C:\WORK and gives C:\WORK\SUB, and D:DATA starts at the current directory of D:, which is
  // still its root.
  ASSERT_EQ(disk.ChangeDirectory("\\WORK"), dos::kOk);
  ASSERT_EQ(disk.ChangeDirectory("SUB"), dos::kOk);
  ASSERT_EQ(disk.ChangeDirectory("D:DATA"), dos::kOk);
  EXPECT_EQ(disk.CurrentDrive(), 'C');  // changing D:'s does not change drive
  EXPECT_EQ(disk.GetCurrentDirectory(0), "C:\\WORK\\SUB");
  EXPECT_EQ(disk.GetCurrentDirectory('C'), "C:\\WORK\\SUB");
  // The drive may be a letter in either case or a number, where 0 stands for the current drive. An
  // unmapped letter such as Q gives its root, not an error.
  EXPECT_EQ(disk.GetCurrentDirectory('d'), "D:\\DATA");
  EXPECT_EQ(disk.GetCurrentDirectory(4), "D:\\DATA");  // 1 is A:
  EXPECT_EQ(disk.GetCurrentDirectory('Q'), "Q:\\");
  EXPECT_EQ(disk.ChangeDirectory("C:\\NONE"), dos::kPathNotFound);
  EXPECT_EQ(disk.ChangeDirectory("D:\\DATA\\X.TXT"), dos::kPathNotFound);
  // The failed change to a file just above has left the old directory in place.
  EXPECT_EQ(disk.GetCurrentDirectory('D'), "D:\\DATA");
  // Relative paths are taken from the current directory of their drive.
  EXPECT_TRUE(disk.Exists("D:X.TXT"));
  // The current directory is C:\WORK\SUB, so the pattern lists C:\WORK. That is a subdirectory
  // itself and has dot entries.
  EXPECT_EQ(List(disk, "..\\*.*"), (Names{".", "..", "SUB"}));
  ASSERT_EQ(disk.ChangeDirectory("C:\\"), dos::kOk);
  EXPECT_EQ(disk.GetCurrentDirectory(0), "C:\\");

  // Unlike ChangeDirectory, this call also makes the drive of the path the current one.
  disk.SetCurrentDirectory("D:\\DATA");
  EXPECT_EQ(disk.CurrentDrive(), 'D');
  EXPECT_EQ(disk.DriveMap('D'), dos::kOk);
  EXPECT_EQ(disk.DriveMap('E'), dos::kInvalidDrive);
  disk.UnmapDrive('D');
  EXPECT_EQ(disk.DriveMap('D'), dos::kInvalidDrive);
}

std::vector<std::string> ReadAll(dos::Dos& disk, const std::string& path) {
  std::unique_ptr<dos::TextReader> reader;
  std::vector<std::string> lines;
  EXPECT_EQ(disk.OpenTextRead(path, reader), dos::kOk);
  // EXPECT_EQ notes a failed open but does not stop the function, and ASSERT_EQ cannot be used
  // where a value is returned. Without this check the loop would call through a null reader.
  if (!reader) return lines;
  std::string line;
  while (reader->ReadLine(line) == dos::kOk) lines.push_back(line);
  // The loop stops at any code other than kOk. This further read checks that it stopped at the end
  // of the text, and that the end is reported again when asked.
  EXPECT_EQ(reader->ReadLine(line), dos::kNoMoreFiles);
  return lines;
}

TEST_F(MemoryDosTest, ReadsTextLines) {
  struct Case {
    std::string content;
    Names lines;
  };
  // A lone LF ends a line as CR LF does, and a last line without an end still counts. Byte 0x1A
  // ends the text: B before it is given and the rest is not, while right after a line end it adds
  // no empty line. Of 300 characters the first 255 are kept and the other 45 are dropped, not
  // carried into the next line.
  const Case cases[] = {
      {"", {}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},
      {"A\nB\n", {"A", "B"}},
      {"\r\n\r\nX", {"", "", "X"}},
      {"A\r\nB\x1A" "C\r\nD", {"A", "B"}},
      {"A\r\n\x1A", {"A"}},
      {std::string(300, 'x') + "\r\nNEXT", {std::string(255, 'x'), "NEXT"}},
  };
  for (const Case& c : cases) {
    // Adding the same path again replaces the content, so each row reads its own text.
    disk.AddFile("C:\\T.TXT", c.content);
    EXPECT_EQ(ReadAll(disk, "C:\\T.TXT"), c.lines) << c.content;
  }
  std::unique_ptr<dos::TextReader> reader;
  disk.AddDir("C:\\DIR");
  EXPECT_EQ(disk.OpenTextRead("C:\\NONE.TXT", reader), dos::kFileNotFound);
  EXPECT_EQ(disk.OpenTextRead("C:\\NODIR\\X", reader), dos::kPathNotFound);
  EXPECT_EQ(disk.OpenTextRead("C:\\DIR", reader), dos::kAccessDenied);
}

TEST_F(MemoryDosTest, AppendWritesLinesToAnExistingFileOnly) {
  std::unique_ptr<dos::TextWriter> writer;
  EXPECT_EQ(disk.OpenTextAppend("C:\\LOG.TXT", writer), dos::kFileNotFound);
  EXPECT_EQ(writer, nullptr);
  disk.AddFile("C:\\LOG.TXT", "old\r\n");
  ASSERT_EQ(disk.OpenTextAppend("C:\\LOG.TXT", writer), dos::kOk);
  EXPECT_EQ(writer->WriteLine("one"), dos::kOk);
  EXPECT_EQ(writer->WriteLine(""), dos::kOk);
  EXPECT_EQ(writer->Close(), dos::kOk);
  // WriteLine ends what it writes with CR LF, so the empty line adds just those two bytes after
  // "one".
  EXPECT_EQ(disk.Content("C:\\LOG.TXT"), "old\r\none\r\n\r\n");
  disk.AddFile("C:\\RO.TXT", "", dos::kReadOnly);
  EXPECT_EQ(disk.OpenTextAppend("C:\\RO.TXT", writer), dos::kAccessDenied);
}

TEST_F(MemoryDosTest, ReplaceKeepsTheOldContentUntilClose) {
  disk.AddFile("C:\\CFG\\VELMOR.CFG", "old\r\n");
  disk.SetCurrentDirectory("C:\\CFG");
  std::unique_ptr<dos::TextWriter> writer;
  ASSERT_EQ(disk.OpenTextReplace("VELMOR.CFG", writer), dos::kOk);
  disk.SetCurrentDirectory("C:\\");  // the writer keeps its full path
  EXPECT_EQ(writer->WriteLine("new"), dos::kOk);
  EXPECT_EQ(disk.Content("C:\\CFG\\VELMOR.CFG"), "old\r\n");
  EXPECT_EQ(writer->Close(), dos::kOk);
  EXPECT_EQ(disk.Content("C:\\CFG\\VELMOR.CFG"), "new\r\n");
  // Had the name been resolved at Close, after the change of directory, the file would have
  // appeared here in the root.
  EXPECT_FALSE(disk.Exists("C:\\VELMOR.CFG"));

  // Abandoned without Close: nothing changes.
  ASSERT_EQ(disk.OpenTextReplace("C:\\CFG\\VELMOR.CFG", writer), dos::kOk);
  EXPECT_EQ(writer->WriteLine("lost"), dos::kOk);
  // Destroying the writer without Close drops the line it held, although WriteLine had answered
  // kOk.
  writer.reset();
  EXPECT_EQ(disk.Content("C:\\CFG\\VELMOR.CFG"), "new\r\n");

  // A new file appears only at Close.
  ASSERT_EQ(disk.OpenTextReplace("C:\\NEW.REP", writer), dos::kOk);
  EXPECT_FALSE(disk.Exists("C:\\NEW.REP"));
  // No line was written, so Close alone is enough to create the file.
  EXPECT_EQ(writer->Close(), dos::kOk);
  EXPECT_TRUE(disk.Exists("C:\\NEW.REP"));

  disk.AddDir("C:\\DIR");
  EXPECT_EQ(disk.OpenTextReplace("C:\\DIR", writer), dos::kAccessDenied);
  EXPECT_EQ(disk.OpenTextReplace("C:\\NODIR\\X", writer), dos::kPathNotFound);
}

TEST_F(MemoryDosTest, EnvironmentExecAndTerminate) {
  disk.SetEnv("PATH", "C:\\DOS;C:\\BIN");
  EXPECT_EQ(disk.GetEnv("PATH"), "C:\\DOS;C:\\BIN");
  // A variable that was not set reads as an empty string.
  EXPECT_EQ(disk.GetEnv("COMSPEC"), "");

  // The results are used in turn: the first call gets 8 and the second 0, and later calls repeat
  // the last one.
  disk.SetExecResults({8, 0});
  EXPECT_EQ(disk.Exec("C:\\COMMAND.COM", "/C A.BAT X"), 8);
  EXPECT_EQ(disk.Exec("", "/C A.BAT Y"), 0);
  EXPECT_EQ(disk.Exec("", "/C A.BAT Z"), 0);  // the last result holds
  // This must be an ASSERT, since the lines below index the list and a short one would be read
  // past its end.
  ASSERT_EQ(disk.ExecCalls().size(), 3u);
  EXPECT_EQ(disk.ExecCalls()[0].program, "C:\\COMMAND.COM");
  EXPECT_EQ(disk.ExecCalls()[1].tail, "/C A.BAT Y");

  disk.SetExecutableImage("image");
  std::string image;
  EXPECT_EQ(disk.ReadExecutableImage(image), dos::kOk);
  EXPECT_EQ(image, "image");

  // Terminate must not return to its caller. It leaves by an exception that carries the exit code,
  // which lets the test go on; FAIL reports a plain return.
  try {
    disk.Terminate(255);
    FAIL() << "Terminate returned";
  } catch (const dos::ProgramTerminated& end) {
    EXPECT_EQ(end.exitCode, 255);
  }
}

// A directory comes before its contents and is marked by a final backslash. DOC and OLD are listed
// although they were made just as parents of a file. A drive without a tree gives an empty list.
TEST_F(MemoryDosTest, ListingGivesTheWholeTreeInOrder) {
  disk.AddFile("C:\\DOC\\OLD\\X.BAK");
  disk.AddFile("C:\\A.TXT");
  disk.AddDir("C:\\DOC\\EMPTY");
  disk.AddFile("D:\\ELSEWHERE");
  EXPECT_EQ(disk.Listing('C'),
            (Names{"C:\\A.TXT", "C:\\DOC\\", "C:\\DOC\\EMPTY\\",
                   "C:\\DOC\\OLD\\", "C:\\DOC\\OLD\\X.BAK"}));
  EXPECT_EQ(disk.Listing('D'), (Names{"D:\\ELSEWHERE"}));
  EXPECT_EQ(disk.Listing('E'), Names{});
}

}  // namespace
