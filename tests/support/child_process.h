// Running a program of the launcher as a test's child process, without a terminal: its output
// collected, signals sent while it runs, and a timeout that never hangs a test.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

struct ChildOptions {
  std::string directory;                 // the current directory of the program
  std::vector<std::string> arguments;    // argument 0 is the program's path
  std::vector<std::string> environment;  // NAME=value
  bool ignore_interrupts = false;        // start it with SIGINT and SIGQUIT ignored
  bool ignore_hangups = false;           // start it with SIGHUP and SIGTERM ignored (nohup)
  // Called every few milliseconds while the program runs, with its process group; may send
  // signals. The program runs in a process group of its own, as a shell job would.
  std::function<void(pid_t group)> while_running;
  int timeout_ms = 20000;
  // When not -1, the program runs as this user and group (no other groups): permission bits
  // then hold, as they do not for root.
  int uid = -1;
  // When not 0, the most processes that the program's user may have (RLIMIT_NPROC).
  int process_limit = 0;
};

struct ChildResult {
  bool timed_out = false;
  int wait_status = 0;  // as waitpid gives it
  std::string output;   // standard output
  std::string errors;   // standard error
  bool ExitedWith(int code) const;
};

ChildResult RunChild(const ChildOptions& options);
