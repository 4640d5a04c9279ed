// A test host for the form as a door: it listens on 127.0.0.1 (port 0, so the system picks a free
// one), accepts a caller, and starts qorapp with the accepted socket inherited and its number on
// the command line. The form runs in a session of its own with no terminal, as under a board.
//
//   DoorHost host;
//   PtySession caller;                     // the real telnet client on a pseudo-terminal
//   caller.Start(TelnetCaller(host.port()));
//   DoorRun* run = host.AcceptAndStart({"--socket", kSocketFd});
//   ...
//   ExitResult end = run->WaitForExit();
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"

// Stands for the accepted socket's descriptor number in the arguments given to AcceptAndStart.
inline constexpr char kSocketFd[] = "{fd}";

// One started form: its working directory, what it wrote to standard output and error.
class DoorRun {
 public:
  ~DoorRun();  // still running: killed and reaped
  ExitResult WaitForExit(std::chrono::milliseconds timeout = kDefaultWait);
  bool Running();
  pid_t pid() const { return pid_; }
  const std::string& directory() const { return directory_; }
  std::string Stdout() const { return ReadFile(output_path_ + ".out"); }
  std::string Stderr() const { return ReadFile(output_path_ + ".err"); }

 private:
  friend class DoorHost;
  pid_t pid_ = -1;
  bool reaped_ = false;
  ExitResult exit_;
  std::string directory_;
  std::string output_path_;
};

class DoorHost {
 public:
  // The form's working directory; empty: a fresh temporary one, removed with the host.
  explicit DoorHost(std::string directory = "");
  ~DoorHost();
  DoorHost(const DoorHost&) = delete;
  DoorHost& operator=(const DoorHost&) = delete;

  bool listening() const { return listener_ >= 0; }
  int port() const { return port_; }
  const std::string& directory() const { return directory_; }

  // Accepts the next caller (waiting at most the timeout) and starts the form for it; nullptr
  // when nobody called in time or the form could not be started. kSocketFd in the arguments
  // becomes the socket's number.
  DoorRun* AcceptAndStart(const std::vector<std::string>& arguments,
                          std::chrono::milliseconds timeout = kDefaultWait);
  // Accepts the next caller, writes a DOOR32.SYS (telnet, the socket's handle, the alias, the
  // minutes left, node 1) and starts the form with --dropfile naming it and the arguments.
  DoorRun* AcceptAndStartWithDoor32(const std::string& alias, int minutes_left,
                                    const std::vector<std::string>& arguments,
                                    std::chrono::milliseconds timeout = kDefaultWait);
  // Accepts without starting anything: the caller's socket, or -1. The test owns it.
  int Accept(std::chrono::milliseconds timeout = kDefaultWait);
  // Starts the form with a socket of the test's own (connected or not), inherited as it is.
  DoorRun* StartWithSocket(int socket_fd, const std::vector<std::string>& arguments);

 private:
  int listener_ = -1;
  int port_ = 0;
  std::string directory_;
  bool own_directory_ = false;
  std::string scratch_;  // standard output and error of the runs
  std::vector<std::unique_ptr<DoorRun>> runs_;
};

// The real telnet client calling 127.0.0.1 on the port, on a pseudo-terminal whose screen reads
// code page 437. No escape character: every byte typed goes to the form.
PtyOptions TelnetCaller(int port);

// Callers at once, each at the question after the alias (Full Name): they answer the rest of the
// shortest applicant in turn, line by line, and each waits for the upload notice; false, with the
// reason in *why, when a step fails.
bool AnswerShortApplicantsInTurn(const std::vector<PtySession*>& callers, std::string* why);
// Zed's and then Zeus's shortest application, made in that order in one directory: the notices on
// the two callers' screens name Ze-qor.APP and Ze-qor2.APP, which are all the directory holds,
// each exactly as a single run makes it.
testing::AssertionResult ZedAndZeusApplied(const PtySession& zed, const PtySession& zeus,
                                           const std::string& directory);

// Lets the caller go once the last screen stands: a door waits for a key before it ends, and
// keys typed before its line asking for one count for nothing, so Enter is pressed when that
// line stands. Nothing happens when the form has ended already.
void PressEnterToLeave(PtySession& caller);

// Text typed as UTF-8 in the tests, as code page 437 bytes for a caller whose terminal speaks it.
std::string Cp437Keys(const std::string& utf8);

// A connected pair of TCP sockets on 127.0.0.1 (the far end, then the end for the form), without
// close-on-exec; false when it could not be made.
bool LoopbackPair(int* caller, int* form);
