// The open VELMOR.CFG and its closing at every end.
#include "config/config_file.h"

OpenConfig openConfig;

void CloseConfigFile() {
  openConfig.reader.reset();
  openConfig.writer.reset();  // without Close: the replacement is abandoned
}
