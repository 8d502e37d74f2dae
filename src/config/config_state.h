// What the configuration part of a run knows about VELMOR.CFG: where it is,
// what its parms line is, what the user said about it, and the open files.
#pragma once

#include <string>
#include <string_view>

#include "config/config_file.h"
#include "config/config_format.h"
#include "output/line_list.h"
#include "platform/console.h"

// The new VELMOR.CFG while it is written: its waiting lines (a flush, on a
// heap shortage and at the end, moves them into the replacement, never into
// the old file), its path, its extension and what has gone in so far.
struct NewConfig {
  LineList lines;
  std::string path;
  static constexpr std::string_view extension = kConfigExtension;
  // Where the status line of a flush goes (set by the owner).
  dos::Console* console = nullptr;
  bool anyLine = false;
  std::string lastLine;
  bool failed = false;  // a write failed: the replacement is abandoned

  // Drops the waiting lines and forgets what went in.
  void Clear();
};

struct ConfigState {
  // The parms text that the run gives the parser: the built-in defaults,
  // then the configuration's parms line (at most 255 bytes).
  std::string parmsText;
  // The joined command line of the run's parse (see ParsedParms).
  std::string joinedCommandLine;
  std::string parmsLine;  // max 255
  bool firstLineIsParms = false;
  bool offerSettingsSave = false;
  // The full DOS path (drive and directory) of the file that the search
  // found, fixed at start-up; "" when none was found.
  std::string configFile;
  // configFile was opened and read at start-up: parmsLine is its parms line
  // (or the bare key) and the lists whose switch was on hold its elements.
  bool configRead = false;
  OpenConfig openConfig;
  NewConfig newConfig;
};
