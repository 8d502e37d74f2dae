// Tests of the index reader on index files written byte by byte: the
// versions and their name forms, extended flags, sparse directory entries,
// the extensions passed or refused, the split index with its shared index,
// SHA-256 names, and the table of truncated and garbled files that must
// read as unreadable, never as an index that lists less.
#include "platform/git_index.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ewah_bitmap.h"
#include "platform/git_index_bytes.h"
#include "platform/path_set.h"

namespace {

using dos::PathSet;
using index_test::Entry;
using index_test::IndexBytes;
using index_test::IndexSpec;

// Plays the directory that holds shared indexes. A hash without an entry in files returns false
// and leaves stream as it was, which is how a missing shared index is tested.
class SharedFiles : public dos::SharedIndexSource {
 public:
  std::map<std::string, std::string> files;  // by hexadecimal hash
  bool OpenShared(std::string_view hexHash, std::unique_ptr<dos::ByteStream>& stream) override {
    const auto it = files.find(std::string(hexHash));
    if (it == files.end()) return false;
    stream = std::make_unique<dos::MemoryStream>(it->second);
    return true;
  }
};

// Reads the bytes as one index. Without a shared source it uses an empty one, so an index that
// needs a shared part fails. The reader's message is copied to why on success as well as on
// failure.
bool Read(const std::string& bytes, PathSet& paths, std::string* why = nullptr,
          SharedFiles* shared = nullptr) {
  SharedFiles none;
  std::string problem;
  dos::MemoryStream stream(bytes);
  const bool read =
      dos::ReadGitIndexPaths(stream, shared ? *shared : none, paths, problem);
  if (why) *why = problem;
  return read;
}

// Ascending in byte order, as the reader demands: "M" sorts before "m", and "pkg/sub/" before
// "pkg/subdir". The modes cover a plain file, an executable, a symbolic link and a submodule. The
// garbling test below relies on the first two names for its offsets and on there being seven
// entries.
const std::vector<Entry> kEntries = {
    {"Makefile"},
    {"my notes.bak", 0100755},
    {"pkg/__init__.py"},
    {"pkg/sub/.gitkeep"},
    {"pkg/sub/fixture.bak", 0120000},
    {"pkg/subdir/x"},
    {"vendor/lib", 0160000},
};

TEST(ReadGitIndexPaths, ListsTheSamePathsInEveryVersion) {
  for (const uint32_t version : {2u, 3u, 4u}) {
    SCOPED_TRACE(version);
    PathSet paths;
    ASSERT_TRUE(Read(IndexBytes({version, kEntries}), paths));
    for (const Entry& entry : kEntries) EXPECT_TRUE(paths.Contains(entry.path)) << entry.path;
    // Near misses: another case, parent directories, a name longer or shorter by a piece, a path
    // inside a submodule, and a tail without its directory. The size check after the loop catches
    // extra paths that this list does not think of.
    for (const char* other : {"makefile", "pkg", "pkg/sub", "pkg/__init__.pyc",
                              "pkg/sub/fixture", "vendor", "vendor/lib/a", "sub/.gitkeep"}) {
      EXPECT_FALSE(paths.Contains(other)) << other;
    }
    EXPECT_EQ(paths.Size(), kEntries.size());
  }
}

// A stream that hands out a few bytes at a time, so that every entry,
// name and extension is read across the window's refills.
class TrickleStream : public dos::MemoryStream {
 public:
  using MemoryStream::MemoryStream;
  bool Read(char* buffer, size_t size, size_t& got) override {
    // Hands out 1, 2, 3, 4, 5, 1... bytes, but never more than the caller's buffer takes. As the
    // cycle of 15 bytes does not line up with the 8-byte padding, the cuts fall at changing places
    // in the entries.
    return MemoryStream::Read(buffer, std::min<size_t>(size, 1 + calls_++ % 5), got);
  }

