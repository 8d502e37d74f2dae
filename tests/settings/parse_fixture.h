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
    run().config.parmsText = std::string(DefaultParms) + configLine;
    return RunToEnd([this, &tail] {
      AdoptParms(
          ParseParms(run().dos, run().console, run().config.parmsText, tail),
          run().settings, run().targetSet, run().config.joinedCommandLine);
    });
  }

  // "BAK/! TMP/- ." : each mask as typed, "." for the empty text, with its
  // flags as suffixes.
  std::string Masks() {
    std::string out;
    for (int i = 0; i < run().targetSet.maskCount; ++i) {
      const ExtMask& m = run().targetSet.masks[i];
      if (!out.empty()) out += ' ';
      out += m.length == 0 ? std::string(".")
                           : std::string(m.text + 1, m.length - 1);
      if (m.complementary) out += "/!";
      if (m.exclude) out += "/-";
    }
    return out;
  }
  std::string Names() {
    std::string out;
    for (int i = 0; i < run().targetSet.nameCount; ++i) {
      if (!out.empty()) out += ' ';
      out += run().targetSet.names[i];
    }
    return out;
  }
  std::string Drives() {
    return std::string(run().targetSet.drives, run().targetSet.driveCount);
  }
};
