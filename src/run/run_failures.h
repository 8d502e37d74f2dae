// Run-time failures on this host: an exception that nothing caught, a call
// of std::terminate and the fatal signals each end the run as a failure with
// its number and a location pair, through the exit handler.
#pragma once

#include <cstddef>
#include <exception>
#include <string_view>

#include "base/exit_path.h"


// Ends the run with the failure of the exception: 203 for std::bad_alloc,
// 204 otherwise, located by a hash of the exception's type name.
[[noreturn]] void EndWithException(std::exception_ptr error);

// Installs the reports of the fatal signals and of std::terminate.
void InstallFailureReports();

// The location pair of a name: the two 16-bit halves of its 32-bit hash.
void LocationOfName(std::string_view name, unsigned& segment, unsigned& offset);

// "INTERNAL \aERROR: " + number + " " + segment + "-" + offset + ". Please
// report to ..." + "." into buffer, without a line end; gives its length.
// Uses no allocation and no library call, so a signal handler may use it.
size_t FormatInternalError(char* buffer, size_t size, int number,
                           unsigned segment, unsigned offset);
