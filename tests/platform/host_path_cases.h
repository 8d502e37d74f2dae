// The host paths that DOS paths hide, for the tests of both hosts' layers:
// the files of a tree below a drive's root (C:), and for DOS paths of it
// the host path that a question shows, with the host's separator between
// its names (empty: the DOS path shows its names as they are, or names
// nothing).
#pragma once

#include <string>
#include <vector>

namespace host_path_cases {

// Relative to the drive's root, "/" between the names.
inline const std::vector<std::string> kFiles = {
    "docs/plain.bak", "docs/my notes.bak~", "Old Logs/app.tmp", "caf\xC3\xA9.txt",
    "\xE6\x97\xA5\xE6\x9C\xAC.txt"};

struct Case {
  std::string dos;
  std::string shown;
};

inline std::vector<Case> Cases(char separator) {
  const std::string s(1, separator);
  return {
      {"C:\\DOCS\\PLAIN.BAK", ""},
      {"C:\\DOCS", ""},
      {"C:\\DOCS\\MYNO~JS4.BA_", "docs" + s + "my notes.bak~"},
      {"C:\\OLDL~77L\\APP.TMP", "Old Logs" + s + "app.tmp"},
      {"C:\\OLDL~77L\\", "Old Logs"},
      {"C:\\CAF\x90.TXT", "caf\x82.txt"},  // e-acute in code page 437
      {"C:\\__~4I9.TXT", "??.txt"},          // not in the page
      {"C:\\DOCS\\GONE.BAK", ""},
  };
}

}  // namespace host_path_cases
