// The Russian edition end to end: Yes/No with the Cyrillic letters, its
// messages, and its help screen.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

RunOptions Ru(const TempTree& tree, std::vector<std::string> args, std::string keys) {
  RunOptions o = OnDriveC(tree, std::move(args), std::move(keys));
  o.program = VELMOR_RU_BIN;
  return o;
}

TEST(Russian, CyrillicAnswersAndGenderedMessages) {
  TempTree tree;
  tree.WriteFile("c/EMPTY.$$$", "");
  tree.MakeDir("c/OLD");
  tree.WriteFile("c/SEEN.TMP", "data");
  // д (A4h) continues, a wrong key, then д erases the directory; н (ADh)
  // keeps SEEN.TMP (asked because of its complementary warning).
  RunResult r = RunVelmor(Ru(tree, {}, "\xA4x\xA4\xAD\xAD"));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  const std::string& t = r.transcript;
  EXPECT_NE(t.find("Продолжать? Да\n"), std::string::npos) << t;
  EXPECT_NE(t.find("пустой файл \"C:\\EMPTY.$$$\" (0 байт) удален."), std::string::npos) << t;
  // The wrong key is echoed; the removal line then takes the prompt's line.
  EXPECT_NE(t.find("Удалять?  x\nДиректория удалена.\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Удалять?  Нет"), std::string::npos) << t;
  EXPECT_FALSE(tree.Exists("c/EMPTY.$$$"));
  EXPECT_FALSE(tree.Exists("c/OLD"));
  EXPECT_TRUE(tree.Exists("c/SEEN.TMP"));
}

TEST(Russian, UsageScreenAndAttributeWarning) {
  TempTree tree;
  tree.WriteFile("c/.HIDDEN.$$$", "x");
  RunResult help = RunVelmor(Ru(tree, {"/H"}, ""));
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.transcript.find("Использование:   VELMOR [<диск(и)>] [<что_удалять>] "
                                 "[<опции>[+|-]]\n"),
            std::string::npos)
      << help.transcript;
  RunResult r = RunVelmor(Ru(tree, {"/C"}, "\xAD"));
  EXPECT_NE(r.transcript.find("ПРЕДУПРЕЖДЕНИЕ: Файл помечен как: Hidden."), std::string::npos)
      << r.transcript;
  // Hidden is no protection: the file goes after the warning.
  EXPECT_FALSE(tree.Exists("c/.HIDDEN.$$$"));
}

TEST(Russian, BatchErrorNamesTheBatchFile) {
  TempTree tree;
  tree.WriteFile("c/X.$$$", "x");
  tree.WriteFile("c/BIN/VELMOR.BAT", "exit 0\n");
  RunOptions o = Ru(tree, {"/E"}, "\xA4 \xAD");
  o.env["COMSPEC"] = tree.Path("no-such-interpreter");
  o.env["PATH"] = tree.Path("c/BIN");
  RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_NE(r.transcript.find("ОШИБКА: 2 при выполнении \"VELMOR.BAT\"."), std::string::npos)
      << r.transcript;
}

}  // namespace
}  // namespace e2e
