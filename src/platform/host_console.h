// The console of the host: the screen and the keyboard backends
// chosen at start (a terminal when standard output, respectively standard
// input, is a terminal; otherwise a transcript, respectively a byte stream).
#pragma once

#include <memory>

#include "platform/code_page.h"
#include "platform/console.h"
#include "platform/key_epoch.h"

namespace dos {

// Installs the break signals, takes the keyboard terminal (when standard
// input is one) and, when both sides are terminals, asks the terminal for
// the cursor's column. keyReads, when given, counts the key reads.
std::unique_ptr<Console> CreateHostConsole(CodePage cp,
                                           KeyEpoch* keyReads = nullptr);

}  // namespace dos
