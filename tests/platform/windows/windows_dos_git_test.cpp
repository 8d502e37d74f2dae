// What git tracks on the Windows DOS, with index files written byte by
// byte (the end-to-end tests run the real git's repositories under Wine):
// tracked files read-only and kept whatever is asked, a directory the index
// lists never removed, an unreadable index that keeps its whole work tree,
// work trees found by a ".git" of any case, by a ".git" file and above the
// drive's root, git directories told by their entries, and a ".git" file
// that names another machine's path, which is never opened.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos_names.h"
#include "platform/git_index_bytes.h"
#include "platform/windows/host_files.h"
#include "platform/windows/win_tree.h"
#include "platform/windows/windows_dos.h"

namespace {

using index_test::Entry;
using index_test::IndexBytes;
using index_test::IndexSpec;

class WindowsGitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t cwd[MAX_PATH];
    if (::GetCurrentDirectoryW(MAX_PATH, cwd) != 0) savedCwd_ = cwd;
  }
  void TearDown() override {
    dos_.reset();
    if (!savedCwd_.empty()) ::SetCurrentDirectoryW(savedCwd_.c_str());
  }
  // A work tree at rel whose git directory (dotGit below it; rel itself
  // when empty) has an index that lists paths.
  void MakeWorkTree(const std::string& rel, const std::vector<Entry>& paths,
                    const std::string& dotGit = ".git") {
    const std::string gitDir = dotGit.empty() ? rel : rel + "/" + dotGit;
    tree_.WriteFile(gitDir + "/HEAD", "ref: refs/heads/main\n");
    tree_.MakeDir(gitDir + "/objects");
    tree_.MakeDir(gitDir + "/refs/heads");
    tree_.WriteFile(gitDir + "/index", IndexBytes(IndexSpec(2, paths)));
  }
  // The Dos on C: = the tree's root rel, started there.
  dos::WindowsDos& Start(const std::string& root = "c") {
    dos_.reset();
    dos::WindowsDos::Options options;
    std::string error;
    EXPECT_TRUE(dos::ParseWindowsDriveMap("C=" + tree_.Path(root), options.drives, error)) << error;
    options.home = tree_.Wide("home");
    EXPECT_TRUE(::SetCurrentDirectoryW(tree_.Wide(root).c_str()));
    EXPECT_TRUE(dos::WindowsDos::Create(options, dos_, error)) << error;
    return *dos_;
  }
  // The entries of a directory with their attributes; end is the code
  // that ended the listing.
  std::map<std::string, uint8_t> Listing(const std::string& pattern, int& end) {
    std::map<std::string, uint8_t> found;
    std::unique_ptr<dos::DirSearch> search;
    dos::DirEntry entry;
    for (end = dos_->FindFirst(pattern, dos::kAllEntries, search, entry); end == dos::kOk;
         end = search->Next(entry)) {
      if (entry.name != "." && entry.name != "..") found[entry.name] = entry.attr;
    }
    return found;
  }
  uint8_t Attr(const std::string& path) {
    uint8_t attr = 0;
    EXPECT_EQ(dos_->GetAttributes(path, attr), dos::kOk) << path;
    return attr;
  }

  win_test::WinTree tree_;
  std::wstring savedCwd_;
  std::unique_ptr<dos::WindowsDos> dos_;
};

constexpr uint8_t kKept = dos::kArchive | dos::kReadOnly;
// The DOS name of ".git".
const std::string kDotGit = dos::AssignDosNames({".git"}, dos::CodePage::k437).front();

