// The Windows DOS on what only Windows has: the files' own attributes set
// natively, links and junctions that are entries of their own, names that
// cmd.exe would take as its own syntax, changes checked by file ID, the
// system's own folders, the volume's short names, and paths of any length;
// and the host's rules as Windows keeps them: the host paths shown at
// questions, the mapped folders that must be there, the home's choice.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos_names.h"
#include "platform/host_path_cases.h"
#include "platform/windows/home_choice.h"
#include "platform/windows/wide.h"
#include "platform/windows/win_tree.h"
#include <winioctl.h>
#include "platform/windows/windows_dos.h"

namespace {

class WindowsDosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.MakeDir("c/sub");
    wchar_t cwd[MAX_PATH];
    if (::GetCurrentDirectoryW(MAX_PATH, cwd) != 0) savedCwd_ = cwd;
  }
  void TearDown() override {
    dos_.reset();
    if (!savedCwd_.empty()) ::SetCurrentDirectoryW(savedCwd_.c_str());
  }
  // The Dos on C: = the tree's c, started in start, with these folders as
  // the system's own.
  dos::WindowsDos& Dos(const std::vector<std::string>& systemDirs = {}, const std::string& start = "c") {
    if (!dos_) {
      EXPECT_TRUE(::SetCurrentDirectoryW(tree_.Wide(start).c_str()));
      std::string error;
      EXPECT_TRUE(dos::WindowsDos::Create(Options(systemDirs), dos_, error)) << error;
    }
    return *dos_;
  }
  dos::WindowsDos::Options Options(const std::vector<std::string>& systemDirs) {
    dos::WindowsDos::Options options;
    std::string error;
    EXPECT_TRUE(dos::ParseWindowsDriveMap("C=" + tree_.Path("c"), options.drives, error)) << error;
    for (const std::string& dir : systemDirs) options.systemDirs.push_back(tree_.Wide(dir));
    options.home = tree_.Wide("home");
    return options;
  }
  int FindFirst(const std::string& pattern) {
    std::unique_ptr<dos::DirSearch> search;
    dos::DirEntry entry;
    return Dos().FindFirst(pattern, dos::kAllEntries, search, entry);
  }
  std::vector<std::string> List(const std::string& pattern) {
    std::vector<std::string> found;
    std::unique_ptr<dos::DirSearch> search;
    dos::DirEntry entry;
    for (int code = Dos().FindFirst(pattern, dos::kAllEntries, search, entry); code == dos::kOk;
         code = search->Next(entry)) {
      if (entry.name != "." && entry.name != "..") {
        found.push_back(entry.name + " " + std::to_string(entry.attr));
      }
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  std::string Read(const std::string& relative) { return tree_.ReadFile(relative); }

  // A link or junction to a directory outside the drive, made as c/link, is an
  // entry of its own: listed, never entered, never a way to a change, and its
  // removal removes the link alone.
  void ExpectLinkAlone() {
    const DWORD attributes = tree_.Attributes("c/link");
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      GTEST_SKIP() << "the system does not show the link as a reparse point";
    }
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(tree_.Wide("c/link").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
      GTEST_SKIP() << "the system lists no such link (Wine shows it to GetFileAttributesW only)";
    }
    ::FindClose(find);
    EXPECT_EQ(List("C:\\*.*"), (std::vector<std::string>{"LINK 32", "SUB 16"}));
    std::unique_ptr<dos::DirSearch> search;
    dos::DirEntry entry;
    EXPECT_EQ(Dos().FindFirst("C:\\LINK\\*.*", dos::kAllEntries, search, entry), dos::kPathNotFound);
    EXPECT_EQ(Dos().DeleteFileWiped("C:\\LINK\\PRECIOUS.BAK"), dos::kPathNotFound);
    EXPECT_EQ(Dos().RemoveDirectory("C:\\LINK"), dos::kPathNotFound);
    EXPECT_EQ(Dos().DeleteFileWiped("C:\\LINK"), dos::kOk);
    EXPECT_FALSE(tree_.Exists("c/link"));
    EXPECT_EQ(Read("outside/precious.bak"), "keep");
  }

  win_test::WinTree tree_;
  std::wstring savedCwd_;
  std::unique_ptr<dos::WindowsDos> dos_;
};

