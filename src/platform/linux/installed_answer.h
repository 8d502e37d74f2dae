// The answer of the look at dpkg's records kept between runs: that no
// record names a path on the drives, for a stamp of everything the look
// read (the directories and their spellings, each record file's name,
// inode, size and modification time). A run whose stamp is the one kept
// takes that answer without reading the records; any other stamp, or a
// kept answer that cannot be read, means the records are read. The answer
// is a one-line file in the user's cache directory, one for each set of
// drives (its key), replaced whole.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

// Whether dir (the cache directory; empty: none) holds "none" for stamp,
// in the file of key.
bool KeptNoneFor(const std::string& dir, uint64_t key, uint64_t stamp);
// Keeps "none" for stamp in dir, made when missing, in the file of key;
// nothing when it cannot be written.
void KeepNoneFor(const std::string& dir, uint64_t key, uint64_t stamp);

}  // namespace dos
