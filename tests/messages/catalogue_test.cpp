// Both catalogues side by side: every key of messages.h is walked, every
// Russian text is translated (but for the pieces both editions share), and
// each pair keeps the same file names, switches, placeholders, control
// characters and edge blanks.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messages/catalogue_walk.h"

namespace {

// Keys whose text is the same in both editions.
const std::set<std::string> kShared = {
    "kBanner",         "kReportHeader", "kSupportPhone",  "kBreakEcho",
    "kAttrReadOnly",   "kAttrHidden",   "kAttrSystem",    "kQuoteTail",
    "kReviewHeaderTail", "kReviewArrow", "kAllFoundTail", "kOnDiskTail",
    "kWritingTail",    "kCountSeparator",
};
// Keys that are English words in both editions but not the same text.
const std::set<std::string> kEnglishInBoth = {"kEditionName", "kGnuName"};
// The summary of the host's --help keeps the Linux words (commands,
// variables, paths) and has its own layout.
const std::set<std::string> kHostTexts = {"kGnuHelp"};
// The review's list titles: the Russian edition translates these names.
const std::set<std::string> kListTitles = {
    "kTitleDontScan", "kTitleDontRemoveFiles", "kTitleDontRemoveDirs"};
// The usage screens have their own layouts (line count, inner quotes,
// line feeds, the sample file names).
const std::string kUsage = "UsageLines";

std::string BaseName(const std::string& key) {
  return key.substr(0, key.find_first_of("(["));
}

bool IsCyrillic(unsigned char c) {
  return (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF1);
}

bool HasCyrillic(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return IsCyrillic(static_cast<unsigned char>(c)); });
}

bool HasAsciiLetter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

std::vector<std::string> Matches(const std::string& text, const std::regex& re) {
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re);
       it != std::sregex_iterator(); ++it)
    found.push_back(it->str());
  std::sort(found.begin(), found.end());
  return found;
}

const std::regex kFileName(R"re(VELMOR\.[A-Z]{3})re");
const std::regex kSwitch(R"re(/[A-Z?!'"+-])re");
const std::regex kListName(R"re("Don't (scan|remove\.\.)")re");
const std::regex kDigits(R"re([0-9]+)re");

// The text without what both editions keep as it is: file names, switches,
// the maker, the attribute and list names, the placeholder %1 and the
// sample values of the walk.
std::string WithoutKeptTokens(std::string text, bool listNamesKept) {
  for (const char* sample :
       {kSamplePath, kSampleBatch, kSampleDir, kSampleName, kSampleHostPath})
    for (size_t at; (at = text.find(sample)) != std::string::npos;)
      text.erase(at, std::string(sample).size());
  std::string kept =
      R"re(VELMOR(\.[A-Z]{3})?|/[A-Z?!'"+-]|QV Software|%1|A:|)re"
      R"re( ?"?(ReadOnly|Hidden|System)"?)re";
  if (listNamesKept) kept += R"re(|"Don't (scan|remove\.\.)")re";
  return std::regex_replace(text, std::regex(kept), "");
}

// The leading run of bells, line ends and blanks, and the trailing run of
// line ends and blanks.
std::string Head(const std::string& text) {
  return text.substr(0, text.find_first_not_of("\a\r\n "));
}
std::string Tail(const std::string& text) {
  const size_t last = text.find_last_not_of("\r\n ");
  return last == std::string::npos ? text : text.substr(last + 1);
}

std::vector<std::string> DeclaredNames() {
  std::ifstream header(VELMOR_MESSAGES_HEADER);
  EXPECT_TRUE(header) << VELMOR_MESSAGES_HEADER;
  const std::regex declaration(
      R"re(^(?:extern const Text |std::string |const std::vector<std::string>& )(\w+)[;(])re");
  std::vector<std::string> names;
  std::smatch m;
  for (std::string line; std::getline(header, line);)
    if (std::regex_search(line, m, declaration)) names.push_back(m[1]);
  return names;
}

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    english = msg_en::WalkCatalogue();
    russian = msg_ru::WalkCatalogue();
    ASSERT_EQ(english.entries.size(), russian.entries.size());
  }
  CatalogueWalk english, russian;
};

TEST_F(CatalogueTest, WalksEveryTextOfTheHeaderInBothEditions) {
  std::set<std::string> walked;
  for (size_t i = 0; i < english.entries.size(); ++i) {
    EXPECT_EQ(english.entries[i].key, russian.entries[i].key);
    walked.insert(BaseName(english.entries[i].key));
  }
  const std::vector<std::string> declared = DeclaredNames();
  EXPECT_GT(declared.size(), 100u);
  for (const std::string& name : declared)
    EXPECT_TRUE(walked.count(name)) << name << " is not walked";
  // The parms screens pause at the same line.
  EXPECT_EQ(english.parmsPauseAfter, russian.parmsPauseAfter);
}

TEST_F(CatalogueTest, EveryRussianTextIsTranslated) {
  for (size_t i = 0; i < english.entries.size(); ++i) {
    const std::string& key = english.entries[i].key;
    const std::string& en = english.entries[i].text;
    const std::string& ru = russian.entries[i].text;
    SCOPED_TRACE(key);
    EXPECT_EQ(en.empty(), ru.empty());
    if (kShared.count(key)) {
      EXPECT_EQ(en, ru);
      continue;
    }
    if (kEnglishInBoth.count(key)) continue;
    const bool listNamesKept = !kListTitles.count(key);
    if (HasAsciiLetter(WithoutKeptTokens(en, listNamesKept))) {
      EXPECT_TRUE(HasCyrillic(ru)) << "still English: " << ru;
    }
    if (key != kUsage && !kHostTexts.count(key)) {
      EXPECT_FALSE(HasAsciiLetter(WithoutKeptTokens(ru, listNamesKept)))
          << "partly English: " << ru;
    }
  }
}

TEST_F(CatalogueTest, PairsKeepNamesSwitchesControlsAndEdgeBlanks) {
  const auto count = [](const std::string& text, char c) {
    return std::count(text.begin(), text.end(), c);
  };
  for (size_t i = 0; i < english.entries.size(); ++i) {
    const std::string& key = english.entries[i].key;
    const std::string& en = english.entries[i].text;
    const std::string& ru = russian.entries[i].text;
    SCOPED_TRACE(key);
    EXPECT_EQ(Matches(en, kFileName), Matches(ru, kFileName));
    EXPECT_EQ(Matches(en, kSwitch), Matches(ru, kSwitch));
    if (!kListTitles.count(key)) {
      EXPECT_EQ(Matches(en, kListName), Matches(ru, kListName));
    }
    EXPECT_EQ(count(en, '<'), count(ru, '<'));  // placeholders
    EXPECT_EQ(count(en, '%'), count(ru, '%'));
    EXPECT_EQ(count(en, '\a'), count(ru, '\a'));
    EXPECT_EQ(Head(en), Head(ru));
    EXPECT_EQ(Tail(en), Tail(ru));
    if (key == kUsage || kHostTexts.count(key)) continue;
    EXPECT_EQ(count(en, '\n'), count(ru, '\n'));
    EXPECT_EQ(count(en, '\r'), count(ru, '\r'));
    EXPECT_EQ(count(en, '"'), count(ru, '"'));
    EXPECT_EQ(Matches(en, kDigits), Matches(ru, kDigits));
  }
}

}  // namespace
