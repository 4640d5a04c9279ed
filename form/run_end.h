// The ways a run ends: the normal end, the failure report, Ctrl-Break and an interruption from
// outside. Any module may call them; they reach only the state of the run, the screen model and
// the system.
#pragma once

#include <string_view>

#include "form/failure.h"

namespace qor {

// Restores the terminal, writes the report (if any) and ends the process with the status.
[[noreturn]] void EndRun(int status, std::string_view report);

// Writes "Runtime error NNN at SSSS:OOOO." and ends the run with the error number as status. The
// board's log line tells the cause in plain words: as given, else the error number's.
[[noreturn]] void Fail(int error_number, Location location, const char* cause = nullptr);

// Ctrl-Break: "^C" and a line end, then status 255.
[[noreturn]] void EndOnBreak();
// A signal from outside or a hangup: status 255, nothing drawn.
[[noreturn]] void EndOnInterruption();

// On an early end: what the application file's buffer holds goes to the file system, without a
// report.
void HandOverAppFileBuffer();

}  // namespace qor
