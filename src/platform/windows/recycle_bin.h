// The trash of a Windows host: the Recycle Bin of the entry's volume. An
// entry goes there by the shell's file operation with recycling asked for
// and no user interface; a deletion that the shell would make for good
// instead (a network drive, a file too large for the Recycle Bin) is
// refused before it is made, so the entry stays and the answer is 5.
// Nothing is ever removed for good in trash mode.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

// A file's identity on Windows: its volume's serial number and its file
// index.
struct WinFileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const WinFileId&) const = default;
};

// The identity of the entry at path (opened without following a reparse
// point); false when it cannot be opened.
bool FileIdOf(const std::wstring& path, WinFileId& id);

// Moves the entry at path, which the caller checked to be id, into its
// volume's Recycle Bin; inBin is where it lies there. When what went turns
// out not to be id (replaced in between), it is put back and the answer
// is 5, as it is for an entry the Recycle Bin would not take.
int RecycleEntry(const std::wstring& path, const WinFileId& id, std::wstring& inBin);

}  // namespace dos
