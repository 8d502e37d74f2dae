// A user's day with the trash and the journal (VELMOR_TRASH=1,
// VELMOR_LOG): a clean-up moved to the trash that shows what a removal
// shows, read by the trash tools of the desktop (trash-list, gio), undone
// with velmor --undo; an undo that a new file stands in the way of; a break
// in the middle; a second file system with its own trash; a trash that
// cannot be made; two runs writing one journal at once.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

bool Mentions(const RunResult& r, const std::string& text) {
  return r.transcript.find(text) != std::string::npos;
}

// The home trash of the harness's user (HOME is <tree>/user).
std::string HomeTrash(const TempTree& tree) { return tree.Path("user/.local/share/Trash"); }

// A quiet run on C: (with /N unless other words are given) that moves what
// it removes to the trash and keeps its journal in <tree>/log.jsonl.
RunOptions Trashing(TempTree& tree, std::vector<std::string> args = {"/N"}) {
  RunOptions o = QuietOnDriveC(tree);
  o.args = std::move(args);
  o.env["VELMOR_TRASH"] = "1";
  o.env["VELMOR_LOG"] = tree.Path("log.jsonl");
  return o;
}

// Runs a command line through the shell with the user's home of the tree
// (and nothing else of the test's environment); its standard output.
std::string Capture(const TempTree& tree, const std::string& command, int* status = nullptr) {
  const std::string line = "env -i PATH=/usr/bin:/bin LANG=C.UTF-8 TZ=UTC HOME=" +
                           tree.Path("user") + " XDG_DATA_HOME=" +
                           tree.Path("user/.local/share") + " " + command + " 2>/dev/null";
  std::string out;
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int rc = pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// gio's way of showing a byte of a path: "\xc3" for 0xC3.
std::string Unescaped(const std::string& shown) {
  std::string bytes;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown.compare(i, 2, "\\x") == 0 && i + 3 < shown.size()) {
      bytes += static_cast<char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      bytes += shown[i];
    }
  }
  return bytes;
}

// The program's --undo of the tree's journal.
RunResult Undo(const TempTree& tree, const std::string& log = "") {
  RunOptions o = OnDriveC(tree, {"--undo", log.empty() ? tree.Path("log.jsonl") : log});
  return RunVelmor(o);
}

// The journal's records as Python's json reads them, one line each:
// "event kind host [by|code]" (paths relative to the tree's root).
std::vector<std::string> JournalSummary(const TempTree& tree, const std::string& log) {
  const std::string script =
      "import json,sys\n"
      "root=sys.argv[2]+'/'\n"
      "for line in open(sys.argv[1],encoding='utf-8'):\n"
      "  r=json.loads(line)\n"
      "  e=r['event']\n"
      "  if e in('start','end'):\n"
      "    print(e, r.get('exit',''))\n"
      "    continue\n"
      "  extra=r.get('by', r.get('code',''))\n"
      "  print(e, r['kind'].replace(' ','_'), r.get('host','').replace(root,''), extra)\n";
  const std::string file = tree.Path("summary.py");
  FILE* out = fopen(file.c_str(), "w");
  fputs(script.c_str(), out);
  fclose(out);
  std::vector<std::string> lines;
  for (const std::string& line :
       Lines(Capture(tree, "python3 " + file + " " + log + " " + tree.Root()))) {
    std::string trimmed = line;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    lines.push_back(trimmed);
  }
  return lines;
}

// Every name in a trash directory's files/ and info/, as the names of the
// entries they stand for.
struct TrashNames {
  std::set<std::string> files, infos;
};
TrashNames NamesIn(const std::string& trash) {
  TrashNames names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(trash + "/files", ec)) {
    names.files.insert(e.path().filename().string());
  }
  for (const auto& e : fs::directory_iterator(trash + "/info", ec)) {
    std::string name = e.path().filename().string();
    const std::string tail = ".trashinfo";
    EXPECT_TRUE(name.size() > tail.size() && name.substr(name.size() - tail.size()) == tail)
        << name;
    names.infos.insert(name.substr(0, name.size() - tail.size()));
  }
  return names;
}

