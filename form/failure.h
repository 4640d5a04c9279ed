// The failure report "Runtime error NNN at SSSS:OOOO." and the error numbers behind it.
#pragma once

#include <cstdint>
#include <string>

namespace qor {

// A fixed code for each operation that can fail, printed as SSSS:OOOO (listed in the README).
struct Location {
  uint16_t unit;
  uint16_t operation;
};

inline constexpr Location kAtOpenTerminal{0x0001, 0x0010};
inline constexpr Location kAtCreateAppFile{0x0002, 0x0010};
inline constexpr Location kAtWriteAppFile{0x0002, 0x0020};
inline constexpr Location kAtCloseAppFile{0x0002, 0x0030};

enum class FileOperation { kOpen, kRead, kWrite, kClose };

// The DOS error number for an errno value (EIO depends on the direction).
int DosErrorNumber(int errno_value, FileOperation operation);

// "Runtime error 101 at 0002:0020." and its line end. Fail (form/run_end.h) writes it.
void FormatFailureReport(int error_number, Location location, char (&report)[40]);

// The failure as one line for a board's log, in plain words after the report:
// "qorapp: Runtime error 101 at 0002:0020: disk full, writing the application file" and LF. The
// cause, where given, stands in place of the error number's words.
std::string FailureLogLine(int error_number, Location location, const char* cause = nullptr);

}  // namespace qor
