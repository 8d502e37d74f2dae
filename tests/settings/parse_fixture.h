// A fixture for the parser's tests: runs ParseParms over the default parms,
// a configuration parms line and a command tail on the in-memory platform,
// and formats the target set compactly for comparisons.
#pragma once

#include <string>

#include "settings/parser.h"
#include "settings/settings.h"
#include "settings/target_set.h"
#include "support/test_platform.h"

class ParseTest : public PlatformTest {
 protected:
  // configLine is the configuration's parms line ("Parms: BAK"), "" when
  // there is no configuration file. Returns RunToEnd's code (-1: returned).
  int Parse(const std::string& configLine, const std::string& tail) {
    disk.SetCommandTail(tail);
    parmsText = std::string(DefaultParms) + configLine;
    return RunToEnd([&tail] { AdoptParms(ParseParms(parmsText, tail)); });
  }

  // "BAK/! TMP/- ." : each mask as typed, "." for the empty text, with its
  // flags as suffixes.
  static std::string Masks() {
    std::string out;
    for (int i = 0; i < targetSet.maskCount; ++i) {
      const ExtMask& m = targetSet.masks[i];
      if (!out.empty()) out += ' ';
      out += m.length == 0 ? std::string(".")
                           : std::string(m.text + 1, m.length - 1);
      if (m.complementary) out += "/!";
      if (m.exclude) out += "/-";
    }
    return out;
  }
  static std::string Names() {
    std::string out;
    for (int i = 0; i < targetSet.nameCount; ++i) {
      if (!out.empty()) out += ' ';
      out += targetSet.names[i];
    }
    return out;
  }
  static std::string Drives() {
    return std::string(targetSet.drives, targetSet.driveCount);
  }
};