// The files of a user's source folder: what goes, and what stays.
void MakeSourceFolder(TempTree& tree) {
  tree.WriteFile("c/src/main.c", "int main(void) { return 0; }\n");
  tree.WriteFile("c/src/main.bak", "int main(void) { return 1; }\n");
  tree.WriteFile("c/src/build.tmp", "object code");
  tree.WriteFile("c/src/empty.txt", "");
  tree.WriteFile("c/notes/my notes.bak", "the notes of last week");
  tree.WriteFile("c/notes/\xC3\xBCnic\xC3\xB8" "de.tmp", "a name in UTF-8");
  tree.MakeDir("c/old/logs");
}

TEST(Trash, ARunMovesWhatItRemovesToTheTrashAndShowsExactlyWhatARemovalShows) {
  TempTree plain, trashed;
  MakeSourceFolder(plain);
  MakeSourceFolder(trashed);
  RunOptions removing = QuietOnDriveC(plain);
  removing.args = {"/N", "/'"};
  RunOptions trashing = Trashing(trashed, {"/N", "/'"});
  // Yes to the backups it warns about.
  removing.keys = trashing.keys = "yyyyyyyy";
  const RunResult removed = RunVelmor(removing);
  const RunResult moved = RunVelmor(trashing);
  ASSERT_EQ(removed.exitCode, 0) << removed.transcript << removed.errors;
  ASSERT_EQ(moved.exitCode, 0) << moved.transcript << moved.errors;
  EXPECT_EQ(moved.transcript, removed.transcript);
  EXPECT_EQ(moved.errors, removed.errors);
  EXPECT_NE(plain.ReadFile("velmor-home/VELMOR.REP"), "");
  EXPECT_EQ(trashed.ReadFile("velmor-home/VELMOR.REP"), plain.ReadFile("velmor-home/VELMOR.REP"));
  EXPECT_EQ(trashed.ReadFile("c/VELMOR.CFG"), plain.ReadFile("c/VELMOR.CFG"));
  EXPECT_EQ(trashed.List("c"), plain.List("c"));

  // Everything that went lies in the home trash, whole, with its info.
  const TrashNames names = NamesIn(HomeTrash(trashed));
  const std::set<std::string> expected = {
      "main.bak", "build.tmp", "empty.txt", "my notes.bak", "\xC3\xBCnic\xC3\xB8" "de.tmp",
      "logs", "old", "notes"};
  EXPECT_EQ(names.files, expected);
  EXPECT_EQ(names.infos, expected);
  EXPECT_EQ(trashed.ReadFile("user/.local/share/Trash/files/main.bak"),
            "int main(void) { return 1; }\n");
  EXPECT_EQ(trashed.ReadFile("user/.local/share/Trash/info/my notes.bak.trashinfo")
                .substr(0, 13 + 6),
            "[Trash Info]\nPath=/");
  struct stat st;
  ASSERT_EQ(stat(HomeTrash(trashed).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The desktop's tools read the trash the program made: every original
  // path, percent-encoding undone.
  std::set<std::string> original;
  for (const char* rel : {"c/src/main.bak", "c/src/build.tmp", "c/src/empty.txt",
                          "c/notes/my notes.bak", "c/notes/\xC3\xBCnic\xC3\xB8" "de.tmp",
                          "c/old/logs", "c/old", "c/notes"}) {
    original.insert(trashed.Path(rel));
  }
  // (The tools list every trash of the machine: only this tree's count.)
  const auto ours = [&trashed](const std::string& path) {
    return path.rfind(trashed.Root() + "/", 0) == 0;
  };
  std::set<std::string> listed;
  for (const std::string& line : Lines(Capture(trashed, "trash-list"))) {
    const std::string path = line.substr(line.find(' ', line.find(' ') + 1) + 1);  // after the date
    if (ours(path)) listed.insert(path);
  }
  EXPECT_EQ(listed, original);
  std::set<std::string> gio;
  for (const std::string& line :
       Lines(Capture(trashed, "dbus-run-session -- gio trash --list"))) {
    const std::string path = Unescaped(line.substr(line.find('\t') + 1));
    if (ours(path)) gio.insert(path);
  }
  EXPECT_EQ(gio, original);

  // The undo puts every one back, directories first, and leaves no info.
  const RunResult undo = Undo(trashed);
  EXPECT_EQ(undo.exitCode, 0) << undo.transcript << undo.errors;
  EXPECT_EQ(Count(undo.transcript, "restored: "), 8u) << undo.transcript;
  EXPECT_EQ(trashed.List("c"), std::vector<std::string>(
                                   {"VELMOR.CFG", "notes/", "notes/my notes.bak",
                                    "notes/\xC3\xBCnic\xC3\xB8" "de.tmp", "old/", "old/logs/",
                                    "src/", "src/build.tmp", "src/empty.txt", "src/main.bak",
                                    "src/main.c"}));
  EXPECT_EQ(trashed.ReadFile("c/notes/my notes.bak"), "the notes of last week");
  const TrashNames left = NamesIn(HomeTrash(trashed));
  EXPECT_TRUE(left.files.empty() && left.infos.empty());
  EXPECT_EQ(Capture(trashed, "trash-list").find(trashed.Root() + "/"), std::string::npos);
}

TEST(Trash, TheUndoLeavesAloneAPathThatANewFileTookAndSaysSo) {
  TempTree tree;
  tree.WriteFile("c/report.tmp", "last month's report");
  tree.WriteFile("c/draft.tmp", "a draft");
  ASSERT_EQ(RunVelmor(Trashing(tree)).exitCode, 0);
  ASSERT_FALSE(tree.Exists("c/report.tmp"));
  tree.WriteFile("c/report.tmp", "this month's report, written since");

  const RunResult undo = Undo(tree);
  EXPECT_EQ(undo.exitCode, 1) << undo.transcript;
  EXPECT_TRUE(HasLine(undo, "not restored: " + tree.Path("c/report.tmp") + ": the path is taken"))
      << undo.transcript;
  EXPECT_TRUE(HasLine(undo, "restored: " + tree.Path("c/draft.tmp"))) << undo.transcript;
  EXPECT_EQ(tree.ReadFile("c/report.tmp"), "this month's report, written since");
  EXPECT_EQ(tree.ReadFile("c/draft.tmp"), "a draft");
  // What could not go back stays in the trash with its info.
  const TrashNames left = NamesIn(HomeTrash(tree));
  EXPECT_EQ(left.files, std::set<std::string>{"report.tmp"});
  EXPECT_EQ(left.infos, std::set<std::string>{"report.tmp"});

  // Changed in the trash: not put back either.
  tree.WriteFile("user/.local/share/Trash/files/report.tmp", "edited in the trash");
  ASSERT_EQ(unlink(tree.Path("c/report.tmp").c_str()), 0);
  const RunResult again = Undo(tree);
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_TRUE(HasLine(again, "not restored: " + tree.Path("c/report.tmp") +
                                 ": changed in the trash"))
      << again.transcript;
  EXPECT_TRUE(HasLine(again, "already restored: " + tree.Path("c/draft.tmp")))
      << again.transcript;
  EXPECT_FALSE(tree.Exists("c/report.tmp"));
}

TEST(Trash, AHomeTrashReachedThroughALinkIsRecordedAndUndoneWithoutIt) {
  TempTree tree;
  tree.WriteFile("c/a.tmp", "a");
  tree.MakeDir("user/.local/share");
  ASSERT_EQ(symlink(tree.Path("user/.local/share").c_str(), tree.Path("data").c_str()), 0);
  RunOptions o = Trashing(tree);
  o.env["XDG_DATA_HOME"] = tree.Path("data");
  ASSERT_EQ(RunVelmor(o).exitCode, 0);
  EXPECT_EQ(tree.ReadFile("user/.local/share/Trash/files/a.tmp"), "a");
  const std::string log = tree.ReadFile("log.jsonl");
  EXPECT_NE(log.find("\"trash\":\"" + tree.Path("user/.local/share/Trash/files/a.tmp") + "\""),
            std::string::npos)
      << log;
  const RunResult undo = Undo(tree);
  EXPECT_EQ(undo.exitCode, 0) << undo.transcript;
  EXPECT_EQ(tree.ReadFile("c/a.tmp"), "a");
}

TEST(Trash, ABreakInTheMiddleLeavesEveryMovedFileWithItsInfoAndNoInfoAlone) {
  TempTree tree;
  constexpr int kFiles = 4000;
  for (int i = 0; i < kFiles; ++i) {
    const std::string dir = "c/d" + std::to_string(i % 100) + "/";
    tree.WriteFile(dir + "f" + std::to_string(i) + ".tmp", std::to_string(i));
    tree.WriteFile(dir + "k" + std::to_string(i) + ".txt", "keep");
  }
  Session run(Trashing(tree, {"/N", "/'"}));
  ASSERT_TRUE(run.Started());
  // Sent as soon as the first removal is shown, while the walk goes on.
  ASSERT_TRUE(run.WaitForText(" removed.\n", 20000));
  run.Signal(SIGINT);
  const RunResult r = run.Finish();
  EXPECT_EQ(r.exitCode, 255) << r.transcript.substr(r.transcript.size() - 300);
  const TrashNames names = NamesIn(HomeTrash(tree));
  EXPECT_EQ(names.files, names.infos);
  EXPECT_GT(names.files.size(), 0u);
  size_t stayed = 0;
  for (const std::string& rel : tree.List("c")) {
    if (rel.size() > 4 && rel.substr(rel.size() - 4) == ".tmp") ++stayed;
  }
  // Every file is either where it was or in the trash, none lost.
  EXPECT_EQ(stayed + names.files.size(), static_cast<size_t>(kFiles));
  EXPECT_LT(stayed, static_cast<size_t>(kFiles));
}

// A private mount namespace for this test process (each test runs in a
// process of its own), so that what it mounts nobody else sees; false
// where that is not allowed (not root).
bool PrivateMounts() {
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

class OwnFileSystem {
 public:
  OwnFileSystem(TempTree& tree, const std::string& rel) : path_(tree.Path(rel)) {
    tree.MakeDir(rel);
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m") == 0;
  }
  ~OwnFileSystem() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(Trash, ADriveOnAFileSystemOfItsOwnHasItsTrashAtItsTop) {
  if (!PrivateMounts()) GTEST_SKIP() << "no private mount namespace here (not root)";
  TempTree tree;
  OwnFileSystem disk(tree, "c");
  ASSERT_TRUE(disk.Mounted());
  const std::string uid = std::to_string(geteuid());
  const struct {
    const char* name;
    bool shared;  // a sticky $topdir/.Trash that the administrator made
  } cases[] = {{"its own .Trash-$uid", false}, {"the shared sticky .Trash", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree.WriteFile("c/work/old.tmp", "old");
    tree.WriteFile("c/work/keep.c", "kept");
    if (c.shared) {
      tree.MakeDir("c/.Trash");
      ASSERT_EQ(chmod(tree.Path("c/.Trash").c_str(), 01777), 0);
    }
    const RunResult r = RunVelmor(Trashing(tree));
    ASSERT_EQ(r.exitCode, 0) << r.transcript << r.errors;
    EXPECT_TRUE(Count(r.transcript, "removed.") == 1) << r.transcript;
    const std::string rel = c.shared ? "c/.Trash/" + uid : "c/.Trash-" + uid;
    EXPECT_EQ(tree.ReadFile(rel + "/files/old.tmp"), "old");
    // Path= is relative to the top directory, as the freedesktop.org layout has it.
    EXPECT_EQ(tree.ReadFile(rel + "/info/old.tmp.trashinfo").substr(0, 33),
              "[Trash Info]\nPath=work/old.tmp\nDe");
    EXPECT_FALSE(tree.Exists("user/.local/share/Trash/files/old.tmp"));
    const std::string listed = Capture(tree, "trash-list");
    EXPECT_NE(listed.find(" " + tree.Path("c/work/old.tmp") + "\n"), std::string::npos) << listed;

    // A later run never cleans the trash: it is not listed.
    const RunResult again = RunVelmor(Trashing(tree, {"/S"}));
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_FALSE(Mentions(again, "OLD.TMP")) << again.transcript;
    const RunResult undo = Undo(tree);
    EXPECT_EQ(undo.exitCode, 0) << undo.transcript;
    EXPECT_EQ(tree.ReadFile("c/work/old.tmp"), "old");
    std::error_code ec;
    fs::remove_all(tree.Path("c/.Trash"), ec);
    fs::remove_all(tree.Path("c/.Trash-" + uid), ec);
    ASSERT_EQ(unlink(tree.Path("log.jsonl").c_str()), 0);
  }
}

TEST(Trash, WhereNoTrashCanBeMadeTheEntryStaysAndCannotBeRemoved) {
  if (!PrivateMounts()) GTEST_SKIP() << "no private mount namespace here (not root)";
  TempTree tree;
  OwnFileSystem disk(tree, "c");
  ASSERT_TRUE(disk.Mounted());
  tree.WriteFile("c/work/old.tmp", "old");
  QuietOnDriveC(tree);
  tree.MakeDir("user");
  GiveToUnprivilegedUser(tree);
  // The top directory is root's and read-only to the user: no
  // .Trash-$uid can be made there, while the user may change work/.
  ASSERT_EQ(chown(tree.Path("c").c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(tree.Path("c").c_str(), 0755), 0);
  RunOptions o = Trashing(tree);
  o.unprivileged = true;
  const RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_TRUE(Mentions(r, "Can't remove")) << r.transcript;
  EXPECT_EQ(tree.ReadFile("c/work/old.tmp"), "old");
  EXPECT_FALSE(tree.Exists("c/.Trash-65534"));
  // And without the trash, the same user removes it.
  o.env.erase("VELMOR_TRASH");
  const RunResult plain = RunVelmor(o);
  EXPECT_TRUE(Mentions(plain, "File \"C:\\WORK\\OLD.TMP\" (3 bytes) removed."))
      << plain.transcript;
  EXPECT_FALSE(tree.Exists("c/work/old.tmp"));
}

TEST(Journal, AJournalThatCanNoLongerBeWrittenStopsTheRunBeforeItsNextChange) {
  if (!PrivateMounts()) GTEST_SKIP() << "no private mount namespace here (not root)";
  TempTree tree;
  for (int i = 0; i < 200; ++i) tree.WriteFile("c/f" + std::to_string(i) + ".tmp", "x");
  tree.MakeDir("full");
  ASSERT_EQ(mount("tmpfs", tree.Path("full").c_str(), "tmpfs", 0, "size=8k"), 0);
  tree.WriteFile("full/log.jsonl");
  // What is left of the disk takes a few records, not two hundred.
  const int fill = open(tree.Path("full/filler").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fill, 0);
  const std::string block(1024, 'f');
  for (int i = 0; i < 6; ++i) ASSERT_EQ(write(fill, block.data(), block.size()), 1024);
  close(fill);
  RunOptions o = QuietOnDriveC(tree);
  o.args = {"/N"};
  o.env["VELMOR_LOG"] = tree.Path("full/log.jsonl");
  const RunResult r = RunVelmor(o);
  umount2(tree.Path("full").c_str(), MNT_DETACH);
  EXPECT_EQ(r.exitCode, 255) << r.transcript << r.errors;
  EXPECT_NE(r.errors.find("VELMOR_LOG: " + tree.Path("full/log.jsonl") + " cannot be written"),
            std::string::npos)
      << r.errors;
  size_t left = 0;
  for (const std::string& rel : tree.List("c")) left += rel.size() > 4 && rel.substr(rel.size() - 4) == ".tmp";
  EXPECT_GT(left, 150u) << "the run went on removing";
}

TEST(Journal, RecordsEveryItemWithItsHostPathAndTwoRunsNeverMixTheirLines) {
  TempTree tree;
  tree.WriteFile("c/a/kept.bak", "answered No");
  tree.WriteFile("c/a/gone.bak", "answered Yes");
  tree.WriteFile("c/a/Old Notes.tmp", "a name that DOS cannot show");
  RunOptions o = Trashing(tree, {"/Q"});
  o.keys = "ny";  // the third question meets the end of the input
  RunResult r = RunVelmor(o);
  ASSERT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_EQ(JournalSummary(tree, tree.Path("log.jsonl")),
            std::vector<std::string>({"start",
                                      "asked file c/a/Old Notes.tmp",
                                      "kept file c/a/Old Notes.tmp user",
                                      "asked file c/a/gone.bak",
                                      "trashed file c/a/gone.bak",
                                      "asked file c/a/kept.bak",
                                      "kept file c/a/kept.bak eof",
                                      "end 0"}));

  // Two runs of a thousand files each, appending to one journal at once.
  TempTree one, two;
  for (TempTree* t : {&one, &two}) {
    for (int i = 0; i < 1000; ++i) t->WriteFile("c/f" + std::to_string(i) + ".tmp", "x");
  }
  RunOptions first = QuietOnDriveC(one), second = QuietOnDriveC(two);
  first.args = second.args = {"/N"};
  first.env["VELMOR_LOG"] = second.env["VELMOR_LOG"] = tree.Path("shared.jsonl");
  Session a(first), b(second);
  ASSERT_TRUE(a.Started() && b.Started());
  EXPECT_EQ(a.Finish().exitCode, 0);
  EXPECT_EQ(b.Finish().exitCode, 0);
  const std::vector<std::string> records = JournalSummary(tree, tree.Path("shared.jsonl"));
  // Each line parses (a broken one would end the summary early).
  EXPECT_EQ(records.size(), 2u * (1000 + 2));
  EXPECT_EQ(std::count(records.begin(), records.end(), "end 0"), 2);
}

TEST(Journal, ASettingOrAJournalThatCannotBeTrustedStopsBeforeTheBanner) {
  TempTree tree;
  tree.WriteFile("c/x.bak", "x");
  tree.WriteFile("open.jsonl");
  ASSERT_EQ(chmod(tree.Path("open.jsonl").c_str(), 0666), 0);
  const struct {
    const char* name;
    const char* var;
    std::string value;
    const char* says;
  } cases[] = {
      {"a switch value other than 0 or 1", "VELMOR_TRASH", "yes", "VELMOR_TRASH: not 0 or 1"},
      {"a journal others can write", "VELMOR_LOG", tree.Path("open.jsonl"),
       "can be written by another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o = OnDriveC(tree, {"/N"});
    o.env[c.var] = c.value;
    const RunResult r = RunVelmor(o);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.transcript, "");
    EXPECT_EQ(Count(r.errors, "\n"), 1u) << r.errors;
    EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
    EXPECT_TRUE(tree.Exists("c/x.bak"));
  }
  // The undo refuses it too: its records could send anything anywhere.
  const RunResult undo = Undo(tree, tree.Path("open.jsonl"));
  EXPECT_EQ(undo.exitCode, 2);
  EXPECT_NE(undo.transcript.find("refused"), std::string::npos) << undo.transcript;
}

TEST(Journal, AHostNameThatIsNotUtf8IsRecordedExactlyAndComesBackExactly) {
  TempTree tree;
  const std::string name = "caf\xE9.bak";  // Latin-1, not UTF-8
  tree.WriteFile("c/" + name, "bytes");
  ASSERT_EQ(RunVelmor(Trashing(tree)).exitCode, 0);
  const std::string log = tree.ReadFile("log.jsonl");
  EXPECT_NE(log.find("caf\xEF\xBF\xBD.bak\""), std::string::npos) << log;
  std::string hex;
  for (char ch : tree.Path("c/" + name)) {
    char two[3];
    snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(ch));
    hex += two;
  }
  EXPECT_NE(log.find("\"host_hex\":\"" + hex + "\""), std::string::npos) << log;
  const RunResult undo = Undo(tree);
  EXPECT_EQ(undo.exitCode, 0) << undo.transcript;
  EXPECT_EQ(tree.ReadFile("c/" + name), "bytes");
}

}  // namespace
}  // namespace e2e
