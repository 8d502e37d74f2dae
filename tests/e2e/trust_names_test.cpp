// A file protected by its DOS alias in VELMOR.CFG keeps that protection
// from run to run while files with the same start come and go beside it:
// the alias is made from the file's own host name.
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// report.final.$$$ is REPO~7T1.$$$ whatever else the directory holds.
const char* const kProtectsFinal =
    "Parms: /N /C /K- /R-\r\n"
    "\r\n"
    "Don't scan:\r\n"
    "\r\n"
    "Don't remove files:\r\n"
    "   C:\\REPO~7T1.$$$\r\n"
    "\r\n"
    "Don't remove dirs:\r\n";

RunOptions AtHome(TempTree& tree) {
  RunOptions o = OnDriveC(tree);
  o.env["HOME"] = tree.Path("home");
  o.env["VELMOR_HOME"] = tree.Path("home/velmor");
  return o;
}

TEST(TrustNames, AFileProtectedByItsAliasStaysWhileNeighboursComeAndGo) {
  TempTree tree;
  tree.MakeDir("home");
  tree.WriteFile("c/VELMOR.CFG", kProtectsFinal);
  tree.WriteFile("c/report.final.$$$", "the final report");
  // Each run's neighbours: new ones with the same start (one before it in
  // byte order, one after it whose alias collides with its own by chance,
  // exact names that look like aliases), and those of the run before gone.
  const std::vector<std::vector<std::string>> runs = {
      {"report.a.$$$"},
      {"report.0.$$$", "Report.Final.$$$", "report.z92582.$$$"},
      {"REPORT.$$$", "REPO~7T2.$$$", "report.b.$$$"},
      {},
  };
  for (size_t n = 0; n < runs.size(); ++n) {
    SCOPED_TRACE("run " + std::to_string(n + 1));
    for (const std::string& name : runs[n]) tree.WriteFile("c/" + name, "neighbour");
    RunResult r = RunVelmor(AtHome(tree));
    EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
    EXPECT_EQ(tree.ReadFile("c/report.final.$$$"), "the final report") << r.transcript;
    for (const std::string& name : runs[n]) {
      EXPECT_FALSE(tree.Exists("c/" + name)) << name << "\n" << r.transcript;
    }
    EXPECT_EQ(r.transcript.find("REPO~7T1"), std::string::npos) << r.transcript;
    EXPECT_NE(tree.ReadFile("c/VELMOR.CFG").find("C:\\REPO~7T1.$$$"), std::string::npos);
  }
}

// While the program asks about one file, another with the same start
// appears; the protected one is still not offered, and the newcomer is
// asked about under its own alias.
TEST(TrustNames, ANeighbourMadeDuringAQuestionDoesNotTakeTheProtectedName) {
  TempTree tree;
  tree.MakeDir("home");
  tree.WriteFile("c/VELMOR.CFG",
                 "Parms: /C /K- /R-\r\n\r\nDon't scan:\r\n\r\n"
                 "Don't remove files:\r\n   C:\\REPO~7T1.BAK\r\n\r\n"
                 "Don't remove dirs:\r\n");
  tree.WriteFile("c/report.final.bak", "keep");
  tree.WriteFile("c/a.bak", "a");
  RunOptions o = AtHome(tree);
  RunResult r = RunSteps(
      o,
      {{"WARNING: In the directory exist this files with name \"A\" only.\n",
        [&] { tree.WriteFile("c/report.a.bak", "new"); }, "n"}},
      "nnnn");
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  EXPECT_EQ(tree.ReadFile("c/report.final.bak"), "keep");
  EXPECT_EQ(r.transcript.find("REPO~7T1"), std::string::npos) << r.transcript;
}

}  // namespace
}  // namespace e2e
