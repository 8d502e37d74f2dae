// Hostile names and trees: names no shell and no screen may take
// literally, many names on one alias basis, a huge directory, the deepest
// tree the path limit allows and one deeper, and FIFOs, sockets and devices
// among the targets. Nothing may crash or hang, each target goes and
// nothing else does, and the transcript holds only printable characters of
// the code page, as UTF-8.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// The characters of code page 437 from 80h to FFh.
const char32_t kUpperHalf[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE,
    0xEC, 0xC4, 0xC5, 0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6,
    0xDC, 0xA2, 0xA3, 0xA5, 0x20A7, 0x192, 0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1,
    0xAA, 0xBA, 0xBF, 0x2310, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB, 0x2591, 0x2592,
    0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551,
    0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552,
    0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590,
    0x2580, 0x3B1, 0xDF, 0x393, 0x3C0, 0x3A3, 0x3C3, 0xB5, 0x3C4, 0x3A6, 0x398,
    0x3A9, 0x3B4, 0x221E, 0x3C6, 0x3B5, 0x2229, 0x2261, 0xB1, 0x2265, 0x2264,
    0x2320, 0x2321, 0xF7, 0x2248, 0xB0, 0x2219, 0xB7, 0x221A, 0x207F, 0xB2,
    0x25A0, 0xA0};

// Empty when every byte is UTF-8 of a printable ASCII or code-page 437
// character, or LF; else where and what the first offending byte is.
std::string NotShownText(const std::string& text) {
  const std::set<char32_t> upper(std::begin(kUpperHalf), std::end(kUpperHalf));
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == '\n' || (b >= 0x20 && b < 0x7F)) {
      ++i;
      continue;
    }
    size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > text.size())
      return "byte " + std::to_string(i) + " is not UTF-8";
    char32_t ch = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < length; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return "byte " + std::to_string(i) + " is not UTF-8";
      ch = (ch << 6) | (c & 0x3F);
    }
    if (!upper.count(ch))
      return "byte " + std::to_string(i) + ": U+" + std::to_string(ch) +
             " is no printable code-page character";
    i += length;
  }
  return "";
}

TEST(Hostile, TheTranscriptCheckCatchesWhatIsNotShownText) {
  EXPECT_EQ(NotShownText("plain\n\u2550\u2550 \u00c7a\n"), "");
  for (const std::string& bad :
       {std::string("a\tb"), std::string("\x1b[31m"), std::string("\r\n"),
        std::string("\xff"), std::string("\xc3("), std::string("\u20ac"),
        std::string("\x7f"), std::string("\xc2\x85")})
    EXPECT_NE(NotShownText(bad), "") << bad;
}

RunOptions Quiet(TempTree& tree, const std::string& parms = "") {
  RunOptions o = QuietOnDriveC(tree, parms);
  o.timeoutSeconds = 60;
  return o;
}

