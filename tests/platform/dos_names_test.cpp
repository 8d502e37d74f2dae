// Tests of the name view's rules: exact names, aliases of the host name
// alone, collisions, and directories with more names than one start has
// alias values.
#include "platform/dos_names.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using dos::AssignDosNames;
using dos::CodePage;

struct NamesCase {
  std::vector<std::string_view> host;
  std::vector<std::string> dos;
  CodePage cp = CodePage::k437;
};

// An alias is the first four characters of the name part, "~", three
// base-36 digits of the FNV-1a hash of the host name's stem, and the first
// three characters of the extension; an extension that had to be cut keeps
// two and ends in "_", and a name whose extension was cut or cleaned is
// hashed whole.
TEST(AssignDosNames, GivesExactNamesAndAliasesOfTheHostNameAlone) {
  const NamesCase cases[] = {
      {{"foo.bak"}, {"FOO.BAK"}},
      {{"README"}, {"README"}},
      {{"notes.txt.swp"}, {"NOTE~48C.SWP"}},
      {{".bashrc"}, {"BASH~MUW"}},
      {{"Old Logs"}, {"OLDL~77L"}},
      {{"a+b.c"}, {"A_B~9YD.C"}},
      {{"FOO.BAK", "foo.bak"}, {"FOO.BAK", "FOO~EQF.BAK"}},
      {{"foo.bak", "FOO.BAK"}, {"FOO~EQF.BAK", "FOO.BAK"}},  // byte order, not input order
      // Mixed case that upper-cases apart: every name exact; alike: an alias.
      {{"Notes.TXT", "a.Bak", "b.bak", "README"}, {"NOTES.TXT", "A.BAK", "B.BAK", "README"}},
      {{"A.bak", "Notes.TXT", "a.Bak", "b.bak"}, {"A.BAK", "NOTES.TXT", "A~I7G.BAK", "B.BAK"}},
      // One stem, one name part: a backup still sits beside its original.
      {{"report_2023.bak", "report_2023.txt"}, {"REPO~D2D.BAK", "REPO~D2D.TXT"}},
      // Cut or cleaned extensions: the whole name hashed, a cut one ends in
      // "_", so that it passes neither for the source nor for a .TMP file.
      {{"my notes.bak"}, {"MYNO~V7A.BAK"}},
      {{"my notes.bak~"}, {"MYNO~JS4.BA_"}},
      {{"main.cpp~"}, {"MAIN~U7Z.CP_"}},
      {{"deployment.tmpl"}, {"DEPL~2BZ.TM_"}},
      {{"photo.jpeg"}, {"PHOT~VN9.JP_"}},
      {{"longfilename.html"}, {"LONG~K11.HT_"}},
      {{"a.b+c"}, {"A~CQA.B_C"}},
      {{"x.b k"}, {"X~TDA.BK"}},
      {{"my notes.bak", "my notes.bak~"}, {"MYNO~V7A.BAK", "MYNO~JS4.BA_"}},
      // Two-character extensions and a "~" fit: the extension stays whole.
      {{"CHANGELOG.md~"}, {"CHAN~REH.MD~"}},
      {{"a.b.c"}, {"AB~3GS.C"}},
      {{"foo."}, {"FOO~EQF"}},
      {{"x y.txt"}, {"XY~104.TXT"}},
      {{"...a"}, {"A~HGO"}},
      {{"[x]=1"}, {"_X__~CFZ"}},
      {{"a\xFF.txt"}, {"A_~VVT.TXT"}},              // invalid UTF-8
      {{"caf\xC3\xA9.txt"}, {"CAF\x90.TXT"}},      // é is 82h, É 90h in 437
      {{"\xE6\x97\xA5\xE6\x9C\xAC.txt"}, {"__~4I9.TXT"}},  // not in 437
      // Code page 866: Cyrillic is converted and upper-cased.
      {{"\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt"},
       {"\x8E\x92\x97\xF0\x92.TXT"},
       CodePage::k866},
      {{"\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt"}, {"____~791.TXT"}},
      {{"caf\xC3\xA9.txt"}, {"CAF_~MKP.TXT"}, CodePage::k866},
  };
  for (const NamesCase& c : cases) {
    SCOPED_TRACE(std::string(c.host.front()));
    EXPECT_EQ(AssignDosNames(c.host, c.cp), c.dos);
  }
}

