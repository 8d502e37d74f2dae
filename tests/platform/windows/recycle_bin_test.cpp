// The Recycle Bin as the Windows Dos's trash: in trash mode nothing is
// ever removed for good. An entry either lies in its volume's Recycle Bin
// afterwards (where the system takes it) or stays as it was with the
// answer 5 (where it does not, as under Wine, whose shell has no
// IFileOperation to perform); and the journal records which, with the
// Win32 paths.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/json_line.h"
#include "platform/windows/windows_dos.h"
#include "platform/windows/win_tree.h"

namespace {

TEST(RecycleBin, AnEntryGoesToTheRecycleBinOrStaysAndNeverGoesForGood) {
  win_test::WinTree tree;
  tree.MakeDir("c/old");
  tree.WriteFile("c/a.bak", "data of a");
  wchar_t saved[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(::SetCurrentDirectoryW(tree.Wide("c").c_str()));
  dos::WindowsDos::Options options;
  std::string error;
  ASSERT_TRUE(dos::ParseWindowsDriveMap("C=" + tree.Path("c"), options.drives, error)) << error;
  options.home = tree.Wide("home");
  options.useTrash = true;
  options.journalFile = tree.Wide("log.jsonl");
  std::unique_ptr<dos::WindowsDos> layer;
  ASSERT_TRUE(dos::WindowsDos::Create(options, layer, error)) << error;

  const int file = layer->DeleteFileWiped("C:\\A.BAK");
  const int dir = layer->RemoveDirectory("C:\\OLD");
  layer.reset();
  ::SetCurrentDirectoryW(saved);
  ASSERT_TRUE(file == dos::kOk || file == dos::kAccessDenied) << file;
  EXPECT_EQ(tree.Exists("c/a.bak"), file != dos::kOk);
  EXPECT_EQ(tree.Exists("c/old"), dir != dos::kOk);

  std::ifstream in(std::filesystem::path(tree.Wide("log.jsonl")));
  std::string line;
  std::vector<dos::JsonField> fields;
  ASSERT_TRUE(std::getline(in, line));
  ASSERT_TRUE(dos::ParseJsonLine(line, fields)) << line;
  EXPECT_EQ(dos::FindField(fields, "event")->value, file == dos::kOk ? "trashed" : "failed");
  EXPECT_EQ(dos::FindField(fields, "host")->value, tree.Path("c/a.bak"));
  if (file == dos::kOk) {
    const dos::JsonField* bin = dos::FindField(fields, "trash");
    ASSERT_NE(bin, nullptr);
    std::ifstream recycled(std::filesystem::path(dos::Utf8ToWide(bin->value)), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(recycled), {}), "data of a");
  } else {
    std::ifstream kept(std::filesystem::path(tree.Wide("c/a.bak")), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "data of a");
  }
}

}  // namespace
