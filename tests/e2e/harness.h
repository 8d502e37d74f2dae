// The end-to-end harness: a temporary drive tree, and runs of a built
// program against it with VELMOR_DRIVES pointing into that tree, keys on
// standard input, and the transcript (standard output) and exit code back.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace e2e {

// A temporary folder that holds the drives of one test; removed at the end.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& rel) const;  // Root() + "/" + rel
  void MakeDir(const std::string& rel);
  void WriteFile(const std::string& rel, const std::string& content = "");
  std::string ReadFile(const std::string& rel) const;
  bool Exists(const std::string& rel) const;  // without following links
  // Every entry under rel, relative to it, sorted; directories end in "/".
  std::vector<std::string> List(const std::string& rel = "") const;

 private:
  std::string root_;
};

struct RunResult {
  int exitCode = -1;       // -1 when it did not exit normally
  int signal = 0;          // the signal that ended it, if any
  std::string transcript;  // standard output
  std::string errors;      // standard error
};

struct RunOptions {
  std::string program;                       // VELMOR_BIN by default
  std::vector<std::string> args;
  std::string keys;                          // standard input
  std::string drives;                        // VELMOR_DRIVES, required
  std::string cwd;                           // required, inside the tree
  std::map<std::string, std::string> env;    // more variables (TZ=UTC set)
  int timeoutSeconds = 60;
};

// Runs the program; refuses (fails the test) unless every drive of the map
// and the working directory lie inside a temporary folder.
RunResult RunVelmor(const RunOptions& options);

// A drive map entry "C=<tree>/<rel>".
std::string Drive(char letter, const TempTree& tree, const std::string& rel,
                  bool readOnly = false);

// The transcript's lines, without their LF.
std::vector<std::string> Lines(const std::string& transcript);

}  // namespace e2e
