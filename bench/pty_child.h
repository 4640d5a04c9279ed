// A program started on its own pseudo-terminal (forkpty: the pty is its controlling terminal),
// with what it draws collected from the master side. Every wait has a limit.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PtyChild {
  pid_t pid = -1;
  int master = -1;
  std::string output;  // everything read from the master so far
};

// The monotonic clock in nanoseconds.
int64_t NowNanoseconds();

// Starts argv[0] (a path) with TERM=xterm-256color, LC_ALL=C.UTF-8 and PATH, on an 80x25 pty.
bool StartOnPty(const std::vector<std::string>& argv, PtyChild* child);

// Reads until marker appears in output at or after position from; false after timeout_ms.
bool ReadUntil(PtyChild* child, std::string_view marker, size_t from, int timeout_ms);

// Reads whatever arrives within timeout_ms.
void ReadFor(PtyChild* child, int timeout_ms);

bool Type(PtyChild* child, std::string_view bytes);

// Waits for the end (SIGKILL after timeout_ms); the exit status, or -1 for a signal.
int WaitForExit(PtyChild* child, int timeout_ms);

// Kills the child if it still runs, reaps it and closes the master.
void StopChild(PtyChild* child);

// Runs a program without a terminal (standard input and output on /dev/null) in directory,
// with exactly the environment given, and waits for it. The exit status, or -1.
int RunPlain(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::string& directory);
