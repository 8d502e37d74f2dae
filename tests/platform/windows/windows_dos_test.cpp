// The Windows DOS on what only Windows has: the files' own attributes set
// natively, links and junctions that are entries of their own, and names
// that cmd.exe would take as its own syntax.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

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
  dos::WindowsDos& Dos() {
    if (!dos_) {
      EXPECT_TRUE(::SetCurrentDirectoryW(tree_.Wide("c").c_str()));
      dos::WindowsDos::Options options;
      std::string error;
      EXPECT_TRUE(dos::ParseWindowsDriveMap("C=" + tree_.Path("c"), options.drives, error)) << error;
      options.home = tree_.Wide("home");
      EXPECT_TRUE(dos::WindowsDos::Create(options, dos_, error)) << error;
    }
    return *dos_;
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
  std::string Read(const std::string& relative) {
    std::ifstream in(std::filesystem::path(tree_.Wide(relative)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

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

// cmd.exe takes & | < > ^ % ! ( ) as its own; DOS names may hold most of
// them. VELMOR.BAT must be the one program run, with the item as %1; an
// item that cmd would expand (%NAME%) is not handed to it at all.
TEST_F(WindowsDosTest, NoNameMakesTheInterpreterRunAnythingElse) {
  // "set NAME" writes the value as it is, without parsing it again.
  tree_.WriteFile("c/velmor.bat",
                  "@set \"VELMORITEM=%~1\"\r\n"
                  "@set VELMORITEM>>\"%~dp0seen.txt\"\r\n");
  // What cmd would run if it split A&B.BAK: nothing may ever write here.
  tree_.WriteFile("c/B.BAK.bat", "@echo ran>>\"%~dp0ran.txt\"\r\n");
  const std::vector<std::string> names = {"A&B.BAK", "X^Y.TMP", "(1).BAK", "!A!.TMP",
                                          "A^&B.TMP"};
  std::string expected;
  for (const std::string& name : names) {
    tree_.WriteFile("c/sub/" + name, "x");
    expected += "VELMORITEM=" + tree_.Path("c/sub/" + name) + "\r\n";
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Dos().Exec("", "/C C:\\VELMOR.BAT C:\\SUB\\" + name), dos::kOk);
  }
  for (const char* name : {"100%.BAK", "%OS%.TMP"}) {
    SCOPED_TRACE(name);
    tree_.WriteFile(std::string("c/sub/") + name, "x");
    EXPECT_EQ(Dos().Exec("", std::string("/C C:\\VELMOR.BAT C:\\SUB\\") + name), dos::kFileNotFound);
  }
  EXPECT_EQ(Read("c/seen.txt"), expected);
  EXPECT_FALSE(tree_.Exists("c/ran.txt"));
}

}  // namespace