int CountLines(const RunResult& r, const std::string& ending) {
  int count = 0;
  for (const std::string& line : Lines(r.transcript))
    if (line.size() >= ending.size() &&
        line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
      ++count;
  return count;
}

bool AnyPwned(const TempTree& tree) {
  for (const std::string& entry : tree.List())
    if (entry.find("PWNED") != std::string::npos &&
        entry.find("$(") == std::string::npos && entry.find('`') == std::string::npos)
      return true;
  return false;
}

TEST(Hostile, NamesThatNoShellNorScreenMayTakeLiterally) {
  const std::vector<std::string> stems = {
      "with blank",   "quote'single",  "quote\"double", "$(touch PWNED)",
      "`touch PWNED`", "new\nline",    "ctrl\x01\x02\x1b[31m", "bad\xff\xfeutf8",
      "\xc3(",        "-rf",           "*",             "?",
      "a\\b",         "CON",           ".hidden",       "caf\xc3\xa9",
      "\xe2\x82\xac", std::string(250, 'a')};
  TempTree tree;
  RunOptions o = Quiet(tree);
  const std::string dir = "c/dir\n$(touch PWNED)\x01/";
  for (const std::string& stem : stems) {
    tree.WriteFile("c/" + stem + ".$$$", "target");
    tree.WriteFile("c/" + stem + ".keep", "keep");
  }
  tree.WriteFile(dir + "x.$$$", "target");
  tree.WriteFile(dir + "y.keep", "keep");
  ASSERT_EQ(tree.Exists("c/" + std::string(250, 'a') + ".$$$"), true);

  // A batch file that records each argument it gets, as the shell sees it.
  tree.WriteFile("c/VELMOR.BAT", "printf '%s\\0' \"$1\" >> \"$0.log\"\n");
  RunOptions listing = o;
  listing.args = {"/E"};
  RunResult listed = RunVelmor(listing);
  EXPECT_EQ(listed.exitCode, 0) << listed.transcript << listed.errors;
  EXPECT_EQ(NotShownText(listed.transcript), "") << listed.transcript;
  const std::string log = tree.ReadFile("c/VELMOR.BAT.log");
  for (const std::string& stem : stems) {
    const std::string arg = tree.Path("c/" + stem + ".$$$") + std::string(1, '\0');
    EXPECT_NE(log.find(arg), std::string::npos) << "not handed over whole: " << stem;
  }
  EXPECT_FALSE(AnyPwned(tree));

  RunResult removed = RunVelmor(o);
  EXPECT_EQ(removed.exitCode, 0) << removed.transcript << removed.errors;
  EXPECT_EQ(NotShownText(removed.transcript), "") << removed.transcript;
  EXPECT_EQ(CountLines(removed, " removed."), static_cast<int>(stems.size()) + 1)
      << removed.transcript;
  for (const std::string& stem : stems) {
    EXPECT_FALSE(tree.Exists("c/" + stem + ".$$$")) << stem;
    EXPECT_EQ(tree.ReadFile("c/" + stem + ".keep"), "keep") << stem;
  }
  EXPECT_FALSE(tree.Exists(dir + "x.$$$"));
  EXPECT_EQ(tree.ReadFile(dir + "y.keep"), "keep");
  EXPECT_FALSE(AnyPwned(tree));
}

// "Foo Bar N" for 150 numbers, and two host names that are the aliases of
// two of them already and so keep their names: those two take the next
// value of their hash.
TEST(Hostile, ManyNamesOnOneAliasBasisAreAllDistinctAndAllGo) {
  TempTree tree;
  RunOptions o = Quiet(tree);
  for (int n = 0; n < 150; ++n)
    tree.WriteFile("c/many/Foo Bar " + std::to_string(n) + ".$$$", std::to_string(n));
  tree.WriteFile("c/many/FOOB~WRV.$$$", "exact 7");
  tree.WriteFile("c/many/FOOB~1ES.$$$", "exact 42");

  RunOptions listing = o;
  listing.args = {"/S"};
  RunResult listed = RunVelmor(listing);
  EXPECT_EQ(listed.exitCode, 0) << listed.errors;
  std::set<std::string> names;
  const std::string prefix = "Found file \"C:\\MANY\\";
  for (const std::string& line : Lines(listed.transcript)) {
    if (line.rfind(prefix, 0) != 0) continue;
    const std::string name = line.substr(prefix.size(), line.find('"', prefix.size()) -
                                                            prefix.size());
    const size_t dot = name.find('.');
    EXPECT_TRUE(dot >= 1 && dot <= 8 && name.size() - dot == 4) << name;
    EXPECT_EQ(name.substr(dot), ".$$$");
    EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
  }
  EXPECT_EQ(names.size(), 152u) << listed.transcript;
  for (const char* expected : {"FOOB~WRV.$$$", "FOOB~1ES.$$$", "FOOB~WRW.$$$",
                               "FOOB~1ET.$$$"})
    EXPECT_TRUE(names.count(expected)) << expected;

  RunResult removed = RunVelmor(o);
  EXPECT_EQ(removed.exitCode, 0) << removed.errors;
  EXPECT_EQ(CountLines(removed, " removed."), 153) << removed.transcript;
  EXPECT_FALSE(tree.Exists("c/many"));  // emptied, then removed
}

TEST(Hostile, HundredThousandEntriesInOneDirectory) {
  TempTree tree;
  RunOptions o = Quiet(tree);
  tree.WriteFile("c/big/seed", "x");
  const std::string big = tree.Path("c/big/");
  // Hard links: the directory gets its entries without 100,000 inodes.
  constexpr int kEntries = 100000;
  for (int n = 0; n < kEntries; ++n) {
    const std::string seed = big + (n < 60000 ? "seed" : "seed2");
    if (n == 60000) tree.WriteFile("c/big/seed2", "x");
    const std::string name = big + "collide " + std::to_string(n) + ".txt";
    ASSERT_EQ(link(seed.c_str(), name.c_str()), 0) << std::strerror(errno);
  }
  for (int n : {0, 50000, 99999})
    tree.WriteFile("c/big/collide " + std::to_string(n) + ".$$$", "target");
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(CountLines(r, " removed."), 3) << r.transcript;
  for (int n : {0, 50000, 99999}) {
    EXPECT_FALSE(tree.Exists("c/big/collide " + std::to_string(n) + ".$$$"));
    EXPECT_TRUE(tree.Exists("c/big/collide " + std::to_string(n) + ".txt"));
  }
}

TEST(Hostile, DeepestTreeWithinThePathLimitAndOneDeeper) {
  TempTree tree;
  RunOptions o = Quiet(tree);
  std::string deepest = "c", deeper = "c";
  for (int level = 0; level < 32; ++level) deepest += "/D";
  for (int level = 0; level < 33; ++level) deeper += "/E";
  tree.WriteFile(deepest + "/X.$$$", "x");  // C:\D\...\D\ has 67 characters
  tree.WriteFile(deeper + "/Y.$$$", "y");   // its directory has 69
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(NotShownText(r.transcript), "") << r.transcript;
  // The deepest target goes and its directories after it, level by level.
  EXPECT_FALSE(tree.Exists("c/D"));
  int directories = 0;
  for (const std::string& line : Lines(r.transcript))
    if (line.rfind("Empty directory \"C:\\", 0) == 0 &&
        line.find("\\\" removed") != std::string::npos)
      ++directories;
  EXPECT_EQ(directories, 32) << r.transcript;
  // The directory past the limit is neither listed nor handed over as
  // empty, and nothing above it is; only its warning names it, shortened.
  EXPECT_EQ(tree.ReadFile(deeper + "/Y.$$$"), "y");
  EXPECT_EQ(r.transcript.find("Y.$$$"), std::string::npos) << r.transcript;
  EXPECT_EQ(r.transcript.find("C:\\E"), std::string::npos) << r.transcript;
  std::string warning = "WARNING: Path too long, not scanned: \"C:\\...";
  for (int level = 0; level < 17; ++level) warning += "E\\";
  EXPECT_EQ(CountLines(r, warning + "\""), 1) << r.transcript;
}

// Watches entries for being opened, read or written.
class OpenWatch {
 public:
  OpenWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenWatch() {
    if (fd_ >= 0) close(fd_);
  }
  void Add(const std::string& path) {
    ASSERT_GE(inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS | IN_MODIFY),
              0)
        << path;
  }
  int Events() const {
    alignas(inotify_event) char buf[4096];
    int events = 0;
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0) {
      for (char* p = buf; p < buf + n;) {
        const auto* event = reinterpret_cast<inotify_event*>(p);
        if (event->mask & (IN_OPEN | IN_ACCESS | IN_MODIFY)) ++events;
        p += sizeof(inotify_event) + event->len;
      }
    }
    return events;
  }

 private:
  int fd_;
};

