// Starting the host layer: the settings of the environment
// (VELMOR_DRIVES, VELMOR_HOME, VELMOR_HEAP), the drive map and current directory, the
// console backends, the break signals and the terminal restore.
//
// Each host implements these in its own folder (src/platform/linux/).
#pragma once

#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace dos {

// Reads the host settings, builds the host's Dos and console and installs
// them (InstallPlatform), sets the heap budget and installs the signals.
// On a malformed setting nothing is installed and error names the variable
// and what is wrong (one line, for standard error).
bool StartHost(int argc, char** argv, CodePage codePage, std::string& error);

// The GNU options, before the DOS program starts: with --help or --version
// as the only argument, writes helpText (code-page text, lines ending in
// LF) or versionLine to standard output in UTF-8 and answers true; the
// program then ends with exit code 0. Any other command line is left to
// the program (false).
bool AnswerGnuOption(int argc, char** argv, CodePage codePage,
                     std::string_view helpText, std::string_view versionLine);

}  // namespace dos
