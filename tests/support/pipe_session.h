// Runs a program with its standard input and output on pipes and no controlling terminal (as
// `ssh -T` or board software with pipes runs a door): keys go in, what it writes is read into a
// VtermScreen, a code page 437 terminal of 80x25 that answers position requests unless the
// session is given another. Every wait has a timeout; the child is killed and reaped at the latest
// with the session.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/caller_terminal.h"
#include "tests/support/pty_session.h"

class PipeSession {
 public:
  explicit PipeSession(const CallerTerminal& terminal = {});
  ~PipeSession();
  PipeSession(const PipeSession&) = delete;
  PipeSession& operator=(const PipeSession&) = delete;

  // argv[0] is the program; the environment is TERM=ansi and LC_ALL=C.UTF-8 and `environment`.
  bool Start(const std::vector<std::string>& argv, const std::string& directory,
             const std::vector<std::string>& environment = {});
  bool Type(const std::string& bytes);
  // Closes the program's standard input: the end of input.
  void CloseInput();
  bool WaitUntil(const std::function<bool(const VtermScreen&)>& done,
                 std::chrono::milliseconds timeout = kDefaultWait);
  ExitResult WaitForExit(std::chrono::milliseconds timeout = kDefaultWait);
  // Waits for a door's last line, asking for the key that returns to the board, and sends it.
  bool ReturnToBoard(std::chrono::milliseconds timeout = kDefaultWait);
  // Whether the program still runs after the time, its output read meanwhile.
  bool RunsAfter(std::chrono::milliseconds time);

  const VtermScreen& screen() const { return screen_; }
  const std::string& output() const { return output_; }
  std::string Describe() const;

 private:
  bool Pump(int timeout_ms);  // false once the output is closed

  VtermScreen screen_;
  ReplyQueue replies_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  ExitResult exit_;
  int input_ = -1;
  int output_fd_ = -1;
  std::string pending_;
  std::string output_;
};
