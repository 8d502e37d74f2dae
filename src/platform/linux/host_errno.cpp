// Host errno values as DOS error codes.
#include "platform/linux/host_errno.h"

#include <cerrno>

#include "platform/dos.h"

namespace dos {

// Zero gives kOk, so pass the errno of a call that did fail. ENAMETOOLONG counts as a path error,
// and an unlisted value still yields a failure code.
int DosCodeOf(int err) {
  switch (err) {
    case 0:
      return kOk;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case ENOMEM:
      return kNotEnoughMemory;
    case EROFS:
      return kWriteProtected;
    default:
      return kAccessDenied;
  }
}

}  // namespace dos
