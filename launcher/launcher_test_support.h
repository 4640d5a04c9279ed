// Support for the launcher's end-to-end tests: temporary directories, small shell-script
// programs, and running a program with a timeout.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// A fresh directory under /tmp (its real path), removed with everything in it at the end.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
};

void WriteFile(const std::string& path, const std::string& content, int mode = 0644);
std::string ReadFile(const std::string& path);  // "" when missing
bool Exists(const std::string& path);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& path);

struct ChildOptions {
  std::string directory;                 // the current directory of the program
  std::vector<std::string> arguments;    // argument 0 is the program's path
  std::vector<std::string> environment;  // NAME=value
  bool ignore_interrupts = false;        // start it with SIGINT and SIGQUIT ignored
  // Called every few milliseconds while the program runs, with its process group; may send
  // signals. The program runs in a process group of its own, as a shell job would.
  std::function<void(pid_t group)> while_running;
  int timeout_ms = 20000;
};

struct ChildResult {
  bool timed_out = false;
  int wait_status = 0;  // as waitpid gives it
  std::string output;   // standard output and standard error together
  bool ExitedWith(int code) const;
};

ChildResult RunChild(const ChildOptions& options);