 private:
  size_t calls_ = 0;
};

TEST(ReadGitIndexPaths, ReadsTheSameWhateverPiecesTheFileComesIn) {
  std::vector<Entry> many;
  for (int i = 0; i < 3000; ++i) {
    many.push_back({"dir" + std::to_string(i / 100) + "/file" + std::to_string(100000 + i)});
  }
  many.push_back({"zz/" + std::string(70000, 'n')});  // longer than the window
  // The directory numbers are not padded, so the order they were made in is not byte order:
  // "dir10/" sorts before "dir2/". Unsorted, the index would be refused for its order and the
  // pieces would go untested.
  std::sort(many.begin(), many.end(),
            [](const Entry& a, const Entry& b) { return a.path < b.path; });
  for (const uint32_t version : {2u, 4u}) {
    // The extension is larger than one read can bring as well, so passing over it must also work
    // across refills.
    const std::string bytes = IndexBytes({version, many, {{"TREE", std::string(100000, 't')}}});
    TrickleStream stream(bytes);
    SharedFiles none;
    PathSet paths;
    std::string problem;
    ASSERT_TRUE(dos::ReadGitIndexPaths(stream, none, paths, problem)) << problem;
    for (const Entry& entry : many) ASSERT_TRUE(paths.Contains(entry.path)) << entry.path.substr(0, 20);
    EXPECT_EQ(paths.Size(), many.size());
  }
}

TEST(ReadGitIndexPaths, ListsSkipWorktreeAndIntentToAddEntries) {
  // Version 2 is left out because it has no extended flags. Entry "c" has none set, so its name
  // starts two bytes earlier than those of its neighbours and a reader that assumes one entry size
  // for the file would go wrong.
  for (const uint32_t version : {3u, 4u}) {
    const IndexSpec spec{version,
                         {{"a", 0100644, 0x4000}, {"b", 0100644, 0x2000}, {"c"}}};
    PathSet paths;
    ASSERT_TRUE(Read(IndexBytes(spec), paths));
    EXPECT_TRUE(paths.Contains("a"));
    EXPECT_TRUE(paths.Contains("b"));
    EXPECT_TRUE(paths.Contains("c"));
  }
}

// A name field of 0xFFF means "this long or longer": the NUL ends it.
TEST(ReadGitIndexPaths, ReadsNamesOfTheLongestLengthAndBeyond) {
  // The loop stops at 25 pieces of 201 characters, and with "file.bak" the name has 5033, well
  // beyond the field. The exact name of 0xFFE characters is the longest whose length is still
  // stored as it is. In version 4 the second long name is written as its last character alone.
  const std::string dir(200, 'd');
  std::string longName;
  while (longName.size() < 5000) longName += dir + "/";
  longName += "file.bak";
  const std::string exact = std::string(0xFFE, 'x');
  for (const uint32_t version : {2u, 4u}) {
    PathSet paths;
    ASSERT_TRUE(Read(IndexBytes({version, {{longName}, {longName + "2"}, {exact}}}), paths));
    EXPECT_TRUE(paths.Contains(exact));
    EXPECT_TRUE(paths.Contains(longName));
    EXPECT_TRUE(paths.Contains(longName + "2"));
  }
}

TEST(ReadGitIndexPaths, HoldsEverythingBelowASparseDirectoryEntry) {
  for (const uint32_t version : {3u, 4u}) {
    // The trailing slash and the directory mode together make a sparse entry. "docs0/x" is the
    // neighbour to watch: "0" follows "/" in byte order, so it sorts right behind "docs/" and
    // would be covered by a prefix test that left out the slash.
    const IndexSpec spec{version,
                         {{"a.txt"}, {"docs/", 0040000, 0x4000}, {"docs0/x"}},
                         {{"sdir", ""}}};
    PathSet paths;
    ASSERT_TRUE(Read(IndexBytes(spec), paths));
    EXPECT_TRUE(paths.Contains("docs"));
    EXPECT_TRUE(paths.Contains("docs/guide.md"));
    EXPECT_TRUE(paths.Contains("docs/deep/er/still.bak"));
    EXPECT_TRUE(paths.ScopeOf("docs/deep").covered);
    EXPECT_FALSE(paths.Contains("docs0/y"));
    EXPECT_FALSE(paths.Contains("docsx"));
    EXPECT_FALSE(paths.ScopeOf("docs0").covered);
  }
}

TEST(ReadGitIndexPaths, PassesOptionalExtensionsAndRefusesUnknownRequiredOnes) {
  // A capital first letter marks an extension that a reader may pass over; a small one, as in
  // "abcd" below, marks one it must understand. The TREE literal is split so that "\0" and "3" do
  // not join into one octal escape, and its length is given because it starts with a NUL.
  const std::vector<index_test::Extension> optional = {
      {"TREE", std::string("\0" "3 1\n", 5) + std::string(20, '\1')},
      {"UNTR", std::string(40, '\7')},
      {"EOIE", std::string(24, '\0')},
      {"ZZZZ", ""}};
  PathSet paths;
  EXPECT_TRUE(Read(IndexBytes({2, kEntries, optional}), paths));
  std::string why;
  EXPECT_FALSE(Read(IndexBytes({2, kEntries, {{"abcd", "x"}}}), paths, &why));
  EXPECT_NE(why.find("extension"), std::string::npos) << why;
}

TEST(ReadGitIndexPaths, ReadsIndexesOfSha256Names) {
  // Nothing in the header tells the size of the hashes and nothing is passed to the reader beside
  // the bytes, so it has to find out by itself that object names and checksum take 32 bytes.
  for (const uint32_t version : {2u, 3u, 4u}) {
    PathSet paths;
    ASSERT_TRUE(Read(IndexBytes({version, kEntries, {}, dos::kSha256Size}), paths));
    for (const Entry& entry : kEntries) EXPECT_TRUE(paths.Contains(entry.path));
    EXPECT_EQ(paths.Size(), kEntries.size());
  }
}

// The shared index [a b c d]: the split index deletes b, replaces c (an
// entry without a name) and adds e.
struct SplitPair {
  std::string hash = std::string(19, '\x42') + '\x07';
  std::string shared;
  IndexSpec split;
};

// The shared index carries the hash as its checksum, the same value that the link extension names.
// Bit 1 deletes "b" and bit 2 replaces "c"; the entry with the empty name is that replacement and
// takes its path from position 2. It comes first because the empty name sorts before "e".
SplitPair MakeSplitPair(uint32_t version) {
  const std::string hash = std::string(19, '\x42') + '\x07';
  return {hash, IndexBytes({version, {{"a"}, {"b"}, {"c"}, {"d"}}, {}, 20, hash}),
          IndexSpec(version, {{""}, {"e"}},
                    {{"link", index_test::LinkData(hash, {1}, {2})}})};
}

std::string Hex(const std::string& raw) {
  std::string hex;
  for (const char c : raw) {
    // The cast comes before the shift because char may be signed: 0xAB would otherwise shift to a
    // negative index. The low digit needs no cast, since the mask keeps four bits either way.
    static const char* digits = "0123456789abcdef";
    hex += digits[static_cast<unsigned char>(c) >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

TEST(ReadGitIndexPaths, CombinesASplitIndexWithItsSharedIndex) {
  for (const uint32_t version : {2u, 4u}) {
    const SplitPair pair = MakeSplitPair(version);
    SharedFiles shared;
    // Filed under the lower-case hexadecimal form of the raw hash, which the reader must build in
    // the same way. The last byte, 07, shows that a leading zero digit is kept.
    shared.files[Hex(pair.hash)] = pair.shared;
    PathSet paths;
    std::string why;
    ASSERT_TRUE(Read(IndexBytes(pair.split), paths, &why, &shared)) << why;
    EXPECT_TRUE(paths.Contains("a"));
    EXPECT_FALSE(paths.Contains("b"));
    EXPECT_TRUE(paths.Contains("c"));
    EXPECT_TRUE(paths.Contains("d"));
    EXPECT_TRUE(paths.Contains("e"));
  }
}

TEST(ReadGitIndexPaths, ReadsALinkWithoutSharedIndexAsAWholeIndex) {
  PathSet paths;
  // The link data ends after the hash, without bitmaps, and Read passes a source that holds no
  // files, so this succeeds only if the reader does without a shared index.
  ASSERT_TRUE(Read(IndexBytes({2, {{"a"}}, {{"link", std::string(20, '\0')}}}), paths));
  EXPECT_TRUE(paths.Contains("a"));
}

TEST(ReadGitIndexPaths, RefusesASplitIndexWhoseSharedPartDoesNotFit) {
  const SplitPair good = MakeSplitPair(2);
  struct Case {
    const char* what;
    std::string shared;  // empty: missing
    IndexSpec split;
  };
  // Each variant is a copy of the good split index with one thing changed, so that a refusal can
  // only come from that change. The shared index has positions 0 to 3: 4 is the first one past its
  // end, and 64 lies in the bitmap's second word.
  IndexSpec twoReplaced = good.split;
  twoReplaced.extensions[0].data = index_test::LinkData(good.hash, {1}, {2, 3});
  IndexSpec deletePastEnd = good.split;
  deletePastEnd.extensions[0].data = index_test::LinkData(good.hash, {4}, {2});
  IndexSpec replacePastEnd = good.split;
  replacePastEnd.extensions[0].data = index_test::LinkData(good.hash, {1}, {64});
  IndexSpec namedReplacement = good.split;
  namedReplacement.entries = {{"c"}, {"e"}};
  IndexSpec trailingBytes = good.split;
  trailingBytes.extensions[0].data += "x";
  IndexSpec cutBitmap = good.split;
  // Five bytes take away the closing four-byte field and the last byte of the bitmap's final word.
  cutBitmap.extensions[0].data.resize(cutBitmap.extensions[0].data.size() - 5);
  IndexSpec noBitmaps = good.split;  // replacements without a replace bitmap
  noBitmaps.extensions[0].data = good.hash;
  // The second shared index is well formed but ends in the filler checksum, so it is not the one
  // the link names, although it is filed under that hash. The garbled one keeps its length, its
  // header and the first entry up to its mode (12 + 24 + 4 = 40 bytes).
  const Case cases[] = {
      {"missing shared index", "", good.split},
      {"another shared index", IndexBytes({2, {{"a"}, {"b"}, {"c"}, {"d"}}}), good.split},
      {"shared index split again",
       IndexBytes({2, {{"a"}, {"b"}, {"c"}, {"d"}}, {{"link", std::string(20, '\0')}}, 20, good.hash}),
       good.split},
      {"garbled shared index", good.shared.substr(0, 40) + std::string(good.shared.size() - 40, 'z'),
       good.split},
      {"more replacements than unnamed entries", good.shared, twoReplaced},
      {"deletion past the shared index", good.shared, deletePastEnd},
      {"replacement past the shared index", good.shared, replacePastEnd},
      {"named replacement", good.shared, namedReplacement},
      {"bytes after the bitmaps", good.shared, trailingBytes},
      {"cut bitmap", good.shared, cutBitmap},
      {"unnamed entry without replace bitmap", good.shared, noBitmaps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedFiles shared;
    if (!c.shared.empty()) shared.files[Hex(good.hash)] = c.shared;
    PathSet paths;
    std::string why;
    EXPECT_FALSE(Read(IndexBytes(c.split), paths, &why, &shared));
    // A refusal has to come with a reason, not just with false.
    EXPECT_FALSE(why.empty());
  }
}

// Each garbled file must be refused whole: a reader that took what it
// could would list fewer paths and leave tracked files unprotected.
TEST(ReadGitIndexPaths, RefusesTruncatedAndGarbledIndexes) {
  // Built in version 2 because the offsets below count on its fixed fields and padding. The
  // extension is kept at three bytes of data, so its size field can be found by counting back from
  // the end: 20 for the checksum, 3 and 4.
  const std::string good = IndexBytes({2, kEntries, {{"TREE", "abc"}}});
  const std::string good4 = IndexBytes({4, kEntries});
  // 62 is the fixed part of an entry: 24 bytes before the mode, 4 for it, 12 after it, a hash of
  // 20 and 2 of flags. So the byte just before the name is the low part of its length, and the one
  // before that holds the flag bits.
  const size_t firstName = 12 + 62;  // "Makefile" in the first entry
  // "my notes.bak" in the second (72 bytes on), then 6 NULs of padding.
  const size_t secondPad = firstName + 72 + 12;
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Overwrites without changing the length, so that the other offsets stay right. A replacement
  // that contains NULs must be passed as a string with its length, or it would end at the first
  // one.
  auto with = [](std::string bytes, size_t at, std::string replacement) {
    bytes.replace(at, replacement.size(), replacement);
    return bytes;
  };
  // The counts of 8 and 6 stand on either side of the seven entries written. In version 4 the byte
  // two before "y notes" is the strip count: "my notes.bak" shares nothing with "Makefile", so it
  // is 8, and 0x7f asks for more than that name has.
  std::vector<Case> cases = {
      {"empty", ""},
      {"header alone", good.substr(0, 12)},
      {"no signature", with(good, 0, "DIRX")},
      {"version 1", with(good, 4, std::string("\0\0\0\1", 4))},
      {"version 5", with(good, 4, std::string("\0\0\0\5", 4))},
      {"one entry more than written", with(good, 8, std::string("\0\0\0\x08", 4))},
      {"one entry fewer than written", with(good, 8, std::string("\0\0\0\x06", 4))},
      {"huge entry count", with(good, 8, "\xff\xff\xff\xff")},
      {"name longer than its field", with(good, firstName - 1, "\x07")},
      {"name shorter than its field", with(good, firstName - 1, "\x09")},
      {"NUL inside a name", with(good, firstName + 2, std::string(1, '\0'))},
      {"padding not NUL", with(good, firstName + 8 + 1, "p")},
      {"padding not NUL in its middle", with(good, secondPad + 3, "p")},
      {"padding not NUL at its end", with(good, secondPad + 5, "p")},
      {"padding not NUL at its start", with(good, secondPad, "p")},
      {"names out of order", with(good, firstName, "z")},
      {"mode of no file", with(good, 12 + 24, std::string("\0\0\x30\0", 4))},
      {"directory mode without a slash", with(good, 12 + 24, std::string("\0\0\x40\0", 4))},
      {"extended flag in version 2", with(good, firstName - 2, "\x40")},
      {"extension larger than the file", with(good, good.size() - 20 - 3 - 4, std::string("\0\0\1\0", 4))},
      {"extension cut short", good.substr(0, good.size() - 20 - 1) + std::string(20, '\xAB')},
      {"bytes between extensions and checksum", good.substr(0, good.size() - 20) + "xyz" +
                                                     std::string(20, '\xAB')},
      {"version 4 strip past the name before", with(good4, good4.find("y notes") - 2, "\x7f")},
      {"version 4 name without its NUL", good4.substr(0, good4.size() - 21) + std::string(20, 'x')},
  };
  IndexSpec unknownFlags{3, {{"a", 0100644, 0x1000}}};
  cases.push_back({"unknown extended flags", IndexBytes(unknownFlags)});
  // The empty name comes first, so the order of names is right and only the missing name can be at
  // fault.
  IndexSpec unnamed{2, {{""}, {"a"}}};
  cases.push_back({"unnamed entry without a split index", IndexBytes(unnamed)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PathSet paths;
    std::string why;
    EXPECT_FALSE(Read(c.bytes, paths, &why));
    EXPECT_FALSE(why.empty());
  }
}

// The index has no extensions, so the cuts go through the header, the entries and the checksum. In
// version 3 one entry gets an extended flag, which puts cuts inside the two extra flag bytes too.
TEST(ReadGitIndexPaths, RefusesEveryCutThroughTheEntries) {
  for (const uint32_t version : {2u, 3u, 4u}) {
    IndexSpec spec{version, kEntries};
    if (version == 3) spec.entries[1].extendedFlags = 0x4000;
    const std::string whole = IndexBytes(spec);
    for (size_t size = 0; size < whole.size(); ++size) {
      PathSet paths;
      EXPECT_FALSE(Read(whole.substr(0, size), paths)) << version << " cut at " << size;
    }
  }
}

// Every set bit of a bitmap, asked one position after another.
std::vector<uint32_t> SetBitsOf(const dos::EwahBitmap& bitmap, uint32_t below) {
  // One cursor serves all positions, which are asked in ascending order, so it also has to carry
  // its place correctly from run to literals and on to the next marker.
  dos::EwahBitmap::Cursor cursor(bitmap);
  std::vector<uint32_t> bits;
  for (uint32_t bit = 0; bit < below; ++bit) {
    if (cursor.IsSet(bit)) bits.push_back(bit);
  }
  return bits;
}

TEST(EwahBitmap, GivesTheSetBitsOfRunsAndLiterals) {
  std::vector<uint32_t> run;  // two whole set words in a run, then a literal
  for (uint32_t bit = 64; bit < 192; ++bit) run.push_back(bit);
  run.push_back(200);
  const std::vector<std::vector<uint32_t>> cases = {
      {}, {0}, {63, 64, 65}, {5, 700, 701, 100000}, run,
  };
  for (const auto& bits : cases) {
    dos::EwahBitmap bitmap;
    const std::string bytes = index_test::EwahBytes(bits);
    // The bytes behind the bitmap check that Read reports its own length and no more: in the link
    // extension the second bitmap starts where the first one ends. The string has a name because
    // it must outlive the uses of the bitmap.
    const std::string input = bytes + "tail";  // the bitmap views it
    ASSERT_EQ(bitmap.Read(input), bytes.size());
    EXPECT_EQ(SetBitsOf(bitmap, 100100), bits);
    EXPECT_EQ(bitmap.SetBits(), bits.size());
    // The limit is exclusive: with 100000 as the last bit, 100001 passes and 100000 does not. An
    // empty bitmap gets 0, and the check one lower is left out for it because the unsigned value
    // would wrap round.
    const uint32_t limit = bits.empty() ? 0 : bits.back() + 1;
    EXPECT_TRUE(bitmap.AllBelow(limit));
    if (limit > 0) {
      EXPECT_FALSE(bitmap.AllBelow(limit - 1));
    }
  }
}

TEST(EwahBitmap, RefusesBitmapsThatRunPastTheirBytes) {
  const std::string good = index_test::EwahBytes({3, 70});
  dos::EwahBitmap bitmap;
  EXPECT_EQ(bitmap.Read(good.substr(0, good.size() - 1)), 0u);
  // Eleven bytes are fewer than the three four-byte fields that even a bitmap without words needs.
  EXPECT_EQ(bitmap.Read(good.substr(0, 11)), 0u);
  std::string tooManyLiterals = good;
  tooManyLiterals[8] = '\x7f';  // the marker's literal count, high bits
  EXPECT_EQ(bitmap.Read(tooManyLiterals), 0u);
  // A run of 2^30 set words is read, counted and bounded without being
  // spelled out.
  std::string hugeRun(12 + 8, '\0');
  // Byte 7 is the low byte of the word count, and the marker fills bytes 8 to 15. The 0x80 in byte
  // 12 is bit 31 of the marker, which is bit 30 of a run length that starts at bit 1.
  hugeRun[7] = 1;            // one word: a marker,
  hugeRun[8 + 4] = '\x80';  // its run length 2^30 (bits 1 to 32)
  hugeRun[8 + 7] = 1;        // and its run bit
  ASSERT_EQ(bitmap.Read(hugeRun), hugeRun.size());
  // 2^30 words of 64 bits are 2^36 set bits, more than 32 bits can count, so both the sum and the
  // limit below have to be 64 bits wide.
  EXPECT_EQ(bitmap.SetBits(), uint64_t{1} << 36);
  EXPECT_FALSE(bitmap.AllBelow(uint64_t{1} << 32));
  dos::EwahBitmap::Cursor cursor(bitmap);
  EXPECT_TRUE(cursor.IsSet(5));
  // A jump of 2^25 words within the same run, which the cursor must answer from the run's length.
  EXPECT_TRUE(cursor.IsSet(uint64_t{1} << 31));
}

}  // namespace