// A home on no drive of the map is a drive of its own, made at start and
// left out of the drive map; one run at a time holds it (another thread
// stands for another run: the mutex is its owner thread's).
TEST_F(WindowsDosTest, TheHomeIsADriveOfItsOwnHeldByOneRunAtATime) {
  dos::WindowsDos::Options options;
  std::string error;
  ASSERT_TRUE(dos::ParseWindowsDriveMap("C=" + tree_.Path("c"), options.drives, error)) << error;
  options.home = tree_.Wide("outside\\velmor");
  ASSERT_TRUE(::SetCurrentDirectoryW(tree_.Wide("c").c_str()));
  ASSERT_TRUE(dos::WindowsDos::Create(options, dos_, error)) << error;
  EXPECT_TRUE(tree_.Exists("outside/velmor"));
  EXPECT_EQ(dos_->ExecutablePath(), "Z:\\VELMOR.EXE");
  EXPECT_EQ(dos_->DriveMap('Z'), dos::kInvalidDrive);
  EXPECT_EQ(dos_->CreateFile("Z:\\VELMOR.REP"), dos::kOk);
  EXPECT_TRUE(tree_.Exists("outside/velmor/VELMOR.REP"));
  const std::string path = dos_->GetEnv("PATH");
  EXPECT_EQ(path.substr(path.size() - 3), "Z:\\") << path;

  std::unique_ptr<dos::WindowsDos> second;
  std::string refused;
  std::thread([&] { dos::WindowsDos::Create(options, second, refused); }).join();
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(refused.rfind("VELMOR_HOME: the home ", 0), 0u) << refused;
  EXPECT_NE(refused.find(" is in use by process " + std::to_string(::GetCurrentProcessId())),
            std::string::npos)
      << refused;
  dos_.reset();  // the first run has ended
  std::thread([&] {
    EXPECT_TRUE(dos::WindowsDos::Create(options, second, refused)) << refused;
    second.reset();
  }).join();
}

