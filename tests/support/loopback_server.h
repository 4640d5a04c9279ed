// A server on 127.0.0.1 that a test starts itself (sshd, inetd, systemd-socket-activate), with a
// configuration of its own: its standard error goes to a log file, and it is stopped by its
// process id. The programs it starts for each caller are reaped by the test process, which is made
// their subreaper, since PID 1 here may not reap them.
//
//   int port = FreeLoopbackPort();
//   LoopbackServer server;
//   ASSERT_TRUE(server.Start({"/usr/sbin/sshd", "-D", "-e", "-f", config}, log));
//   ASSERT_TRUE(server.WaitUntilListening(port));
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"

// A free port on 127.0.0.1 (bound and let go; the next bind may take it).
int FreeLoopbackPort();
// The address of the port on 127.0.0.1 (0: a port the system picks).
struct sockaddr_in Loopback(int port);
// Whether a connection to the port on 127.0.0.1 is accepted (it is closed at once).
bool AcceptsConnections(int port);
// Whether some socket of the process listens on 127.0.0.1:port (TCP), by /proc: no connection is
// made, so a server that starts a program per connection starts none.
bool ProcessListensOn(pid_t pid, int port);

class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer();  // SIGTERM, then SIGKILL; what it left running is reaped
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // argv[0] is the program, run with standard input on /dev/null and standard error into the log.
  bool Start(const std::vector<std::string>& argv, const std::string& log_path);
  // Waits until the server listens on 127.0.0.1:port; false when it ended or the time ran out.
  bool WaitUntilListening(int port, std::chrono::milliseconds timeout = kDefaultWait);
  // Waits until the log holds the text `count` times; false on timeout.
  bool WaitForLog(const std::string& text, size_t count,
                  std::chrono::milliseconds timeout = kDefaultWait) const;
  std::string Log() const { return ReadFile(log_path_); }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string log_path_;
};

// How often the text occurs in the string.
size_t CountOccurrences(const std::string& text, const std::string& part);
