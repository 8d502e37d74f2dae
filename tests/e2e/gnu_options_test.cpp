// The GNU options of both editions: --help and --version, alone, are
// answered before the DOS program starts (no banner, no drive looked at,
// exit code 0), the summary telling the truth of the host the program was
// built for; every other word keeps its DOS reading, so -h and -s are
// extension masks and --help among other words is an illegal parameter.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

struct Edition {
  const char* name;
  const char* program;
  const char* command;    // the name in the version line and the usage
  const char* usage;      // the summary's first line
  const char* manual;     // where the manual page is
  const char* continueNo;  // the sentence question answered No
};

const Edition kEditions[] = {
    {"English", VELMOR_BIN, "velmor", "Usage: velmor [WORD]...\n",
     kWindowsPrograms ? "Manual: README.txt beside velmor.exe (the Russian edition: velmor-ru.exe)\n"
                      : "Manual: man velmor (the Russian edition: man velmor-ru)\n",
     "Continue? No\n"},
    {"Russian", VELMOR_RU_BIN, "velmor-ru",
     "\xD0\x98\xD1\x81\xD0\xBF\xD0\xBE\xD0\xBB\xD1\x8C\xD0\xB7\xD0\xBE\xD0\xB2\xD0\xB0\xD0\xBD"
     "\xD0\xB8\xD0\xB5: velmor-ru [\xD0\xA1\xD0\x9B\xD0\x9E\xD0\x92\xD0\x9E]...\n",
     kWindowsPrograms ? "README.txt" : "man velmor-ru",
     "? \xD0\x9D\xD0\xB5\xD1\x82\n"},  // "Продолжать? Нет"
};

// The summary names what a newcomer needs before the first run, on the
// host the program was built for, and nothing of the other host.
const std::vector<std::string> kLinuxWords = {
    "C=/;D=/srv/data,xdev;A=/media/floppy,ro",
    "'/?'", "\"/'\"", "'/\"'", "'?\?\?'", "'*'", "~/.config/velmor", "XDG_CONFIG_HOME",
    "man velmor"};
const std::vector<std::string> kWindowsWords = {
    "C=D:\\scratch\\c;D=\\\\server\\share\\d,ro", "%APPDATA%\\velmor", " /? ", "/\\\"",
    "cmd.exe", "PowerShell", "README.txt"};
const std::vector<std::string> kSummaryWords = {
    "VELMOR_DRIVES", "VELMOR_HOME", "VELMOR_HOSTNAMES", "'$$$'", "-S", "--version"};

RunOptions Alone(const TempTree& tree, const Edition& edition, const char* word) {
  RunOptions o = OnDriveC(tree, {word});
  o.program = edition.program;
  return o;
}

TEST(GnuOptions, HelpIsASummaryInTheEditionsLanguage) {
  for (const Edition& edition : kEditions) {
    SCOPED_TRACE(edition.name);
    TempTree tree;
    tree.WriteFile("c/A.BAK", "a");
    const RunResult r = RunVelmor(Alone(tree, edition, "--help"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.errors, "");
    const std::string& t = r.transcript;
    EXPECT_EQ(t.rfind(edition.usage, 0), 0u) << t;
    EXPECT_NE(t.find(edition.manual), std::string::npos) << t;
    for (const std::string& word : kSummaryWords)
      EXPECT_NE(t.find(word), std::string::npos) << word << "\n" << t;
    for (const std::string& word : kWindowsPrograms ? kWindowsWords : kLinuxWords)
      EXPECT_NE(t.find(word), std::string::npos) << word << "\n" << t;
    for (const std::string& word : kWindowsPrograms ? kLinuxWords : kWindowsWords)
      EXPECT_EQ(t.find(word), std::string::npos) << word << "\n" << t;
    EXPECT_EQ(t.find("VELMOR 1.00"), std::string::npos) << "the DOS program started";
    EXPECT_EQ(t.find('\r'), std::string::npos) << "lines end in LF only";
    for (const std::string& line : Lines(t)) {
      size_t characters = 0;  // UTF-8 characters, not bytes
      for (unsigned char c : line) characters += (c & 0xC0) != 0x80;
      EXPECT_LE(characters, 79u) << line;
    }
    EXPECT_EQ(tree.List("c"), std::vector<std::string>{"A.BAK"});
  }
}

TEST(GnuOptions, VersionIsOneLineFromTheProjectVersion) {
  for (const Edition& edition : kEditions) {
    SCOPED_TRACE(edition.name);
    TempTree tree;
    tree.MakeDir("c");
    const RunResult r = RunVelmor(Alone(tree, edition, "--version"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript, std::string(edition.command) + " 1.0.0\n");
    EXPECT_EQ(r.errors, "");
  }
}

// Only the option alone is the GNU one; -h and -s are masks of extensions
// (the run asks to remove *.-H and, without input, is answered No), and
// --help beside another word is a DOS word that the program refuses.
TEST(GnuOptions, EveryOtherWordIsReadTheDosWay) {
  for (const Edition& edition : kEditions) {
    SCOPED_TRACE(edition.name);
    TempTree tree;
    tree.WriteFile("c/A.-H", "h");
    tree.WriteFile("c/B.-S", "s");
    for (const char* mask : {"-h", "-s"}) {
      SCOPED_TRACE(mask);
      const RunResult r = RunVelmor(Alone(tree, edition, mask));
      EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
      EXPECT_NE(r.transcript.find("VELMOR 1.00"), std::string::npos) << r.transcript;
      EXPECT_NE(r.transcript.find(std::string(mask) == "-h" ? "*.-H" : "*.-S"),
                std::string::npos)
          << r.transcript;
      EXPECT_NE(r.transcript.find(edition.continueNo), std::string::npos) << r.transcript;
    }
    EXPECT_EQ(tree.List("c"), (std::vector<std::string>{"A.-H", "B.-S"}));

    RunOptions both = Alone(tree, edition, "--help");
    both.args.push_back("/S");
    const RunResult r = RunVelmor(both);
    EXPECT_NE(r.transcript.find("\"--help\"."), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find(edition.usage), std::string::npos) << r.transcript;
  }
}

}  // namespace
}  // namespace e2e
