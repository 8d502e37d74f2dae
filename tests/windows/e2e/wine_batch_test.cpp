// VELMOR.BAT under Wine's cmd.exe (/E): each find is handed over as %1 in
// double quotes, so that "copy %1" and "%~1" act on the find itself,
// whatever its name holds; a name that cmd would take as its own syntax
// never runs a command; a name cmd would expand even in quotes (%) is not
// handed over and the program says the batch file could not be started.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

TEST(WindowsBatch, EveryNameReachesTheBatchFileWholeAndRunsNothingElse) {
  TempTree tree;
  // Both forms of the item that a batch file may use; the copy, made
  // outside the drive, shows that the command reached the very file.
  tree.WriteFile("c/VELMOR.BAT",
                 "@copy %1 \"%~dp0..\\plain\\\" >nul\r\n"
                 "@copy \"%~1\" \"%~dp0..\\bare\\\" >nul\r\n");
  tree.MakeDir("plain");
  tree.MakeDir("bare");
  // What cmd would run if a name split: nothing may ever write ran.txt.
  for (const char* canary : {"c/canary.bat", "c/B.BAK.bat", "c/F/canary.bat", "c/F/B.BAK.bat"})
    tree.WriteFile(canary, "@echo ran>>\"%~dp0ran.txt\"\r\n");
  const std::vector<std::string> names = {
      "A&B.BAK", "x&canary&.bak", "x^y.bak", "(1)&canary.bak", "!a!.bak", "it's.bak",
      "a,b;c=d.bak", "my notes.bak",
      "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.bak"};  // Cyrillic
  // No Windows name holds | < >; Wine shows these Unix names with other
  // characters in their place, which its cmd does not copy: they run
  // nothing all the same.
  const std::vector<std::string> unixOnly = {"a|canary.bak", "a<b>c.bak"};
  for (const std::string& name : names) tree.WriteFile("c/F/" + name, "data of " + name);
  for (const std::string& name : unixOnly) tree.WriteFile("c/F/" + name, "data of " + name);
  tree.WriteFile("c/F/100%.bak", "kept");
  RunOptions o = QuietOnDriveC(tree);
  o.args = {"/E"};
  const RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(tree.ReadFile("plain/" + name), "data of " + name) << r.transcript;
    EXPECT_EQ(tree.ReadFile("bare/" + name), "data of " + name) << r.transcript;
    EXPECT_EQ(tree.ReadFile("c/F/" + name), "data of " + name);  // handed over, not removed
  }
  for (const std::string& name : unixOnly) EXPECT_EQ(tree.ReadFile("c/F/" + name), "data of " + name);
  EXPECT_FALSE(tree.Exists("c/ran.txt")) << tree.ReadFile("c/ran.txt");
  EXPECT_FALSE(tree.Exists("c/F/ran.txt")) << tree.ReadFile("c/F/ran.txt");
  EXPECT_FALSE(tree.Exists("plain/100%.bak"));
  EXPECT_EQ(Count(r.transcript, "ERROR: 2 while executing"), 1u) << r.transcript;
  EXPECT_EQ(tree.ReadFile("c/F/100%.bak"), "kept");
}

}  // namespace
}  // namespace e2e
