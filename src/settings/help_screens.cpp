// The usage screen, the parms screen with its pause, and the parameter
// error that shows its message above the usage screen.
#include "settings/help_screens.h"

#include <string>

#include "base/exit_path.h"
#include "base/text_limits.h"
#include "messages/messages.h"
#include "output/console_helpers.h"

namespace {

void WriteLine(std::string_view line) {
  WriteText(line);
  WriteLineEnd();
}

}  // namespace

void ShowUsage() {
  StatusLine("", true);
  for (const std::string& line : msg::UsageLines()) WriteLine(line);
}

void ShowParmsHelp() {
  StatusLine("", true);
  const std::vector<std::string>& lines = msg::ParmsLines();
  for (size_t i = 0; i < lines.size(); ++i) {
    WriteLine(lines[i]);
    if (i + 1 == msg::kParmsPauseAfter) PressAnyKey();
  }
  EndProgram(0);
}

void ParameterError(std::string_view text) {
  std::string line(msg::kErrorPrefix);
  line += Cut(text, 80);
  StatusLine(line, true);
  ShowUsage();
  EndProgram(0);
}