TEST_F(WindowsDosTest, AttributesAreTheFilesOwn) {
  tree_.WriteFile("c/sys.dat", "s");
  tree_.SetAttributes("c/sys.dat", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
  tree_.WriteFile("c/ro.txt", "r");
  tree_.SetAttributes("c/ro.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  uint8_t attr = 0;
  ASSERT_EQ(Dos().GetAttributes("C:\\SYS.DAT", attr), dos::kOk);
  EXPECT_EQ(attr & (dos::kSystem | dos::kHidden | dos::kReadOnly), dos::kSystem | dos::kHidden);
  ASSERT_EQ(Dos().GetAttributes("C:\\RO.TXT", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kReadOnly | dos::kArchive);
  // Set through the layer, seen by the system.
  ASSERT_EQ(Dos().SetAttributes("C:\\RO.TXT", dos::kArchive), dos::kOk);
  EXPECT_EQ(tree_.Attributes("c/ro.txt") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(Dos().DeleteFileWiped("C:\\RO.TXT"), dos::kOk);
  EXPECT_FALSE(tree_.Exists("c/ro.txt"));
  // The system file is only passed by a search without the system bit.
  std::unique_ptr<dos::DirSearch> search;
  dos::DirEntry entry;
  EXPECT_EQ(Dos().FindFirst("C:\\SYS.DAT", 0, search, entry), dos::kNoMoreFiles);
}

// Makes c/link a junction to outside through the reparse point ioctl, as
// "mklink /J" does; false (and why) when the system refuses.
bool MakeJunction(const win_test::WinTree& tree, std::string& why) {
  if (!::CreateDirectoryW(tree.Wide("c/link").c_str(), nullptr)) {
    why = "no directory for the junction";
    return false;
  }
  HANDLE dir = ::CreateFileW(tree.Wide("c/link").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (dir == INVALID_HANDLE_VALUE) {
    why = "the directory cannot be opened for its reparse point";
    return false;
  }
  const std::wstring print = tree.Wide("outside");
  const std::wstring substitute = L"\\??\\" + print;
  // The mount-point form of the reparse data: four offsets and lengths in
  // bytes, then both names, each ending in a NUL.
  std::vector<uint8_t> data(16 + 2 * (substitute.size() + print.size() + 2), 0);
  auto put16 = [&data](size_t at, size_t value) {
    data[at] = static_cast<uint8_t>(value);
    data[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(data.data(), &tag, sizeof tag);
  put16(4, data.size() - 8);
  put16(8, 0);
  put16(10, 2 * substitute.size());
  put16(12, 2 * (substitute.size() + 1));
  put16(14, 2 * print.size());
  std::memcpy(data.data() + 16, substitute.data(), 2 * substitute.size());
  std::memcpy(data.data() + 16 + 2 * (substitute.size() + 1), print.data(), 2 * print.size());
  DWORD returned = 0;
  const bool made = ::DeviceIoControl(dir, FSCTL_SET_REPARSE_POINT, data.data(),
                                      static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr);
  const DWORD error = ::GetLastError();
  ::CloseHandle(dir);
  if (!made) {
    why = "no junction can be made here (error " + std::to_string(error) + ")";
    ::RemoveDirectoryW(tree.Wide("c/link").c_str());
  }
  return made;
}

TEST_F(WindowsDosTest, ALinkIsAnEntryOfItsOwnAndNeverEntered) {
  tree_.MakeDir("outside");
  tree_.WriteFile("outside/precious.bak", "keep");
  const DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2;  // unprivileged
  if (!::CreateSymbolicLinkW(tree_.Wide("c/link").c_str(), tree_.Wide("outside").c_str(), flags)) {
    GTEST_SKIP() << "no symbolic link can be made here (error " << ::GetLastError() << ")";
  }
  ExpectLinkAlone();
}

TEST_F(WindowsDosTest, AJunctionIsAnEntryOfItsOwnAndNeverEntered) {
  tree_.MakeDir("outside");
  tree_.WriteFile("outside/precious.bak", "keep");
  std::string why;
  if (!MakeJunction(tree_, why)) GTEST_SKIP() << why;
  ExpectLinkAlone();
}

TEST_F(WindowsDosTest, AMovedDirectoryLeadsNoChangeOutOfTheDrive) {
  tree_.WriteFile("c/sub/a.bak", "a");
  std::unique_ptr<dos::DirSearch> search;
  dos::DirEntry entry;
  ASSERT_EQ(Dos().FindFirst("C:\\SUB\\*.BAK", 0, search, entry), dos::kOk);
  tree_.MakeDir("outside");
  ASSERT_TRUE(::MoveFileW(tree_.Wide("c/sub").c_str(), tree_.Wide("outside/sub").c_str()));
  EXPECT_NE(Dos().DeleteFileWiped("C:\\SUB\\A.BAK"), dos::kOk);
  EXPECT_EQ(Read("outside/sub/a.bak"), "a");
}

// cmd.exe takes & | < > ^ % ! ( ) , ; = and blanks as its own; DOS names
// and Windows names may hold most of them. VELMOR.BAT must be the one
// program run, with the item as %1 in quotes and as "%~1" without them, so
// that its commands (copy %1 ...) act on the item itself; an item that cmd
// would expand (%NAME%) or read as another file (a trailing dot) is not
// handed to it at all.
TEST_F(WindowsDosTest, NoNameMakesTheInterpreterRunAnythingElse) {
  // "set NAME" writes the value as it is, without parsing it again.
  tree_.WriteFile("c/velmor.bat",
                  "@set VELMORPLAIN=%1\r\n"
                  "@set \"VELMORBARE=%~1\"\r\n"
                  "@set VELMORPLAIN>>\"%~dp0seen.txt\"\r\n"
                  "@set VELMORBARE>>\"%~dp0seen.txt\"\r\n"
                  "@copy %1 \"%~dp0dest\\\" >nul\r\n");
  tree_.MakeDir("c/dest");
  // What cmd would run if it split a name: nothing may ever write ran.txt.
  const std::string canary = "@echo ran>>\"%~dp0ran.txt\"\r\n";
  for (const char* name : {"c/B.BAK.bat", "c/canary.bat", "c/sub/canary.bat"}) tree_.WriteFile(name, canary);
  const std::vector<std::string> names = {
      "A&B.BAK",     "x&canary&.bak", "X^Y.TMP",        "(1).BAK",      "!A!.TMP",      "A^&B.TMP",
      "it's.bak",    "a,b;c=d.bak",   "my notes.bak",   "a)&canary&(.bak",
      "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.bak"};  // Cyrillic
  std::vector<std::string_view> hostNames(names.begin(), names.end());
  std::sort(hostNames.begin(), hostNames.end());
  std::vector<std::string_view> all = hostNames;
  all.push_back("canary.bat");
  std::sort(all.begin(), all.end());
  const std::vector<std::string> dosNames = dos::AssignDosNames(all, dos::CodePage::k437);
  std::string expected;
  for (const std::string_view name : all) {
    if (name == "canary.bat") continue;
    tree_.WriteFile("c/sub/" + std::string(name), "data of " + std::string(name));
  }
  for (size_t i = 0; i < all.size(); ++i) {
    const std::string name(all[i]);
    if (name == "canary.bat") continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(Dos().Exec("", "/C C:\\VELMOR.BAT C:\\SUB\\" + dosNames[i]), dos::kOk);
    EXPECT_EQ(Read("c/dest/" + name), "data of " + name);
    // cmd writes the names in its own code page: compared where it is ASCII.
    if (static_cast<unsigned char>(name[0]) < 0x80) {
      expected += "VELMORPLAIN=\"" + tree_.Path("c/sub/" + name) + "\"\r\n";
      expected += "VELMORBARE=" + tree_.Path("c/sub/" + name) + "\r\n";
    }
  }
  for (const char* name : {"100%.BAK", "%OS%.TMP"}) {
    SCOPED_TRACE(name);
    tree_.WriteFile(std::string("c/sub/") + name, "x");
    EXPECT_EQ(Dos().Exec("", std::string("/C C:\\VELMOR.BAT C:\\SUB\\") + name), dos::kFileNotFound);
  }
  // The ASCII names come first in byte order; the Cyrillic one's lines last.
  const std::string seen = Read("c/seen.txt");
  EXPECT_EQ(seen.substr(0, expected.size()), expected);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), '\n'), static_cast<long>(2 * names.size()));
  EXPECT_FALSE(tree_.Exists("c/ran.txt"));
  EXPECT_FALSE(tree_.Exists("c/sub/ran.txt"));
}

// The quoting of a path for cmd: always in quotes; no form for what cmd
// expands even there, nor for a name that Win32 would read as another.
TEST(QuoteForCmd, QuotesEveryPathAndRefusesWhatCmdWouldChange) {
  const struct {
    const wchar_t* path;
    const wchar_t* quoted;  // null: refused
  } cases[] = {
      {L"C:\\a.bak", L"\"C:\\a.bak\""},
      {L"C:\\x&ver&.bak", L"\"C:\\x&ver&.bak\""},
      {L"C:\\a^b (1)!;,=.bak", L"\"C:\\a^b (1)!;,=.bak\""},
      {L"\\\\srv\\share\\a b.tmp", L"\"\\\\srv\\share\\a b.tmp\""},
      {L"C:\\100%.bak", nullptr},
      {L"C:\\a\"b", nullptr},
      {L"C:\\trail.bak.", nullptr},
      {L"C:\\dir \\a.bak", nullptr},
      {L"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(dos::WideToUtf8(c.path));
    std::wstring quoted;
    EXPECT_EQ(dos::QuoteForCmd(c.path, quoted), c.quoted != nullptr);
    if (c.quoted != nullptr) {
      EXPECT_EQ(quoted, c.quoted);
    }
  }
}

TEST(Win32Path, EveryPathTakesTheFormWithoutALengthLimit) {
  const struct {
    const wchar_t* path;
    const wchar_t* win32;
  } cases[] = {
      {L"C:\\", L"\\\\?\\C:\\"},
      {L"Z:\\tmp\\a b", L"\\\\?\\Z:\\tmp\\a b"},
      {L"\\\\srv\\share\\dir", L"\\\\?\\UNC\\srv\\share\\dir"},
      {L"\\\\?\\C:\\x", L"\\\\?\\C:\\x"},
      {L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::Win32Path(c.path), c.win32) << dos::WideToUtf8(c.path);
}

// A file put in the place of the one listed, with its name, size and time,
// is another file: neither removed nor changed.
TEST_F(WindowsDosTest, AFileReplacedByACopyIsLeftAlone) {
  tree_.WriteFile("c/sub/a.bak", "aa");
  ASSERT_EQ(FindFirst("C:\\SUB\\*.BAK"), dos::kOk);
  tree_.MakeDir("outside");
  ASSERT_TRUE(::MoveFileW(tree_.Wide("c/sub/a.bak").c_str(), tree_.Wide("outside/a.bak").c_str()));
  tree_.WriteFile("c/sub/a.bak", "aa");
  tree_.CopyWriteTime("outside/a.bak", "c/sub/a.bak");
  EXPECT_EQ(Dos().SetAttributes("C:\\SUB\\A.BAK", dos::kReadOnly), dos::kAccessDenied);
  EXPECT_EQ(Dos().DeleteFileWiped("C:\\SUB\\A.BAK"), dos::kAccessDenied);
  EXPECT_EQ(Read("c/sub/a.bak"), "aa");
  EXPECT_EQ(tree_.Attributes("c/sub/a.bak") & FILE_ATTRIBUTE_READONLY, 0u);
  // Listed again, it is the one shown, and goes.
  ASSERT_EQ(FindFirst("C:\\SUB\\*.BAK"), dos::kOk);
  EXPECT_EQ(Dos().DeleteFileWiped("C:\\SUB\\A.BAK"), dos::kOk);
  EXPECT_FALSE(tree_.Exists("c/sub/a.bak"));
}

// A directory put in the place of the one being walked, holding a copy of
// what was shown, leads no change: not the directory listed.
TEST_F(WindowsDosTest, ADirectoryReplacedByACopyLeadsNoChange) {
  tree_.WriteFile("c/sub/a.bak", "aa");
  tree_.MakeDir("c/sub/empty");
  ASSERT_EQ(FindFirst("C:\\SUB\\*.*"), dos::kOk);
  tree_.MakeDir("outside");
  ASSERT_TRUE(::MoveFileW(tree_.Wide("c/sub").c_str(), tree_.Wide("outside/sub").c_str()));
  tree_.WriteFile("c/sub/a.bak", "aa");
  tree_.CopyWriteTime("outside/sub/a.bak", "c/sub/a.bak");
  tree_.MakeDir("c/sub/empty");
  EXPECT_NE(Dos().DeleteFileWiped("C:\\SUB\\A.BAK"), dos::kOk);
  EXPECT_NE(Dos().RemoveDirectory("C:\\SUB\\EMPTY"), dos::kOk);
  EXPECT_EQ(Read("c/sub/a.bak"), "aa");
  EXPECT_TRUE(tree_.Exists("c/sub/empty"));
  EXPECT_EQ(Read("outside/sub/a.bak"), "aa");
}

// The system's own folders are shown, never listed, entered nor removed,
// wherever the walk meets them; a drive whose root is one of them is the
// user's own choice. A start inside one is none.
TEST_F(WindowsDosTest, TheSystemsOwnFoldersAreShownButNeverListed) {
  tree_.WriteFile("c/windows/old.bak", "keep");
  tree_.MakeDir("c/programs/empty");
  Dos({"c/windows", "c/programs"});
  EXPECT_EQ(List("C:\\*.*"), (std::vector<std::string>{"PROGRAMS 16", "SUB 16", "WINDOWS 16"}));
  EXPECT_EQ(FindFirst("C:\\WINDOWS\\*.*"), dos::kAccessDenied);
  EXPECT_EQ(Dos().DeleteFileWiped("C:\\WINDOWS\\OLD.BAK"), dos::kAccessDenied);
  EXPECT_EQ(Dos().RemoveDirectory("C:\\PROGRAMS\\EMPTY"), dos::kAccessDenied);
  EXPECT_EQ(Dos().RemoveDirectory("C:\\PROGRAMS"), dos::kAccessDenied);
  EXPECT_EQ(Read("c/windows/old.bak"), "keep");
  EXPECT_TRUE(tree_.Exists("c/programs/empty"));

  dos_.reset();
  dos::WindowsDos::Options rooted;
  std::string error;
  ASSERT_TRUE(dos::ParseWindowsDriveMap("C=" + tree_.Path("c/windows"), rooted.drives, error));
  rooted.systemDirs.push_back(tree_.Wide("c/windows"));
  rooted.home = tree_.Wide("home");
  ASSERT_TRUE(::SetCurrentDirectoryW(tree_.Wide("c/windows").c_str()));
  ASSERT_TRUE(dos::WindowsDos::Create(rooted, dos_, error)) << error;
  EXPECT_EQ(List("C:\\*.*"), (std::vector<std::string>{"OLD.BAK 32"}));

  dos_.reset();
  tree_.MakeDir("c/windows/temp");
  ASSERT_TRUE(::SetCurrentDirectoryW(tree_.Wide("c/windows/temp").c_str()));
  EXPECT_FALSE(dos::WindowsDos::Create(Options({"c/windows"}), dos_, error));
  EXPECT_NE(error.find("system"), std::string::npos) << error;
}

TEST(VolumeSystemFolder, OnlyAtTheRootOfAVolume) {
  EXPECT_TRUE(dos::IsVolumeSystemFolder(L"C:\\", L"$Recycle.Bin"));
  EXPECT_TRUE(dos::IsVolumeSystemFolder(L"D:\\", L"$RECYCLE.BIN"));
  EXPECT_TRUE(dos::IsVolumeSystemFolder(L"C:\\", L"System Volume Information"));
  EXPECT_TRUE(dos::IsVolumeSystemFolder(L"\\\\srv\\share", L"$Recycle.Bin"));
  EXPECT_FALSE(dos::IsVolumeSystemFolder(L"C:\\Users", L"$Recycle.Bin"));
  EXPECT_FALSE(dos::IsVolumeSystemFolder(L"\\\\srv\\share\\dir", L"$Recycle.Bin"));
  EXPECT_FALSE(dos::IsVolumeSystemFolder(L"C:\\", L"Recycle"));
}

// The volume's own short name is taken only when it keeps the host name's
// whole extension; otherwise the name is the shared rules' own, so that an
// alias never passes for a file of another type.
TEST(ChooseDosNames, AVolumeShortNameOnlyWhenItKeepsTheWholeExtension) {
  const struct {
    const char* host;
    const char* volume;
    bool kept;  // the volume's name; else the shared rules' name
  } cases[] = {
      {"my notes.bak", "MYNOTE~1.BAK", true},
      {"notes.txt.swp", "NOTEST~1.SWP", true},
      {".bashrc", "BASHRC~1", true},
      {"Old Logs", "OLDLOG~1", true},
      {"deployment.tmpl", "DEPLOY~1.TMP", false},
      {"main.cpp~", "MAINCP~1.CPP", false},
      {"photo.jpeg", "PHOTO~1.JPE", false},
      {"a?b.txt", "A?B~1.TXT", false},  // not a valid DOS name
      {"report.bak", "", false},        // none: exact name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const std::vector<std::string> names =
        dos::ChooseDosNames({c.host}, {c.volume}, dos::CodePage::k437);
    const std::string shared = dos::AssignDosNames({c.host}, dos::CodePage::k437).front();
    EXPECT_EQ(names.front(), c.kept ? std::string(c.volume) : shared);
  }
  // A short name that another entry has taken already is not given twice.
  const std::vector<std::string> twice = dos::ChooseDosNames(
      {"my notes.bak", "my notes2.bak"}, {"MYNOTE~1.BAK", "MYNOTE~1.BAK"}, dos::CodePage::k437);
  EXPECT_EQ(twice[0], "MYNOTE~1.BAK");
  EXPECT_NE(twice[1], "MYNOTE~1.BAK");
}

// A tree far past MAX_PATH: its folders are named by their aliases, its
// files found and its changes made as anywhere else.
TEST_F(WindowsDosTest, ATreeFourHundredCharactersDeepIsListedAndCleaned) {
  std::string deep = "c";
  for (char c = 'a'; c < 'g'; ++c) deep += "/" + std::string(70, c);
  tree_.WriteFile(deep + "/x.bak", "x");
  tree_.MakeDir(deep + "/empty");
  ASSERT_GT(tree_.Wide(deep).size(), 400u);
  std::string dosPath = "C:";
  std::string host = "c";
  for (char c = 'a'; c < 'g'; ++c) {
    host += "/" + std::string(70, c);
    std::unique_ptr<dos::DirSearch> search;
    dos::DirEntry entry;
    ASSERT_EQ(Dos().FindFirst(dosPath + "\\*.*", dos::kDirectory, search, entry), dos::kOk) << dosPath;
    while (entry.name == "." || entry.name == "..") ASSERT_EQ(search->Next(entry), dos::kOk);
    dosPath += "\\" + entry.name;
  }
  EXPECT_EQ(List(dosPath + "\\*.*"), (std::vector<std::string>{"EMPTY 16", "X.BAK 32"}));
  EXPECT_EQ(Dos().DeleteFileWiped(dosPath + "\\X.BAK"), dos::kOk);
  EXPECT_EQ(Dos().RemoveDirectory(dosPath + "\\EMPTY"), dos::kOk);
  EXPECT_FALSE(tree_.Exists(deep + "/x.bak"));
  EXPECT_FALSE(tree_.Exists(deep + "/empty"));
}

// At a question the user sees which host file a DOS path hides: its path
// below the drive's root, with "\" between the names, in the code page;
// nothing when the DOS path shows its names as they are, or when
// VELMOR_HOSTNAMES=0 leaves the screen to DOS.
TEST_F(WindowsDosTest, TheHostPathShownIsTheOneTheDosPathHides) {
  for (const std::string& file : host_path_cases::kFiles) tree_.WriteFile("c/" + file, "x");
  for (const auto& c : host_path_cases::Cases('\\')) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(Dos().HostPathToShow(c.dos), c.shown);
  }
  dos_.reset();
  dos::WindowsDos::Options options = Options({});
  options.showHostNames = false;
  std::string error;
  ASSERT_TRUE(dos::WindowsDos::Create(options, dos_, error)) << error;
  EXPECT_EQ(dos_->HostPathToShow("C:\\DOCS\\MYNO~JS4.BA_"), "");
}

// A mistyped folder in the map stops the run before its banner, naming
// it; A: and B: stand for removable media and may be empty.
TEST(WindowsDriveRoots, AMappedFolderThatIsNotThereStopsTheRun) {
  win_test::WinTree tree;
  tree.MakeDir("c");
  tree.WriteFile("file", "");
  const struct {
    std::string map;
    std::string error;  // empty: accepted
  } cases[] = {
      {"C=" + tree.Path("c") + ";D=" + tree.Path("dta"),
       "VELMOR_DRIVES: the directory of drive D: \"" + tree.Path("dta") + "\" does not exist"},
      {"D=" + tree.Path("file") + ",ro",
       "VELMOR_DRIVES: the directory of drive D: \"" + tree.Path("file") + "\" is not a directory"},
      {"C=" + tree.Path("c") + ";A=" + tree.Path("floppy") + ";B=" + tree.Path("file"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    std::vector<dos::WinDrive> drives;
    std::string error;
    ASSERT_TRUE(dos::ParseWindowsDriveMap(c.map, drives, error)) << error;
    EXPECT_EQ(dos::CheckWindowsDriveRoots(drives, error), c.error.empty());
    EXPECT_EQ(error, c.error);
  }
}

// The home is VELMOR_HOME, else the program's folder when it is a portable
// copy, else %APPDATA%\velmor; never the folder the run started in: with
// none of them the program stops.
TEST(WindowsHome, ComesFromTheSettingsThePortableFolderOrAppDataAndNeverFromTheStart) {
  const std::wstring appData = L"C:\\Users\\u\\AppData\\Roaming";
  const struct {
    std::wstring velmorHome;
    std::wstring appData;
    std::wstring programDir;
    std::wstring home;  // empty: the program stops
  } cases[] = {
      {L"E:\\velmor", appData, L"D:\\tools", L"E:\\velmor"},
      {L"velmor", appData, L"D:\\tools", L""},
      {L"C:velmor", appData, L"D:\\tools", L""},
      {L"", appData, L"D:\\tools", L"D:\\tools"},
      {L"", appData, L"C:\\Program Files\\velmor", appData + L"\\velmor"},
      {L"", appData + L"\\", L"E:\\unmapped", appData + L"\\velmor"},
      {L"", L"", L"E:\\unmapped", L""},
      {L"", L"AppData", L"C:\\Windows\\velmor", L""},
  };
  dos::WinHomePlaces places;
  places.driveRoots = {L"C:\\", L"D:\\"};
  places.systemDirs = {L"C:\\Windows", L"C:\\Program Files"};
  for (const auto& c : cases) {
    SCOPED_TRACE(dos::WideToUtf8(c.velmorHome + L" | " + c.appData + L" | " + c.programDir));
    places.programDir = c.programDir;
    std::wstring home;
    std::string error;
    const bool chosen = dos::ChooseWindowsHome({c.velmorHome, c.appData}, places, home, error);
    EXPECT_EQ(chosen, !c.home.empty()) << error;
    if (chosen) {
      EXPECT_EQ(home, c.home);
    } else {
      EXPECT_EQ(error.rfind("VELMOR_HOME: ", 0), 0u) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
  }
}

}  // namespace
