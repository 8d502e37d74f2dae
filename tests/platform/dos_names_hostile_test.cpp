// Hostile host names through the DOS view: control bytes, path separators
// and wildcards of DOS, blanks and dots alone, bytes that are not UTF-8 or
// that would turn into other characters, and the longest host names. Each
// must become a plain 8.3 name that names nothing else, and that shows
// nothing but printable characters.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos_names.h"

namespace {

using dos::AssignDosNames;
using dos::CodePage;

TEST(HostileHostNames, BecomePlainDosNames) {
  const struct {
    std::string host;
    std::string dos;
  } cases[] = {
      {"new\nline.txt", "NEW_~ENV.TXT"},
      {"\x01\x02", "__~W0A"},
      {"\x1b[2J.bak", "__2J~1SR.BAK"},              // a terminal's escape
      {"\xE2\x80\xAEgnp.exe", "_GNP~ESI.EXE"},      // right-to-left override
      {"a\\b.c", "A_B~QPI.C"},                       // the DOS separator
      {"c:x", "C_X~EWW"},
      {"*.*", "_~AUX._"},                          // a cleaned extension: hashed whole
      {"?.bak", "_~9VY.BAK"},
      {"\xC0\xAF.bak", "__~GWG.BAK"},                // an overlong "/"
      {"\xED\xA0\x80.txt", "___~2VS.TXT"},           // a UTF-16 surrogate
      {std::string(251, 'a') + ".txt", "AAAA~SYY.TXT"},
      {"$(rm -rf x)", "$(RM~NPM"},
      {"CON", "CON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const std::vector<std::string_view> hosts{c.host};
    const std::vector<std::string> names = AssignDosNames(hosts, CodePage::k437);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], c.dos) << c.host;
    EXPECT_TRUE(dos::IsValidDosName(names[0])) << c.host;
  }
}

TEST(HostileHostNames, BlanksAndDotsAloneStillGetDistinctNames) {
  const std::vector<std::string_view> hosts{" ", "  ", "...", ". .", "~", "~1"};
  const std::vector<std::string> names = AssignDosNames(hosts, CodePage::k437);
  ASSERT_EQ(names.size(), hosts.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(dos::IsValidDosName(names[i])) << "\"" << hosts[i] << "\"";
    for (size_t j = 0; j < i; ++j) EXPECT_NE(names[i], names[j]);
  }
  EXPECT_EQ(names[0], "_~MBJ");
  EXPECT_EQ(names[4], "~");
  EXPECT_EQ(names[5], "~1");  // an exact name wins over every alias
}

}  // namespace
