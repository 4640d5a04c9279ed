// Runs a program with its standard input and output on pipes and no controlling terminal (as
// `ssh -T` or board software with pipes runs a door): keys go in, what it writes is read into a
// VtermScreen that speaks code page 437. Every wait has a timeout; the child is killed and reaped
// at the latest with the session.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"

class PipeSession {
 public:
  PipeSession() { screen_.SpeakCp437(); }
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

  const VtermScreen& screen() const { return screen_; }
  const std::string& output() const { return output_; }
  std::string Describe() const;

 private:
  bool Pump(int timeout_ms);  // false once the output is closed

  VtermScreen screen_{80, 25};
  pid_t pid_ = -1;
  bool reaped_ = false;
  ExitResult exit_;
  int input_ = -1;
  int output_fd_ = -1;
  std::string pending_;
  std::string output_;
};
