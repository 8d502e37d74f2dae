// Starting the host layer on Linux: the settings of the environment
// (VELMOR_DRIVES, VELMOR_HEAP), the drive map and current directory, the
// console backends, the break signals and the terminal restore.
#pragma once

#include <string>

#include "platform/code_page.h"

namespace dos {

// Reads the host settings, builds the Linux Dos and the console and installs
// them (InstallPlatform), sets the heap budget and installs the signals.
// On a malformed setting nothing is installed and error names the variable
// and what is wrong (one line, for standard error).
bool StartHost(int argc, char** argv, CodePage codePage, std::string& error);

}  // namespace dos
