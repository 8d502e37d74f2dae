// The open VELMOR.CFG and its closing at every end.
#include "config/config_file.h"

void CloseConfigFile(OpenConfig& open) {
  open.reader.reset();
  open.writer.reset();  // without Close: the replacement is abandoned
}