// The user's mistake the index guards against: /N in a work tree found the
// tracked empty __init__.py and a fixture named *.bak, and the empty folder
// of a submodule that was never checked out.
TEST_F(WindowsGitTest, TrackedFilesAreReadOnlyAndStayWhateverIsAsked) {
  MakeWorkTree("c/proj", {{"keep.bak"}, {"lib", 0160000}, {"pkg/__init__.py"}});
  tree_.WriteFile("c/proj/keep.bak", "a fixture");
  tree_.WriteFile("c/proj/pkg/__init__.py");
  tree_.MakeDir("c/proj/lib");
  tree_.WriteFile("c/proj/mine.bak", "untracked");
  tree_.MakeDir("c/proj/empty");
  tree_.SetAttributes("c/proj/pkg/__init__.py", FILE_ATTRIBUTE_READONLY);
  Start();

  int end = 0;
  const auto proj = Listing("C:\\PROJ\\*.*", end);
  EXPECT_EQ(end, dos::kNoMoreFiles);
  EXPECT_EQ(proj.at("KEEP.BAK"), kKept);
  EXPECT_EQ(proj.at("MINE.BAK"), dos::kArchive);
  EXPECT_EQ(proj.at(kDotGit), dos::kDirectory | dos::kHidden);
  EXPECT_EQ(Listing("C:\\PROJ\\PKG\\*.*", end).at("__INIT__.PY"), kKept);
  EXPECT_EQ(Attr("C:\\PROJ\\KEEP.BAK"), kKept);

  // Clearing the mark changes nothing on the disk and answers 0; the
  // removal answers 5 and leaves the file whole.
  EXPECT_EQ(dos_->SetAttributes("C:\\PROJ\\PKG\\__INIT__.PY", dos::kArchive), dos::kOk);
  EXPECT_NE(tree_.Attributes("c/proj/pkg/__init__.py") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(dos_->SetAttributes("C:\\PROJ\\KEEP.BAK", dos::kReadOnly), dos::kOk);
  EXPECT_EQ(tree_.Attributes("c/proj/keep.bak") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(dos_->DeleteFileWiped("C:\\PROJ\\KEEP.BAK"), dos::kAccessDenied);
  EXPECT_EQ(dos_->DeleteFileWiped("C:\\PROJ\\PKG\\__INIT__.PY"), dos::kAccessDenied);
  EXPECT_EQ(dos_->RemoveDirectory("C:\\PROJ\\LIB"), dos::kAccessDenied);
  EXPECT_EQ(tree_.ReadFile("c/proj/keep.bak"), "a fixture");
  EXPECT_TRUE(tree_.Exists("c/proj/lib"));

  // What git does not list goes.
  EXPECT_EQ(dos_->DeleteFileWiped("C:\\PROJ\\MINE.BAK"), dos::kOk);
  EXPECT_EQ(dos_->RemoveDirectory("C:\\PROJ\\EMPTY"), dos::kOk);
}

// An index that cannot be read tells nothing of what is tracked: every
// file and folder of its work tree stays, and a file added to the index
// since counts at the next change.
TEST_F(WindowsGitTest, AnUnreadableIndexKeepsTheWholeWorkTreeAndANewIndexCounts) {
  MakeWorkTree("c/proj", {{"a.bak"}});
  tree_.WriteFile("c/proj/.git/index", "DIRC garbled");
  tree_.WriteFile("c/proj/b.bak", "b");
  tree_.MakeDir("c/proj/empty");
  Start();
  EXPECT_EQ(Attr("C:\\PROJ\\B.BAK"), kKept);
  EXPECT_EQ(dos_->DeleteFileWiped("C:\\PROJ\\B.BAK"), dos::kAccessDenied);
  EXPECT_EQ(dos_->RemoveDirectory("C:\\PROJ\\EMPTY"), dos::kAccessDenied);
  // Mended: b.bak is now untracked, and the index is read again before the
  // change (its size differs).
  tree_.WriteFile("c/proj/.git/index", IndexBytes(IndexSpec(2, {{"a.bak"}, {"other/long/path"}})));
  EXPECT_EQ(dos_->DeleteFileWiped("C:\\PROJ\\B.BAK"), dos::kOk);
  EXPECT_EQ(dos_->RemoveDirectory("C:\\PROJ\\EMPTY"), dos::kOk);
}

// A drive mapped in a project's subdirectory is inside its work tree; a
// ".git" file leads to the git directory it names (a linked worktree's);
// a ".GIT" folder is the git directory on a host whose names have no case,
// and the ".git" file itself is kept.
TEST_F(WindowsGitTest, WorkTreesAreFoundAboveTheRootByAGitFileAndInAnyCase) {
  MakeWorkTree("proj", {{"sub/a.bak"}});
  tree_.WriteFile("proj/sub/a.bak", "tracked");
  tree_.WriteFile("proj/sub/b.bak", "not");
  MakeWorkTree("gitdirs/wt", {{"t.bak"}}, "");
  tree_.WriteFile("proj/sub/wt/.git", "gitdir: ../../../gitdirs/wt\n");
  tree_.WriteFile("proj/sub/wt/t.bak", "tracked in the worktree");
  MakeWorkTree("proj/sub/upper", {{"u.bak"}}, ".GIT");
  tree_.WriteFile("proj/sub/upper/u.bak", "tracked");
  Start("proj/sub");
  EXPECT_EQ(Attr("C:\\A.BAK"), kKept);
  EXPECT_EQ(Attr("C:\\B.BAK"), dos::kArchive);
  int end = 0;
  const auto wt = Listing("C:\\WT\\*.*", end);
  EXPECT_EQ(wt.at("T.BAK"), kKept);
  EXPECT_EQ(wt.at(kDotGit) & kKept, kKept);
  EXPECT_EQ(dos_->DeleteFileWiped("C:\\WT\\" + kDotGit), dos::kAccessDenied);
  EXPECT_EQ(Listing("C:\\UPPER\\*.*", end).at("U.BAK"), kKept);
  EXPECT_EQ(dos_->DeleteFileWiped("C:\\B.BAK"), dos::kOk);
  EXPECT_EQ(tree_.ReadFile("proj/sub/a.bak"), "tracked");
}

// A bare repository under a name of the user's (its entries in any case):
// never listed, nothing in it removed, hidden once met; a drive mapped
// inside it lists nothing.
TEST_F(WindowsGitTest, GitDirectoriesByTheirEntriesAreNeverListed) {
  tree_.WriteFile("c/store/head", "ref: refs/heads/main\n");
  tree_.MakeDir("c/store/Objects");
  tree_.MakeDir("c/store/REFS/tags");
  Start();
  int end = 0;
  EXPECT_EQ(Listing("C:\\*.*", end).at("STORE"), dos::kDirectory);
  Listing("C:\\STORE\\*.*", end);
  EXPECT_EQ(end, dos::kAccessDenied);
  EXPECT_EQ(dos_->RemoveDirectory("C:\\STORE\\REFS\\TAGS"), dos::kAccessDenied);
  EXPECT_EQ(Listing("C:\\*.*", end).at("STORE"), dos::kDirectory | dos::kHidden);
  EXPECT_TRUE(tree_.Exists("c/store/REFS/tags"));

  Start("c/store/REFS");
  Listing("C:\\*.*", end);
  EXPECT_EQ(end, dos::kAccessDenied);
  EXPECT_EQ(dos_->RemoveDirectory("C:\\TAGS"), dos::kAccessDenied);
  EXPECT_TRUE(tree_.Exists("c/store/REFS/tags"));
}

// A ".git" file can name any path. One on another machine is never opened
// (Windows would sign in there with the user's credentials), nor is a
// device: the work tree's index is then unknown and all of it stays.
TEST_F(WindowsGitTest, APathOfAnotherMachineIsNeverOpened) {
  for (const char* target : {"//elsewhere/share/repo/.git", "\\\\.\\pipe\\velmor-test"}) {
    SCOPED_TRACE(target);
    tree_.WriteFile("c/wt/.git", std::string("gitdir: ") + target + "\n");
    tree_.WriteFile("c/wt/x.bak", "x");
    Start();
    EXPECT_EQ(Attr("C:\\WT\\X.BAK"), kKept);
    EXPECT_EQ(dos_->DeleteFileWiped("C:\\WT\\X.BAK"), dos::kAccessDenied);
  }
  dos::WinFiles files({L"\\\\server\\share"});
  std::unique_ptr<dos::ByteStream> stream;
  EXPECT_EQ(files.Open(L"\\\\elsewhere\\share\\index", stream), dos::FileRead::kFailed);
  EXPECT_EQ(files.KindOf(L"\\\\elsewhere\\share\\.git", false), dos::FileKind::kOther);
  EXPECT_EQ(files.KindOf(L"\\\\?\\C:\\x", true), dos::FileKind::kOther);
  EXPECT_EQ(dos::ShareOf(L"\\\\Server\\Share\\dir\\x"), L"\\\\Server\\Share");
  EXPECT_EQ(dos::ShareOf(L"\\\\server"), L"");
  EXPECT_EQ(dos::ShareOf(L"C:\\dir"), L"");
}

}  // namespace