// A name saved in VELMOR.CFG must keep naming its file while neighbours
// with the same start come and go.
TEST(AssignDosNames, AnAliasStaysWhateverElseTheDirectoryHolds) {
  const std::vector<std::vector<std::string_view>> sets = {
      {"report.final.bak"},
      {"report.a.bak", "report.final.bak"},
      {"REPORT.BAK", "report.b.bak", "Report.Final.bak", "report.final.bak"},
      {"report.a.bak", "report.b.bak", "report.c.bak", "report.final.bak",
       "report.z.bak", "REPO~7T2.BAK"},
  };
  for (const auto& set : sets) {
    SCOPED_TRACE(std::to_string(set.size()) + " names");
    const std::vector<std::string> names = AssignDosNames(set, CodePage::k437);
    const size_t at = static_cast<size_t>(
        std::find(set.begin(), set.end(), "report.final.bak") - set.begin());
    EXPECT_EQ(names[at], "REPO~7T1.BAK");
  }
}

TEST(AssignDosNames, OfCollidingAliasesTheLaterNameTakesTheNextFreeValue) {
  const NamesCase cases[] = {
      // The stems "note 1312" and "note 599" hash alike (I4S).
      {{"note 1312.txt", "note 599.txt"}, {"NOTE~I4S.TXT", "NOTE~I4T.TXT"}},
      {{"note 599.txt", "note 1312.txt"}, {"NOTE~I4T.TXT", "NOTE~I4S.TXT"}},
      // An exact name in the way: the alias goes round it.
      {{"note 1312.txt", "note 599.txt", "NOTE~I4T.TXT"},
       {"NOTE~I4S.TXT", "NOTE~I4U.TXT", "NOTE~I4T.TXT"}},
      {{"note 599.txt", "NOTE~I4S.TXT"}, {"NOTE~I4T.TXT", "NOTE~I4S.TXT"}},
      {{"foo.bak", "FOO.BAK", "FOO~EQF.BAK", "FOO~EQG.BAK"},
       {"FOO~EQH.BAK", "FOO.BAK", "FOO~EQF.BAK", "FOO~EQG.BAK"}},
      // Both stems hash to ZZZ: the next value is 000.
      {{"w397-29590.bak", "w397-76587.bak"}, {"W397~ZZZ.BAK", "W397~000.BAK"}},
  };
  for (const NamesCase& c : cases) {
    SCOPED_TRACE(std::string(c.host.front()) + " and " + std::string(c.host[1]));
    EXPECT_EQ(AssignDosNames(c.host, c.cp), c.dos);
  }
}

// More names of one start and extension than the 46,656 values of three
// digits: every name still gets a name of its own.
TEST(AssignDosNames, MoreNamesThanOneStartHasValuesAreStillDistinct) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 60000; ++i) hosts.push_back("collide " + std::to_string(i) + ".txt");
  hosts.push_back("COLL~000.TXT");
  const std::vector<std::string_view> views(hosts.begin(), hosts.end());
  const std::vector<std::string> names = AssignDosNames(views, CodePage::k437);
  const std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  size_t threeDigits = 0;
  for (const std::string& name : names) {
    ASSERT_TRUE(dos::IsValidDosName(name)) << name;
    if (name.rfind("COLL~", 0) == 0) ++threeDigits;
  }
  EXPECT_EQ(threeDigits, 46656u);  // every value, COLL~000.TXT included
  EXPECT_EQ(names.back(), "COLL~000.TXT");
}

}  // namespace
