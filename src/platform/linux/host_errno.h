// Host errno values as the DOS error codes the layer returns.
#pragma once

namespace dos {

// ENOENT 2, ENOTDIR and ELOOP 3 (a path through a link or a file), EMFILE
// and ENFILE 4, ENOMEM 8, EROFS 150; everything else (permissions, a
// directory not empty or in use, a failed write) 5, access denied.
int DosCodeOf(int err);

}  // namespace dos
