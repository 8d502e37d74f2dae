// What is not a user's files is never cleaned: a repository's metadata
// (a real git repository goes through /N and stays whole), a kernel file
// system mounted inside the drive while the program waits at a question,
// and, on a ",xdev" drive, another file system mounted inside it.
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "platform/host_tree.h"

namespace e2e {
namespace {

using host_test::ScopedMount;

RunOptions AtHome(TempTree& tree, std::vector<std::string> args = {}) {
  tree.MakeDir("home");
  RunOptions o = QuietOnDriveC(tree);
  o.args = std::move(args);
  o.env["HOME"] = tree.Path("home");
  o.env["VELMOR_HOME"] = tree.Path("home/velmor");
  return o;
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A git command in a repository of the tree, with a home of its own.
int Git(const TempTree& tree, const std::string& repo, const std::string& args) {
  return Shell("cd '" + tree.Path(repo) + "' && HOME='" + tree.Path("home") +
               "' GIT_CONFIG_NOSYSTEM=1 git -c user.name=t -c user.email=t@t " +
               args + " > /dev/null 2>&1");
}

bool Mentions(const RunResult& r, const std::string& text) {
  return r.transcript.find(text) != std::string::npos;
}

TEST(TrustMounts, AGitRepositoryGoesThroughNAndStaysWhole) {
  TempTree tree;
  RunOptions o = AtHome(tree, {"/N"});
  tree.WriteFile("c/proj/src/main.c", "int main(void) { return 0; }\n");
  tree.WriteFile("c/proj/README", "read me\n");
  tree.WriteFile("c/proj/old.$$$", "scratch");
  tree.MakeDir("c/fresh");
  ASSERT_EQ(Git(tree, "c/proj", "init -q"), 0) << "git init";
  ASSERT_EQ(Git(tree, "c/proj", "add src README"), 0);
  ASSERT_EQ(Git(tree, "c/proj", "commit -q -m first"), 0);
  ASSERT_EQ(Git(tree, "c/fresh", "init -q"), 0);  // nothing but .git
  tree.MakeDir("c/proj/build/empty");
  const std::vector<std::string> metadata = tree.List("c/proj/.git");
  const std::vector<std::string> freshMetadata = tree.List("c/fresh/.git");
  ASSERT_FALSE(metadata.empty());

  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  // The user's clean-up is done; the metadata is as it was, and so are the
  // repositories' directories, which their metadata keeps from being empty.
  EXPECT_FALSE(tree.Exists("c/proj/old.$$$")) << r.transcript;
  EXPECT_FALSE(tree.Exists("c/proj/build")) << r.transcript;
  EXPECT_EQ(tree.List("c/proj/.git"), metadata);
  EXPECT_EQ(tree.List("c/fresh/.git"), freshMetadata);
  EXPECT_FALSE(Mentions(r, "Can't")) << r.transcript;
  EXPECT_FALSE(Mentions(r, "FRESH\\\"")) << r.transcript;
  EXPECT_EQ(Git(tree, "c/proj", "fsck --strict"), 0);
  EXPECT_EQ(Git(tree, "c/proj", "status"), 0);
  EXPECT_EQ(Git(tree, "c/fresh", "status"), 0);
  EXPECT_EQ(Git(tree, "c/fresh", "fsck"), 0);
}

// Before the walk starts, and while the listing of the mount point's
// parent is held.
TEST(TrustMounts, AProcMountedDuringAQuestionIsNotWalked) {
  TempTree tree;
  tree.MakeDir("home");
  tree.MakeDir("c/early");
  tree.WriteFile("c/a/x.bak", "x");
  tree.MakeDir("c/a/zproc");
  tree.WriteFile("c/z.$$$", "z");
  RunOptions o = OnDriveC(tree);
  o.env["HOME"] = tree.Path("home");
  o.env["VELMOR_HOME"] = tree.Path("home/velmor");
  std::unique_ptr<ScopedMount> early, late;
  RunResult r = RunSteps(
      o,
      {{"",  // the first key read: "Continue?"
        [&] { early = std::make_unique<ScopedMount>("proc", tree.Path("c/early")); }, "y"},
       {"WARNING: In the directory exist this files with name \"X\" only.\n",
        [&] { late = std::make_unique<ScopedMount>("proc", tree.Path("c/a/zproc")); }, "n"}},
      "nnnnnnnn");
  if (!early || !early->Mounted()) {
    GTEST_SKIP() << "mount -t proc refused here: " << (early ? early->Error() : "");
  }
  ASSERT_TRUE(late && late->Mounted()) << late->Error();
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_FALSE(Mentions(r, "EARLY")) << r.transcript;
  EXPECT_FALSE(Mentions(r, "ZPROC")) << r.transcript;
  EXPECT_FALSE(Mentions(r, "Can't")) << r.transcript;
  EXPECT_LT(Lines(r.transcript).size(), 40u) << r.transcript;
  EXPECT_FALSE(tree.Exists("c/z.$$$")) << "the walk went on";
  EXPECT_TRUE(tree.Exists("c/a/x.bak"));
}

TEST(TrustMounts, AnXdevDriveLeavesAnotherFileSystemInsideItAlone) {
  TempTree tree;
  tree.WriteFile("c/here.$$$", "here");
  tree.MakeDir("c/mnt");
  ScopedMount tmpfs("tmpfs", tree.Path("c/mnt"));
  if (!tmpfs.Mounted()) GTEST_SKIP() << "mount -t tmpfs refused here: " << tmpfs.Error();
  tree.WriteFile("c/mnt/there.$$$", "there");
  tree.MakeDir("c/mnt/empty");

  RunOptions o = AtHome(tree, {"/N"});
  o.drives += ",xdev";
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_FALSE(tree.Exists("c/here.$$$")) << r.transcript;
  EXPECT_EQ(tree.ReadFile("c/mnt/there.$$$"), "there") << r.transcript;
  EXPECT_TRUE(tree.Exists("c/mnt/empty"));
  EXPECT_FALSE(Mentions(r, "MNT\\")) << r.transcript;

  // The same drive without the option: the tmpfs is a disk like another.
  o.drives.resize(o.drives.size() - std::string(",xdev").size());
  r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_FALSE(tree.Exists("c/mnt/there.$$$")) << r.transcript;
  EXPECT_FALSE(tree.Exists("c/mnt/empty")) << r.transcript;
}

}  // namespace
}  // namespace e2e
