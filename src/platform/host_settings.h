// The host settings that read the same on every host: the heap budget, the
// thread count and the on/off switches, the quoting of a value in their
// one-line errors, and the GNU options a host answers before the program
// starts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

// A value as the one-line errors of the settings quote it.
std::string QuotedSetting(std::string_view text);

// Parses a VELMOR_HEAP value: a number of bytes, decimal digits only.
bool ParseHeapBudget(std::string_view value, size_t& bytes,
                     std::string& error);

// Parses a VELMOR_THREADS value: a number of threads from 1 up, decimal
// digits only; larger values than the readers can use are taken as 64.
bool ParseThreadCount(std::string_view value, unsigned& threads,
                      std::string& error);

// Parses the value of a switch setting such as VELMOR_HOSTNAMES: "1" on,
// "0" off; any other value is an error that names the variable.
bool ParseSwitchSetting(std::string_view variable, std::string_view value,
                        bool& on, std::string& error);

// The text that "--help" or "--version", given alone, asks for; false for
// any other command line (argv as main receives it).
bool GnuOptionText(int argc, char** argv, std::string_view helpText,
                   std::string_view versionLine, std::string_view& text);

}  // namespace dos
