// sshd for the end-to-end tests: keys and a configuration in a temporary directory, a loopback
// port, and the form as what a session runs.
#include "tests/support/sshd_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

// The value is the raw status of std::system, so it can only be compared with 0: a failing command
// and a shell that cannot be started both give something else.
int Run(const std::string& command) {
  return std::system(command.c_str());
}

}  // namespace

// Each early return leaves ready_ false, so ready() is where a caller learns that a key, the copy
// or the start failed.
Sshd::Sshd(const std::string& session_config) {
  std::string config = setup_.path + "/sshd_config";
  mkdir("/run/sshd", 0755);  // its privilege-separation directory
  // The empty passphrases let sshd and a client in batch mode load the keys without a prompt. The
  // client's public key becomes the whole list of keys that may log in.
  if (Run("ssh-keygen -q -N '' -t ed25519 -f " + setup_.path + "/hostkey") != 0 ||
      Run("ssh-keygen -q -N '' -t ed25519 -f " + setup_.path + "/client") != 0 ||
      Run("cp " + setup_.path + "/client.pub " + setup_.path + "/authorized_keys") != 0) {
    return;
  }
  port_ = FreeLoopbackPort();
  // The stream is a temporary, closed at the end of this statement, so the configuration is
  // completely written before sshd reads it. The session lines come last because a Match block
  // reaches to the next Match or the end of the file and would swallow settings placed after it.
  std::ofstream(config) << "Port " << port_ << "\n"
                        << "ListenAddress 127.0.0.1\n"
                        << "HostKey " << setup_.path << "/hostkey\n"
                        << "PidFile " << setup_.path << "/sshd.pid\n"
                        << "UsePAM no\nPermitRootLogin yes\nStrictModes no\n"
                        << "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                        << "AuthorizedKeysFile " << setup_.path << "/authorized_keys\n"
                        << (session_config.empty() ? "ForceCommand cd " + work_.path +
                                                         " && exec " QORAPP_PATH " --stdio\n"
                                                   : session_config);
  // With -D sshd stays in the foreground, so the process started here is the server itself and not
  // a parent that exits at once.
  if (!server_.Start({"/usr/sbin/sshd", "-D", "-e", "-f", config}, setup_.path + "/sshd.log")) {
    return;
  }
  ready_ = server_.WaitUntilListening(port_);
}

std::vector<std::string> Sshd::Client(const std::string& mode,
                                      const std::vector<std::string>& options) const {
  // The host key is new for each object, so a remembered one would not match: nothing is checked
  // against or kept in a known-hosts file. BatchMode makes ssh fail instead of waiting for a typed
  // answer.
  std::vector<std::string> argv = {"/usr/bin/ssh", mode,
                                   "-i",           setup_.path + "/client",
                                   "-p",           std::to_string(port_),
                                   "-o",           "BatchMode=yes",
                                   "-o",           "StrictHostKeyChecking=no",
                                   "-o",           "UserKnownHostsFile=/dev/null",
                                   "-o",           "LogLevel=ERROR"};
  // ssh keeps the first value it gets for a setting, so a repeated -o here does not override the
  // ones above.
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("root@127.0.0.1");
  return argv;
}
