// One place for the errno table and for the failure report's text.
#include "form/failure.h"

#include <cerrno>
#include <cstdio>

namespace qor {

// Several errno values share a number. Whatever is not in the table, 0 included, becomes 162, so a
// failure never gets the number 0, which as the run's status would mean success. A new number here
// needs its words in ErrorWords too, or the log calls it a general failure.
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
      // Opening, writing and closing all count as writing here.
      return operation == FileOperation::kRead ? 161 : 160;
    default:
      return 162;
  }
}

void FormatFailureReport(int error_number, Location location, char (&report)[40]) {
  // With a three-digit number the text takes 33 characters and its final zero, which fits the 40;
  // FailureLogLine counts on the ending being there uncut.
  std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.\r\n", error_number,
                location.unit, location.operation);
}

namespace {

const char* ErrorWords(int error_number) {
  switch (error_number) {
    case 2:
      return "file not found";
    case 3:
      return "path not found";
    case 4:
      return "too many open files";
    case 5:
      return "access denied";
    case 6:
      return "invalid handle";
    case 8:
      return "not enough memory";
    case 101:
      return "disk full";
    case 150:
      return "write-protected";
    case 152:
      return "device not ready";
    case 160:
      return "write fault";
    case 161:
      return "read fault";
    default:
      return "general failure";
  }
}

const char* LocationWords(Location location) {
  // The unit goes first because the operation alone is ambiguous: opening the terminal and
  // creating the file both have 0x0010.
  if (location.unit == kAtOpenTerminal.unit) return "opening the terminal";
  switch (location.operation) {
    case kAtCreateAppFile.operation:
      return "creating the application file";
    case kAtWriteAppFile.operation:
      return "writing the application file";
    // Closing, and any operation without a case above.
    default:
      return "closing the application file";
  }
}

}  // namespace

std::string FailureLogLine(int error_number, Location location, const char* cause) {
  char report[40];
  FormatFailureReport(error_number, location, report);
  std::string line = "qorapp: ";
  line += report;
  line.resize(line.size() - 3);  // the full stop and the line end
  return line + ": " + (cause != nullptr ? cause : ErrorWords(error_number)) + ", " +
         LocationWords(location) + "\n";
}

}  // namespace qor
