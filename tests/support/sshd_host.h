// OpenSSH's sshd on a loopback port for the end-to-end tests, with a configuration of its own in a
// temporary directory: a host key, a client key that may log in (as root: the tests that use it
// run as root), and the form as the forced command, run in a directory of its own. Stopped by its
// process id with the object.
//
//   Sshd sshd;                                  // ForceCommand: qorapp --stdio in work()
//   PipeSession ssh;
//   ssh.Start(sshd.Client("-T"), home, {"HOME=" + home});
#pragma once

#include <string>
#include <vector>

#include "tests/support/loopback_server.h"
#include "tests/support/temp_dir.h"

class Sshd {
 public:
  // session_config: the lines that say what a session runs (a ForceCommand, or a Match block),
  // added at the end of the configuration; empty: `cd work() && exec qorapp --stdio`.
  explicit Sshd(const std::string& session_config = "");
  bool ready() const { return ready_; }
  const std::string& work() const { return work_.path; }
  std::string home() const { return setup_.path; }
  const LoopbackServer& server() const { return server_; }

  // ssh to it with the client key: -T gives the forced command pipes, -tt a pseudo-terminal.
  // `options` come before the destination.
  std::vector<std::string> Client(const std::string& mode,
                                  const std::vector<std::string>& options = {}) const;

 private:
  TempDir setup_;
  TempDir work_;
  int port_ = 0;
  bool ready_ = false;
  LoopbackServer server_;  // stopped before the directories go
};
