// The run that --undo takes from a journal, and its items, read from the
// lines that runs appending at once (and a run killed half-way) left.
#include "platform/journal_undo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Record(const std::string& run, const std::string& event,
                   const std::string& rest = "") {
  return "{\"run\":\"" + run + "\",\"event\":\"" + event + "\"" + rest + "}";
}

TEST(JournalUndo, TakesTheLastRunThatMovedAnythingToTheTrash) {
  const std::string item =
      ",\"kind\":\"file\",\"host\":\"/h/a\",\"size\":1,\"mtime\":5.000000001,\"dev\":2,"
      "\"ino\":3,\"trash\":\"/h/T/files/a\"";
  const std::vector<std::string> lines = {
      Record("A", "start"),   Record("A", "trashed", item),
      Record("B", "start"),   Record("C", "start"),
      Record("B", "trashed", item), Record("C", "removed", item),
      Record("A", "end"),     "{\"run\":\"broken",  // a line cut short
      Record("D", "start"),   Record("D", "found", item),
  };
  dos::UndoRunFinder finder;
  for (const std::string& line : lines) finder.Line(line);
  // C started after B but moved nothing to the trash; D neither.
  EXPECT_EQ(finder.Chosen(), "B");
  dos::UndoRunFinder none;
  none.Line(Record("C", "removed", item));
  EXPECT_EQ(none.Chosen(), "");
}

TEST(JournalUndo, AnItemIsReadExactlyOrNotAtAll) {
  dos::UndoItem item;
  ASSERT_TRUE(dos::ParseUndoItem(
      Record("R", "trashed",
             ",\"kind\":\"empty dir\",\"host\":\"/h/caf\xEF\xBF\xBD\",\"host_hex\":\"2f682f636166e9\","
             "\"size\":4096,\"mtime\":-1.5,\"dev\":18446744073709551615,\"ino\":7,"
             "\"trash\":\"/T/files/x\""),
      "R", item));
  EXPECT_TRUE(item.trashed);
  EXPECT_TRUE(item.isDir);
  EXPECT_EQ(item.host, "/h/caf\xE9");
  EXPECT_EQ(item.trash, "/T/files/x");
  EXPECT_TRUE(item.known);
  EXPECT_EQ(item.mtimeNs, -1500000000);
  EXPECT_EQ(item.dev, 18446744073709551615u);
  EXPECT_EQ(item.size, 4096);

  ASSERT_TRUE(dos::ParseUndoItem(Record("R", "removed", ",\"kind\":\"file\",\"host\":\"/h/b\""),
                                 "R", item));
  EXPECT_FALSE(item.trashed);
  EXPECT_FALSE(item.known);
  for (const std::string& other :
       {Record("S", "trashed", ",\"host\":\"/h/a\",\"trash\":\"/T/files/a\""),
        Record("R", "asked", ",\"host\":\"/h/a\""),
        Record("R", "trashed", ",\"host\":\"/h/a\""),  // where it went is missing
        Record("R", "trashed", ",\"host\":\"/h/a\",\"host_hex\":\"2g\",\"trash\":\"/T\"")}) {
    EXPECT_FALSE(dos::ParseUndoItem(other, "R", item)) << other;
  }
  EXPECT_EQ(dos::ShownPath("/h/a\x1B[2J\x7F"), "/h/a?[2J?");
}

}  // namespace
