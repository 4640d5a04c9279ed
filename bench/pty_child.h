// The benchmark's programs on their own pseudo-terminal (the project's driver, built from
// tests/support/pty_driver.cc), and started without one.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_driver.h"

// The project's pseudo-terminal driver, in the benchmark's words: waits in milliseconds.
using PtyChild = PtyProcess;

// The monotonic clock in nanoseconds.
int64_t NowNanoseconds();

// Starts argv[0] (a path) with TERM=xterm-256color, LC_ALL=C.UTF-8 and PATH, on an 80x25 pty.
bool StartOnPty(const std::vector<std::string>& argv, PtyChild* child);

// Reads until marker appears in the output at or after position from; false after timeout_ms.
inline bool ReadUntil(PtyChild* child, std::string_view marker, size_t from, int timeout_ms) {
  return child->ReadUntil(marker, from, std::chrono::milliseconds(timeout_ms));
}

// Reads whatever arrives within timeout_ms.
inline void ReadFor(PtyChild* child, int timeout_ms) {
  child->ReadFor(std::chrono::milliseconds(timeout_ms));
}

inline bool Type(PtyChild* child, std::string_view bytes) {
  return child->Type(bytes, std::chrono::seconds(10));
}

// Waits for the end (SIGKILL after timeout_ms); the exit status, or -1 for a signal.
inline int WaitForExit(PtyChild* child, int timeout_ms) {
  ExitResult end = child->WaitForExit(std::chrono::milliseconds(timeout_ms));
  return end.signal_number != 0 ? -1 : end.status;
}

// Kills the child if it still runs, reaps it and closes the master.
inline void StopChild(PtyChild* child) {
  child->Stop();
}

// Runs a program without a terminal (standard input and output on /dev/null) in directory,
// with exactly the environment given, and waits for it. The exit status, or -1.
int RunPlain(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::string& directory);