bool MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const bool made = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return made;
}

TEST(Hostile, FifoSocketAndDeviceAmongTheTargetsAreNeverOpened) {
  const struct {
    const char* name;
    std::string parms, keys;
    bool removed;
  } cases[] = {
      {"protected as system files", "", "", false},
      {"removed by name with /A", "/A", "yyy", true},
  };
  for (const auto& c : cases) {
    TempTree tree;
    RunOptions o = Quiet(tree, c.parms);
    o.keys = c.keys;
    o.timeoutSeconds = 20;  // a FIFO that is opened would hang the run
    tree.MakeDir("c");
    std::vector<std::string> specials = {"c/F.$$$", "c/S.$$$"};
    ASSERT_EQ(mkfifo(tree.Path("c/F.$$$").c_str(), 0666), 0);
    ASSERT_TRUE(MakeSocket(tree.Path("c/S.$$$")));
    if (mknod(tree.Path("c/N.$$$").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
      specials.push_back("c/N.$$$");
    OpenWatch watch;
    for (const std::string& s : specials) watch.Add(tree.Path(s));
    RunResult r = RunVelmor(o);
    EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.transcript << r.errors;
    EXPECT_EQ(watch.Events(), 0) << c.name;
    EXPECT_EQ(NotShownText(r.transcript), "") << c.name;
    for (const std::string& s : specials) {
      EXPECT_EQ(tree.Exists(s), !c.removed) << c.name << " " << s << "\n"
                                           << r.transcript;
    }
    if (!c.removed) {
      EXPECT_EQ(CountLines(r, "WARNING: This file have attribute: System. Skipped."),
                static_cast<int>(specials.size()))
          << r.transcript;
      struct stat st;
      ASSERT_EQ(lstat(tree.Path("c/F.$$$").c_str(), &st), 0);
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
  }
}

// VELMOR.CFG and VELMOR.REP that are links to a file outside the drive:
// neither the rewrite of the one nor the creation of the other may change
// what the link leads to.
TEST(Hostile, ReportAndConfigurationThatAreLinksLeaveWhatTheyLeadTo) {
  const struct {
    const char* name;
    std::string file;  // in the startup directory
    bool hard;
    std::string keys;
  } cases[] = {
      // Erase? No for X.BAK, then save the new list element.
      {"report, symbolic link", "VELMOR.REP", false, "ny"},
      {"report, hard link", "VELMOR.REP", true, "ny"},
      // Continue? after the warning that it cannot be read, then as above.
      {"configuration, symbolic link", "VELMOR.CFG", false, "yny"},
      {"configuration, hard link", "VELMOR.CFG", true, "ny"},
  };
  const std::string precious = "Parms: /C\r\n; precious\r\n";
  for (const auto& c : cases) {
    TempTree tree;
    tree.WriteFile("outside/DATA.TXT", precious);
    tree.WriteFile("c/X.BAK", "x");
    if (c.file != "VELMOR.CFG") tree.WriteFile("c/VELMOR.CFG", "Parms: /C\r\n");
    const std::string target = tree.Path("outside/DATA.TXT");
    const std::string name = tree.Path("c/" + c.file);
    ASSERT_EQ(c.hard ? link(target.c_str(), name.c_str())
                     : symlink(target.c_str(), name.c_str()),
              0);
    RunOptions o;
    o.drives = Drive('C', tree, "c");
    o.cwd = tree.Path("c");
    o.args = {"/'"};
    o.keys = c.keys;
    RunResult r = RunVelmor(o);
    EXPECT_EQ(r.signal, 0) << c.name;
    EXPECT_EQ(tree.ReadFile("outside/DATA.TXT"), precious)
        << c.name << "\n" << r.transcript;
  }
}

// A FIFO found where VELMOR.CFG or VELMOR.BAT is looked for is never
// opened: the run neither hangs nor hands the FIFO to a shell.
void RunBesideAFifo(const std::string& fifo, const std::vector<std::string>& args,
                    const std::string& keys) {
  TempTree tree;
  tree.MakeDir("c");
  ASSERT_EQ(mkfifo(tree.Path("c/" + fifo).c_str(), 0666), 0);
  tree.WriteFile("c/X.$$$", "x");
  OpenWatch watch;
  watch.Add(tree.Path("c/" + fifo));
  RunOptions o;
  o.drives = Drive('C', tree, "c");
  o.cwd = tree.Path("c");
  o.args = args;
  o.keys = keys;
  o.timeoutSeconds = 20;
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << fifo << "\n" << r.transcript << r.errors;
  EXPECT_EQ(watch.Events(), 0) << fifo << "\n" << r.transcript;
  struct stat st;
  ASSERT_EQ(lstat(tree.Path("c/" + fifo).c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(Hostile, ConfigurationThatIsAFifoIsNotRead) {
  // Continue? after the warning; the settings are not saved.
  RunBesideAFifo("VELMOR.CFG", {"/C"}, "yn");
}

TEST(Hostile, BatchFileThatIsAFifoIsNotRun) {
  // Continue? after the sentence; the pause after the error; no saving.
  RunBesideAFifo("VELMOR.BAT", {"/E"}, "y n");
}

}  // namespace
}  // namespace e2e
