// One place for the errno table and for the failure report's text.
#include "form/failure.h"

#include <cerrno>
#include <cstdio>

namespace qor {

int DosErrorNumber(int errno_value, FileOperation operation) {
  switch (errno_value) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return 5;
    case EBADF:
      return 6;
    case ENOMEM:
      return 8;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    case EROFS:
      return 150;
    case ENXIO:
    case ENODEV:
      return 152;
    case EIO:
      return operation == FileOperation::kRead ? 161 : 160;
    default:
      return 162;
  }
}

void FormatFailureReport(int error_number, Location location, char (&report)[40]) {
  std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.\r\n", error_number,
                location.unit, location.operation);
}

}  // namespace qor
