// Tests of the choice of the program's home: the order of the settings, a
// portable install, the home of each start directory with no map, and the
// escaped names of those homes against systemd-escape --path.
#include "platform/linux/home_choice.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos_names.h"

namespace {

using dos::HomePlaces;
using dos::HomeSettings;

// What `systemd-escape --path` prints for a path, without its line end;
// empty when the program is not there.
std::string SystemdEscape(const std::string& path) {
  const char* program = "/usr/bin/systemd-escape";
  if (::access(program, X_OK) != 0) return "";
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  FILE* out = ::popen((std::string(program) + " --path -- " + quoted).c_str(), "r");
  if (out == nullptr) return "";
  std::string text;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  ::pclose(out);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The names as systemd 252 escapes them (checked again against the
// installed systemd-escape where there is one).
TEST(TreeHomeName, EscapesThePathAsSystemdDoes) {
  const struct {
    std::string path;
    const char* name;
  } cases[] = {
      {"/home/u/proj", "home-u-proj"},
      {"/", "-"},
      {"/a//b/", "a-b"},
      {"/a/./b", "a-b"},
      {"/home/u/my proj", "home-u-my\\x20proj"},
      {"/tmp/a-b", "tmp-a\\x2db"},
      {"/-lead", "\\x2dlead"},
      {"/.hidden/x", "\\x2ehidden-x"},
      {"/x/.y", "x-.y"},
      {"/x/y.", "x-y."},
      {"/tmp/caf\xC3\xA9", "tmp-caf\\xc3\\xa9"},
      {"/bad\xFF", "bad\\xff"},
      {"/a\\b", "a\\x5cb"},
      {"/a:b_c.d", "a:b_c.d"},
      {"/a/b~c", "a-b\\x7ec"},
      {"/tab\there", "tab\\x09here"},
      {"/tmp/100%/$HOME", "tmp-100\\x25-\\x24HOME"},
      {"/a=b,ro;c", "a\\x3db\\x2cro\\x3bc"},
      {"/UP/Case", "UP-Case"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(dos::TreeHomeName(c.path), c.name);
    const std::string real = SystemdEscape(c.path);
    if (!real.empty()) {
      EXPECT_EQ(dos::TreeHomeName(c.path), real);
    }
  }
}

// A name longer than 200 bytes keeps its first 180, then "~" and the
// FNV-1a of the whole escaped name, so that it stays a valid file name and
// two long paths that differ only at their ends still get two homes.
TEST(TreeHomeName, ANameLongerThan200BytesIsCutAndHashed) {
  std::string path;
  while (path.size() < 199) path += "/abcdefgh";
  path.resize(200);  // 199 bytes escaped: "/" dropped
  std::string escaped = path.substr(1);
  for (char& c : escaped) c = c == '/' ? '-' : c;
  EXPECT_EQ(dos::TreeHomeName(path), escaped);
  EXPECT_EQ(dos::TreeHomeName(path + "x"), escaped + "x");  // exactly 200
  for (const std::string& end : {std::string("xy"), std::string("xz")}) {
    const std::string whole = escaped + end;
    char hash[16];
    std::snprintf(hash, sizeof hash, "~%08x", dos::Fnv1a(whole));
    EXPECT_EQ(dos::TreeHomeName(path + end), whole.substr(0, 180) + hash);
  }
  EXPECT_NE(dos::TreeHomeName(path + "xy"), dos::TreeHomeName(path + "xz"));
  // Escapes count as the bytes they take.
  const std::string blanks = "/" + std::string(60, ' ');
  EXPECT_EQ(dos::TreeHomeName(blanks).size(), 189u);
  if (!SystemdEscape(blanks).empty()) {
    EXPECT_EQ(dos::TreeHomeName(blanks).substr(0, 180), SystemdEscape(blanks).substr(0, 180));
  }
}

TEST(ChooseHome, TakesTheFirstOfTheSettingsThatGivesADirectory) {
  HomePlaces onDrive;  // the program in the user's tree, on drive C
  onDrive.programDir = "/home/u/tools";
  onDrive.driveRoots = {"/home/u"};
  onDrive.startDir = "/home/u/proj";
  HomePlaces installed = onDrive;  // an installed program
  installed.programDir = "/usr/bin";
  installed.driveRoots = {"/"};
  HomePlaces offDrive = onDrive;  // a program on no drive
  offDrive.programDir = "/opt2/velmor";
  const struct {
    const char* name;
    HomeSettings settings;
    HomePlaces places;
    const char* home;
  } cases[] = {
      {"VELMOR_HOME first", {"/h", "/x", "/u", true}, onDrive, "/h"},
      {"a portable install", {"", "/x", "/u", true}, onDrive, "/home/u/tools"},
      {"an installed program", {"", "/x", "/u", true}, installed, "/x/velmor"},
      {"a program on no drive", {"", "", "/u", true}, offDrive, "/u/.config/velmor"},
      {"a relative XDG directory", {"", "x", "/u", true}, offDrive, "/u/.config/velmor"},
      {"no map: a home per start directory", {"", "/x", "/u", false}, offDrive,
       "/x/velmor/trees/home-u-proj"},
      {"no map, VELMOR_HOME", {"/h", "/x", "/u", false}, offDrive, "/h"},
      {"no map, a portable install", {"", "/x", "/u", false}, onDrive, "/home/u/tools"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string home, error;
    ASSERT_TRUE(dos::ChooseHome(c.settings, c.places, home, error)) << error;
    EXPECT_EQ(home, c.home);
  }
  // The start directory is never the home because the run started there.
  std::string home, error;
  EXPECT_FALSE(dos::ChooseHome({"", "", "", true}, offDrive, home, error));
  EXPECT_EQ(error.rfind("VELMOR_HOME: ", 0), 0u) << error;
  EXPECT_FALSE(dos::ChooseHome({"relative", "/x", "/u", true}, offDrive, home, error));
  EXPECT_EQ(error, "VELMOR_HOME: relative is not an absolute directory");
}

}  // namespace
