// Start-up of the built programs: the host settings, the banner, the
// self-integrity check.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// These tests cover what happens before a scan: bad settings in the environment, the first lines
// on the screen, and the check of the program's own image. The runs pass /H, so a good start ends
// with the usage screen and no file needs to be scanned. A bad setting must stop the program with
// one line on the error stream, whereas a failed self-check only adds a warning and leaves the
// exit code at 0.
TEST(Startup, MalformedHostSettingsStopBeforeTheBanner) {
  TempTree tree;
  tree.MakeDir("c");
  // The rows are a drive that is no letter, a relative path, one letter mapped twice, a heap size
  // that is no number, and a directory that was never made. The last field is the text that the
  // error must contain.
  struct Case {
    std::string drives, heap, mentions;
  } cases[] = {
      {"1=" + tree.Path("c"), "", "VELMOR_DRIVES"},
      {"C=relative/dir", "", "VELMOR_DRIVES"},
      {"C=" + tree.Path("c") + ";C=" + tree.Path("c"), "", "VELMOR_DRIVES"},
      {"C=" + tree.Path("c"), "lots", "VELMOR_HEAP"},
      {"D=" + tree.Path("c") + "/elsewhere", "", "drive"},
  };
  for (const Case& c : cases) {
    RunOptions o = OnDriveC(tree, {"/H"});
    o.drives = c.drives;
    if (!c.heap.empty()) o.env["VELMOR_HEAP"] = c.heap;
    // A search by rfind from position 0 can match only at the start, so this picks the first two
    // rows.
    if (c.drives.rfind("1=", 0) == 0 || c.drives.rfind("C=relative", 0) == 0) {
      // The harness refuses maps outside the tree; check these through the
      // variable the program reads, with a safe map in front.
      o.drives = "C=" + tree.Path("c");
      o.env["VELMOR_DRIVES"] = c.drives;
    }
    RunResult r = RunVelmor(o);
    EXPECT_NE(r.exitCode, 0) << c.drives;
    // Not even the banner may appear, although /H asks for a screen of text.
    EXPECT_EQ(r.transcript, "") << c.drives;
    EXPECT_NE(r.errors.find(c.mentions), std::string::npos) << r.errors;
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
  }
}

TEST(Startup, BothProgramsShowTheBannerAndTheUsageScreen) {
  TempTree tree;
  tree.MakeDir("c");
  for (const char* program : {VELMOR_BIN, VELMOR_RU_BIN}) {
    RunOptions o = OnDriveC(tree, {"/H"});
    o.program = program;
    RunResult r = RunVelmor(o);
    EXPECT_EQ(r.exitCode, 0) << program << r.errors;
    std::vector<std::string> lines = Lines(r.transcript);
    // Asserted, because the next checks index into the lines.
    ASSERT_GE(lines.size(), 3u) << r.transcript;
    EXPECT_EQ(lines[0], "VELMOR 1.00 (22.12.2026)  Disk clean-up utility");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(r.errors, "");
  }
}

// One byte of a copy changed: the copy warns, the original does not.
TEST(Startup, SelfIntegrityCheckNoticesOneChangedByte) {
  TempTree tree;
  tree.MakeDir("c");
  std::string image;
  {
    // Binary mode keeps the image byte for byte; any translation would itself alter the copy.
    std::ifstream in(VELMOR_BIN, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    image = s.str();
  }
  size_t at = image.find("Disk clean-up utility");
  ASSERT_NE(at, std::string::npos);
  // The unchanged copy is the control: it shows that copying and renaming alone do not raise the
  // warning.
  tree.WriteFile("bin/velmor", image);
  // Offset 11 in "Disk clean-up utility" is the "u" of "up". The length stays the same, so only
  // the content can give the change away.
  image[at + 11] = 'U';
  tree.WriteFile("bin/velmor-changed", image);
  // The copies are run directly, so they need execute permission.
  chmod(tree.Path("bin/velmor").c_str(), 0755);
  chmod(tree.Path("bin/velmor-changed").c_str(), 0755);

  const std::string warning =
      "WARNING: VELMOR.EXE does not match its build (self-check failed).";
  RunOptions o = OnDriveC(tree, {"/H"});
  o.program = tree.Path("bin/velmor");
  RunResult intact = RunVelmor(o);
  EXPECT_EQ(intact.exitCode, 0);
  EXPECT_EQ(intact.transcript.find(warning), std::string::npos) << intact.transcript;

  o.program = tree.Path("bin/velmor-changed");
  RunResult changed = RunVelmor(o);
  EXPECT_EQ(changed.exitCode, 0);
  EXPECT_NE(changed.transcript.find(warning), std::string::npos) << changed.transcript;
}

}  // namespace
}  // namespace e2e
