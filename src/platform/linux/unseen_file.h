// Files that nobody sees until they are complete, for the layer's
// replacements of a file: made unnamed (O_TMPFILE) where the file system
// allows, else under a hidden name, and put in place of their target in
// one step; and the hidden names that a process which has ended left.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace dos {

// A hidden name is stem + this process's id + "." + n + ".tmp".
std::string HiddenName(const std::string& stem, unsigned attempt);
// Opens a new file in dirFd: unnamed (O_TMPFILE), so that a crash leaves
// nothing, where the file system allows; else under a hidden name (name).
int MakeUnseenFile(int dirFd, const std::string& stem, mode_t mode,
                   std::string& name, int& fd);
// Puts the file fd (named: its hidden name, empty for an unnamed file) in
// place of target in dirFd; named is left set to a hidden name that still
// needs removing after a failure.
int PutInPlace(int dirFd, int fd, const std::string& stem, std::string& named,
               const std::string& target);
// Is name a hidden name of stem left by a process that has ended?
bool IsLeftoverOf(std::string_view name, std::string_view stem);

}  // namespace dos
