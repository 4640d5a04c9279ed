// The form as a door on standard input and output: over pipes with no terminal at all (as
// `ssh -T` gives a forced command), and under OpenSSH's sshd on a loopback port, started by the
// test with its own configuration and host key and stopped by its process id.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/applicant_dialogue.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/door_host.h"
#include "tests/support/pipe_session.h"
#include "tests/support/pty_session.h"

namespace {

using std::chrono_literals::operator""s;

bool ShowsOpeningQuestion(const VtermScreen& screen) {
  return screen.RowContains(8, "[Y/N] ? : ");
}

TEST(DoorStdio, AWholeApplicantOverPipesWritesTheExpectedFile) {
  TempDir work;
  PipeSession form;
  ASSERT_TRUE(form.Start({QORAPP_PATH, "--stdio"}, work.path));
  ASSERT_TRUE(form.WaitUntil(ShowsOpeningQuestion)) << form.Describe();
  ASSERT_TRUE(form.Type(Cp437Keys(Keys(YesApplicantLines()))));
  ASSERT_TRUE(
      form.WaitUntil([](const VtermScreen& s) { return ScreenShows(s, "Ze-qor.APP"); }, 20s))
      << form.Describe();
  ExitResult end = form.WaitForExit();
  EXPECT_EQ(end.status, 0) << Describe(end);
  EXPECT_EQ(EscapeBytes(ReadFile(work.path + "/Ze-qor.APP")), EscapeBytes(YesApplicantFile()));
  // Code page 437 on the wire by default: ■ as its byte, not as UTF-8.
  EXPECT_NE(form.output().find("\xFE"), std::string::npos);
  EXPECT_EQ(form.output().find("\xE2\x96\xA0"), std::string::npos);
}

// Enter as pipes, cooked terminals and telnet clients send it: each line end is one Enter, also a
// CR LF whose LF comes in a read of its own.
TEST(DoorStdio, EveryFormOfEnterGivesTheExpectedFile) {
  struct Case {
    const char* what;
    std::string enter;
    bool split;  // CR, a pause, then LF
  };
  const std::vector<Case> cases = {
      {"LF", "\n", false},
      {"CR LF", "\r\n", false},
      {"CR NUL", std::string("\r\0", 2), false},
      {"CR LF in two reads", "\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir work;
    PipeSession form;
    ASSERT_TRUE(form.Start({QORAPP_PATH, "--stdio"}, work.path));
    ASSERT_TRUE(form.WaitUntil(ShowsOpeningQuestion)) << form.Describe();
    for (const std::string& line : YesApplicantLines()) {
      if (!c.split) {
        ASSERT_TRUE(form.Type(Cp437Keys(line) + c.enter));
        continue;
      }
      ASSERT_TRUE(form.Type(Cp437Keys(line) + "\r"));
      usleep(30000);  // the form has read the CR and waits again
      ASSERT_TRUE(form.Type("\n"));
    }
    ASSERT_TRUE(
        form.WaitUntil([](const VtermScreen& s) { return ScreenShows(s, "Ze-qor.APP"); }, 20s))
        << form.Describe();
    ExitResult end = form.WaitForExit();
    EXPECT_EQ(end.status, 0) << Describe(end);
    EXPECT_EQ(EscapeBytes(ReadFile(work.path + "/Ze-qor.APP")), EscapeBytes(YesApplicantFile()));
  }
}

TEST(DoorStdio, TheEndOfInputAtAQuestionEndsWith255AndKeepsEveryAnswer) {
  const std::vector<DialogueStep>& steps = ApplicantDialogue();
  for (size_t step : {size_t(0), size_t(3), size_t(15)}) {
    SCOPED_TRACE(steps[step].name);
    TempDir work;
    PipeSession form;
    ASSERT_TRUE(form.Start({QORAPP_PATH, "--stdio"}, work.path));
    std::string keys;
    for (size_t i = 0; i < step; ++i) keys += steps[i].answer + "\r";
    // Everything typed at once and the input closed: the keys before the end are all taken.
    ASSERT_TRUE(form.Type(keys + "half"));
    form.CloseInput();
    ExitResult end = form.WaitForExit();
    EXPECT_EQ(end.status, 255) << Describe(end);
    EXPECT_TRUE(ScreenShows(form.screen(), steps[step].prompt.substr(0, 10))) << form.Describe();
    if (step >= 2) {
      EXPECT_EQ(EscapeBytes(ReadFile(work.path + "/Ze-qor.APP")),
                EscapeBytes(FileBytesBefore(step)));
    } else {
      EXPECT_TRUE(ListDirectory(work.path).empty());
    }
  }
}

// ---- sshd on a loopback port

// A free port on 127.0.0.1 (bound and let go; the next bind may take it).
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

int Run(const std::string& command) {
  return std::system(command.c_str());
}

// sshd with a configuration of its own in a temporary directory: a host key, a client key that
// may log in, and the form as the forced command, run in the form's own directory.
class Sshd {
 public:
  Sshd() {
    // sshd's session processes may outlive it; as a subreaper this process can reap them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    config_ = setup_.path + "/sshd_config";
    mkdir("/run/sshd", 0755);  // its privilege-separation directory
    if (Run("ssh-keygen -q -N '' -t ed25519 -f " + setup_.path + "/hostkey") != 0 ||
        Run("ssh-keygen -q -N '' -t ed25519 -f " + setup_.path + "/client") != 0 ||
        Run("cp " + setup_.path + "/client.pub " + setup_.path + "/authorized_keys") != 0) {
      return;
    }
    port_ = FreePort();
    std::ofstream(config_) << "Port " << port_ << "\n"
                           << "ListenAddress 127.0.0.1\n"
                           << "HostKey " << setup_.path << "/hostkey\n"
                           << "PidFile " << setup_.path << "/sshd.pid\n"
                           << "UsePAM no\nPermitRootLogin yes\nStrictModes no\n"
                           << "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                           << "AuthorizedKeysFile " << setup_.path << "/authorized_keys\n"
                           << "ForceCommand cd " << work_.path << " && exec " << QORAPP_PATH
                           << " --stdio\n";
    std::string log = setup_.path + "/sshd.log";
    pid_ = fork();
    if (pid_ == 0) {
      int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (log_fd >= 0) dup2(log_fd, STDERR_FILENO);  // its log stays out of the test's output
      signal(SIGPIPE, SIG_DFL);
      execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", config_.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 250 && !Accepts(port_); ++i) usleep(20000);
    ready_ = Accepts(port_);
  }
  ~Sshd() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(20000);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    // Its session processes that outlived it came to this process (a subreaper): reap them, since
    // PID 1 here does not.
    for (int i = 0; i < 100; ++i) {
      pid_t done = waitpid(-1, &status, WNOHANG);
      if (done < 0) break;  // no child left
      if (done == 0) usleep(20000);
    }
  }
  bool ready() const { return ready_; }
  const std::string& work() const { return work_.path; }

  // ssh to it with the client key: -T gives the forced command pipes, -tt a pseudo-terminal.
  std::vector<std::string> Client(const std::string& mode) const {
    return {"/usr/bin/ssh",
            mode,
            "-i",
            setup_.path + "/client",
            "-p",
            std::to_string(port_),
            "-o",
            "BatchMode=yes",
            "-o",
            "StrictHostKeyChecking=no",
            "-o",
            "UserKnownHostsFile=/dev/null",
            "-o",
            "LogLevel=ERROR",
            "root@127.0.0.1"};
  }
  std::string home() const { return setup_.path; }

 private:
  TempDir setup_;
  TempDir work_;
  std::string config_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

TEST(DoorSshd, ForcedCommandOverSshWithoutATerminal) {
  if (getuid() != 0) GTEST_SKIP() << "sshd logs in root only when the test runs as root";
  Sshd sshd;
  ASSERT_TRUE(sshd.ready()) << "sshd did not start";
  TempDir client_home;
  PipeSession ssh;
  ASSERT_TRUE(ssh.Start(sshd.Client("-T"), client_home.path, {"HOME=" + client_home.path}));
  ASSERT_TRUE(ssh.WaitUntil(ShowsOpeningQuestion, 10s)) << ssh.Describe();
  ASSERT_TRUE(ssh.Type(Keys(ShortApplicantLines("Zed"))));
  ExitResult end = ssh.WaitForExit(10s);
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << ssh.Describe();
  EXPECT_EQ(EscapeBytes(ReadFile(sshd.work() + "/Ze-qor.APP")),
            EscapeBytes(ShortApplicantFile("Zed")));
}

// `ssh -T` from an ordinary terminal: the caller's terminal is cooked, so each Enter goes out as
// LF, and it echoes the keys itself.
TEST(DoorSshd, ForcedCommandOverSshFromACookedTerminalTakesLfAsEnter) {
  if (getuid() != 0) GTEST_SKIP() << "sshd logs in root only when the test runs as root";
  Sshd sshd;
  ASSERT_TRUE(sshd.ready()) << "sshd did not start";
  TempDir client_home;
  PtyOptions options;
  options.program = "/usr/bin/ssh";
  std::vector<std::string> client = sshd.Client("-T");
  options.arguments.assign(client.begin() + 1, client.end());
  options.environment = {"HOME=" + client_home.path, "TERM=ansi"};
  options.directory = client_home.path;
  options.cp437_screen = true;
  PtySession ssh;
  ASSERT_TRUE(ssh.Start(options));
  ASSERT_TRUE(ssh.WaitForText(8, "[Y/N] ? : ", 10s)) << ssh.Describe();
  // Typed as a person types: Enter is CR, which the cooked terminal hands to ssh as LF.
  ASSERT_TRUE(ssh.Type(Cp437Keys(Keys(YesApplicantLines()))));
  std::string file;
  for (int i = 0; i < 500 && (file = ReadFile(sshd.work() + "/Ze-qor.APP")) != YesApplicantFile();
       ++i) {
    usleep(20000);
  }
  EXPECT_EQ(EscapeBytes(file), EscapeBytes(YesApplicantFile())) << ssh.Describe();
  ExitResult end = ssh.WaitForExit(10s);
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << ssh.Describe();
}

TEST(DoorSshd, ForcedCommandOverSshOnAPseudoTerminalHangsUp) {
  if (getuid() != 0) GTEST_SKIP() << "sshd logs in root only when the test runs as root";
  Sshd sshd;
  ASSERT_TRUE(sshd.ready()) << "sshd did not start";
  TempDir client_home;
  PtyOptions options;
  options.program = "/usr/bin/ssh";
  std::vector<std::string> client = sshd.Client("-tt");
  options.arguments.assign(client.begin() + 1, client.end());
  options.environment = {"HOME=" + client_home.path, "TERM=ansi"};
  options.directory = client_home.path;
  options.cp437_screen = true;
  PtySession ssh;
  ASSERT_TRUE(ssh.Start(options));
  ASSERT_TRUE(ssh.WaitForText(8, "[Y/N] ? : ", 10s)) << ssh.Describe();
  const std::vector<DialogueStep>& steps = ApplicantDialogue();
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(WaitForQuestion(ssh, steps[i])) << ssh.Describe();
    ASSERT_TRUE(ssh.Type(steps[i].answer + "\r"));
  }
  ASSERT_TRUE(WaitForQuestion(ssh, steps[4])) << ssh.Describe();
  ssh.SendSignal(SIGKILL);  // the connection drops: sshd hangs the form's terminal up
  ssh.WaitForExit();
  std::string expected = FileBytesBefore(4);
  std::string file;
  for (int i = 0; i < 250 && (file = ReadFile(sshd.work() + "/Ze-qor.APP")) != expected; ++i) {
    usleep(20000);
  }
  EXPECT_EQ(EscapeBytes(file), EscapeBytes(expected));
}

}  // namespace
