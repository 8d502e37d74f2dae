// The usage screen, the parms screen with its pause, and the parameter
// error that shows its message above the usage screen.
#include "settings/help_screens.h"

#include <string>

#include "base/exit_path.h"
#include "base/text_limits.h"
#include "messages/messages.h"
#include "output/console_helpers.h"

namespace {

void WriteLine(dos::Console& console, std::string_view line) {
  WriteText(console, line);
  WriteLineEnd(console);
}

}  // namespace

void ShowUsage(dos::Console& console) {
  StatusLine(console, "", true);
  for (const std::string& line : msg::UsageLines()) WriteLine(console, line);
}

void ShowParmsHelp(dos::Console& console) {
  StatusLine(console, "", true);
  const std::vector<std::string>& lines = msg::ParmsLines();
  for (size_t i = 0; i < lines.size(); ++i) {
    WriteLine(console, lines[i]);
    if (i + 1 == msg::kParmsPauseAfter) PressAnyKey(console);
  }
  EndProgram(0);
}

void ParameterError(dos::Console& console, std::string_view text) {
  std::string line(msg::kErrorPrefix);
  line += Cut(text, 80);
  StatusLine(console, line, true);
  ShowUsage(console);
  EndProgram(0);
}
