// The open VELMOR.CFG: the reader of ReadConfig or of the rewrite, and the
// replacement that the rewrite writes. Every end of the program closes them;
// an unfinished replacement is abandoned, so the old file stays as it was.
#pragma once

#include <memory>

#include "platform/dos.h"

struct OpenConfig {
  std::unique_ptr<dos::TextReader> reader;
  std::unique_ptr<dos::TextWriter> writer;
};

// Closes the reader and abandons an unfinished replacement.
void CloseConfigFile(OpenConfig& open);

// Closes the configuration file when its scope ends, however it ends.
class ConfigFileScope {
 public:
  explicit ConfigFileScope(OpenConfig& open) : open_(open) {}
  ConfigFileScope(const ConfigFileScope&) = delete;
  ConfigFileScope& operator=(const ConfigFileScope&) = delete;
  ~ConfigFileScope() { CloseConfigFile(open_); }

 private:
  OpenConfig& open_;
};
