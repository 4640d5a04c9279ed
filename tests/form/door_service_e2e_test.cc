// The form as a service of its own, end to end, with the command lines that are shipped: the
// systemd service's ExecStart started per connection by systemd-socket-activate (as the socket
// unit does), the inetd line under a real inetd, and the sshd Match block under a real sshd. Each
// server is started by the test on 127.0.0.1 with its own configuration and stopped by its pid;
// the callers are the real telnet and ssh clients on pseudo-terminals.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/applicant_dialogue.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/door_host.h"
#include "tests/support/loopback_server.h"
#include "tests/support/pipe_session.h"
#include "tests/support/pty_session.h"
#include "tests/support/sshd_host.h"

namespace {

using std::chrono_literals::operator""s;

// The text with every `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// What a shell command prints on standard output.
std::string RunAndRead(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    pclose(pipe);
  }
  return text;
}

// The lines of a shipped file that are not comments.
std::vector<std::string> SettingLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// The service's command line as systemd runs it: its ExecStart, with the built qorapp and the
// state directory that systemd names in $STATE_DIRECTORY.
std::vector<std::string> ServiceCommandLine(const std::string& state_directory) {
  for (const std::string& line : SettingLines(QOR_SERVICE_UNIT_PATH)) {
    if (line.rfind("ExecStart=", 0) != 0) continue;
    std::vector<std::string> words = Words(line.substr(10));
    for (std::string& word : words) {
      word =
          Replaced(Replaced(word, "@QORAPP@", QORAPP_PATH), "${STATE_DIRECTORY}", state_directory);
    }
    return words;
  }
  return {};
}

enum class Host { kSocketActivation, kInetd };

std::string HostName(const testing::TestParamInfo<Host>& info) {
  return info.param == Host::kSocketActivation ? "SystemdSocketActivate" : "Inetd";
}

// A host on a free loopback port that starts the shipped command line of the form for each
// caller, with the application files in a directory of their own that the form's user owns.
class ServiceHost {
 public:
  bool Start(Host host, std::string* why) {
    host_ = host;
    port_ = FreeLoopbackPort();
    std::string log = setup_.path + "/host.log";
    std::vector<std::string> argv;
    if (host == Host::kSocketActivation) {
      argv = {"/usr/bin/systemd-socket-activate", "--accept", "--inetd", "-l",
              "127.0.0.1:" + std::to_string(port_)};
      std::vector<std::string> command = ServiceCommandLine(files_.path);
      if (command.empty()) return *why = "no ExecStart in " QOR_SERVICE_UNIT_PATH, false;
      argv.insert(argv.end(), command.begin(), command.end());
    } else {
      // The shipped line, on 127.0.0.1 and the port, as the form's user, with the built qorapp
      // and the files' directory.
      std::vector<std::string> lines = SettingLines(QOR_INETD_EXAMPLE_PATH);
      if (lines.size() != 1) return *why = "not one line in " QOR_INETD_EXAMPLE_PATH, false;
      std::vector<std::string> fields = Words(lines[0]);
      if (fields.size() < 7) return *why = "a short inetd line: " + lines[0], false;
      fields[0] = "127.0.0.1:" + std::to_string(port_);
      fields[4] = "nobody";  // an unprivileged user: the test runs as root
      // nobody runs a copy of the built qorapp in a directory of its reach, wherever the build
      // lies (a checkout under a directory of mode 700, say).
      const std::string program = program_.path + "/qorapp";
      std::error_code copied;
      std::filesystem::copy_file(QORAPP_PATH, program, copied);
      if (copied || chmod(program_.path.c_str(), 0755) != 0 || chmod(program.c_str(), 0755) != 0) {
        return *why = "qorapp cannot be put where nobody reaches it", false;
      }
      std::string line;
      for (const std::string& field : fields) line += (line.empty() ? "" : "\t") + field;
      line = Replaced(Replaced(line, "/usr/bin/qorapp", program), "/var/lib/qor-door", files_.path);
      WriteFile(setup_.path + "/inetd.conf", line + "\n");
      argv = {"/usr/sbin/inetutils-inetd", "-d", "--pidfile=" + setup_.path + "/inetd.pid",
              setup_.path + "/inetd.conf"};
      struct passwd* user = getpwnam("nobody");
      if (user == nullptr || chown(files_.path.c_str(), user->pw_uid, user->pw_gid) != 0) {
        return *why = "the files' directory cannot be given to nobody", false;
      }
    }
    if (!server_.Start(argv, log)) return *why = "cannot start " + argv[0], false;
    if (!server_.WaitUntilListening(port_)) {
      return *why = argv[0] + " does not listen on " + std::to_string(port_) + ":\n" + Log(), false;
    }
    return true;
  }

  // Waits until `count` forms have ended; their exit statuses in the order they ended.
  bool WaitForEnded(size_t count, std::vector<int>* statuses,
                    std::chrono::milliseconds timeout = 10s) {
    // systemd-socket-activate: "Child 123 died with code 0"; inetd: "123 reaped, status 0xff00".
    const std::string mark =
        host_ == Host::kSocketActivation ? " died with code " : " reaped, status ";
    if (!server_.WaitForLog(mark, count, timeout)) return false;
    std::string log = Log();
    statuses->clear();
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
      int status = int(std::stol(log.substr(at + mark.size()), nullptr, 0));
      statuses->push_back(host_ == Host::kSocketActivation ? status : (status >> 8) & 0xFF);
    }
    return true;
  }

  int port() const { return port_; }
  const std::string& files() const { return files_.path; }
  std::string Log() const { return server_.Log(); }

 private:
  Host host_ = Host::kSocketActivation;
  int port_ = 0;
  TempDir setup_;
  TempDir files_;
  TempDir program_;        // the inetd line's copy of qorapp
  LoopbackServer server_;  // stopped before the directories go
};

class DoorService : public testing::TestWithParam<Host> {
 protected:
  void SetUp() override {
    if (GetParam() == Host::kInetd && getuid() != 0) {
      GTEST_SKIP() << "inetd changes to the form's user only when the test runs as root";
    }
    std::string why;
    ASSERT_TRUE(host_.Start(GetParam(), &why)) << why;
  }

  // A telnet caller who dials the host and waits for the opening question.
  bool Dial(PtySession& caller) {
    return caller.Start(TelnetCaller(host_.port())) && caller.WaitForText(8, "[Y/N] ? : ");
  }

  ServiceHost host_;
};

// A caller who applies: the whole dialogue, the notice, the file exact, and the form ends with 0.
TEST_P(DoorService, ATelnetCallerAppliesAndTheFileIsExact) {
  PtySession caller;
  ASSERT_TRUE(Dial(caller)) << caller.Describe() << host_.Log();
  ASSERT_TRUE(caller.Type(Cp437Keys(Keys(YesApplicantLines()))));
  ASSERT_TRUE(caller.WaitUntil(
      [](const VtermScreen& s) { return ScreenShows(s, "The name of the file is : Ze-qor.APP"); },
      20s))
      << caller.Describe();
  PressEnterToLeave(caller);
  std::vector<int> statuses;
  ASSERT_TRUE(host_.WaitForEnded(1, &statuses)) << host_.Log();
  EXPECT_EQ(statuses, std::vector<int>{0}) << host_.Log();
  EXPECT_EQ(ListDirectory(host_.files()), std::vector<std::string>{"Ze-qor.APP"});
  EXPECT_EQ(EscapeBytes(ReadFile(host_.files() + "/Ze-qor.APP")), EscapeBytes(YesApplicantFile()));
  if (GetParam() == Host::kInetd) {  // inetd ran the form as the line's user, not as root
    struct stat status {};
    ASSERT_EQ(stat((host_.files() + "/Ze-qor.APP").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, getpwnam("nobody")->pw_uid);
  }
}

// Two callers at once, interleaved line by line: a form each, and each file whole under its own
// name in the one directory.
TEST_P(DoorService, TwoCallersAtOnceEachGetTheirOwnWholeFile) {
  PtySession callers[2];
  const char* aliases[2] = {"Zed", "Zeus"};
  for (PtySession& caller : callers) ASSERT_TRUE(Dial(caller)) << caller.Describe() << host_.Log();
  // Zed's alias first, so that Zed's file is made first.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(callers[i].Type(std::string("y\r") + aliases[i] + "\r"));
    ASSERT_TRUE(callers[i].WaitForText(12, "Full Name : ")) << callers[i].Describe();
  }
  std::string why;
  ASSERT_TRUE(AnswerShortApplicantsInTurn({&callers[0], &callers[1]}, &why)) << why;
  EXPECT_TRUE(ZedAndZeusApplied(callers[0], callers[1], host_.files()));
  for (PtySession& caller : callers) PressEnterToLeave(caller);
  std::vector<int> statuses;
  ASSERT_TRUE(host_.WaitForEnded(2, &statuses)) << host_.Log();
  EXPECT_EQ(statuses, (std::vector<int>{0, 0})) << host_.Log();
}

// A caller who hangs up in mid-answer: the form ends with 255, every answer given is in the file,
// and the host goes on serving the next caller.
TEST_P(DoorService, ACallerWhoHangsUpLeavesTheAnswersGivenAndTheNextCallerIsServed) {
  const std::vector<DialogueStep>& steps = ApplicantDialogue();
  const size_t step = 10;
  {
    PtySession caller;
    ASSERT_TRUE(Dial(caller)) << caller.Describe() << host_.Log();
    for (size_t i = 0; i < step; ++i) {
      ASSERT_TRUE(WaitForQuestion(caller, steps[i])) << caller.Describe();
      ASSERT_TRUE(caller.Type(steps[i].answer + "\r"));
    }
    ASSERT_TRUE(WaitForQuestion(caller, steps[step])) << caller.Describe();
    caller.Type("half an answ");
    caller.ReadFor(std::chrono::milliseconds(100));
    caller.SendSignal(SIGKILL);  // the connection drops with the client
  }
  std::vector<int> statuses;
  ASSERT_TRUE(host_.WaitForEnded(1, &statuses)) << host_.Log();
  EXPECT_EQ(statuses, std::vector<int>{255}) << host_.Log();
  EXPECT_EQ(EscapeBytes(ReadFile(host_.files() + "/Ze-qor.APP")),
            EscapeBytes(FileBytesBefore(step)));
  PtySession next;
  EXPECT_TRUE(Dial(next)) << next.Describe() << host_.Log();
}

// ---- The service's filter of system calls

// The system calls of a set that `systemd-analyze syscall-filter` knows (@system-service...), the
// sets inside it expanded; a plain name is itself.
void AddSystemCalls(const std::string& set, std::set<std::string>* calls,
                    std::set<std::string>* sets_seen) {
  if (set.empty() || set[0] != '@') {
    calls->insert(set);
    return;
  }
  if (!sets_seen->insert(set).second) return;
  std::string listing = RunAndRead("systemd-analyze syscall-filter " + set);
  std::istringstream lines(listing);
  std::string line;
  std::getline(lines, line);  // the set's own name
  while (std::getline(lines, line)) {
    std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    AddSystemCalls(words[0], calls, sets_seen);
  }
}

// What the unit's SystemCallFilter lines let through: the sets of the first allow list, less
// those of every later line that begins with ~.
std::set<std::string> FilterLetsThrough(const std::string& unit) {
  std::set<std::string> allowed, denied, seen_allowed, seen_denied;
  for (const std::string& line : SettingLines(unit)) {
    if (line.rfind("SystemCallFilter=", 0) != 0) continue;
    std::string value = line.substr(17);
    bool deny = !value.empty() && value[0] == '~';
    for (const std::string& set : Words(deny ? value.substr(1) : value)) {
      AddSystemCalls(set, deny ? &denied : &allowed, deny ? &seen_denied : &seen_allowed);
    }
  }
  for (const std::string& call : denied) allowed.erase(call);
  return allowed;
}

// The names of the system calls in an strace -f log ("123 openat(...) = 3").
std::set<std::string> CallsInTrace(const std::string& trace) {
  std::set<std::string> calls;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> words = Words(line);
    if (words.size() < 2) continue;
    size_t paren = words[1].find('(');
    if (paren != std::string::npos && paren > 0) calls.insert(words[1].substr(0, paren));
  }
  return calls;
}

// The service runs under a filter of system calls: a call outside it would fail with EPERM in
// the field and nowhere in these tests. A whole applicant under strace, started as the service
// is, makes only calls the unit's filter lets through.
TEST(DoorServiceFilter, AWholeApplicantMakesOnlySystemCallsTheFilterLetsThrough) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime makes calls of its own, which the shipped form does not";
#endif
  std::set<std::string> allowed = FilterLetsThrough(QOR_SERVICE_UNIT_PATH);
  ASSERT_GT(allowed.size(), 100u) << "systemd-analyze syscall-filter gave too little";
  ASSERT_EQ(allowed.count("reboot"), 0u) << "a denied set is let through";
  TempDir setup, files;
  int port = FreeLoopbackPort();
  std::vector<std::string> argv = {"/usr/bin/systemd-socket-activate",
                                   "--accept",
                                   "--inetd",
                                   "-l",
                                   "127.0.0.1:" + std::to_string(port),
                                   "/usr/bin/strace",
                                   "-f",
                                   "-qq",
                                   "-o",
                                   setup.path + "/trace"};
  std::vector<std::string> command = ServiceCommandLine(files.path);
  argv.insert(argv.end(), command.begin(), command.end());
  LoopbackServer server;
  ASSERT_TRUE(server.Start(argv, setup.path + "/host.log"));
  ASSERT_TRUE(server.WaitUntilListening(port)) << server.Log();
  PtySession caller;
  ASSERT_TRUE(caller.Start(TelnetCaller(port)));
  ASSERT_TRUE(caller.WaitForText(8, "[Y/N] ? : ", 10s)) << caller.Describe();
  ASSERT_TRUE(caller.Type(Cp437Keys(Keys(YesApplicantLines()))));
  ASSERT_TRUE(caller.WaitUntil(
      [](const VtermScreen& s) { return ScreenShows(s, "The name of the file is : Ze-qor.APP"); },
      30s))
      << caller.Describe();
  PressEnterToLeave(caller);
  ASSERT_TRUE(server.WaitForLog(" died with code 0", 1, 10s)) << server.Log();
  std::set<std::string> made = CallsInTrace(ReadFile(setup.path + "/trace"));
  ASSERT_TRUE(made.count("openat") != 0 && made.count("write") != 0) << "no trace of the form";
  made.erase("execve");  // strace's own start of the form, before any filter would be in force
  std::vector<std::string> outside;
  for (const std::string& call : made) {
    if (allowed.count(call) == 0) outside.push_back(call);
  }
  EXPECT_EQ(outside, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Hosts, DoorService, testing::Values(Host::kSocketActivation, Host::kInetd),
                         HostName);

// ---- SSH: the shipped Match block, for the account the tests log in with

// The block with the built qorapp and the files' directory, matching root (the tests log in as
// root) in place of the dedicated account.
std::string MatchBlock(const std::string& files) {
  std::ifstream file(QOR_SSHD_EXAMPLE_PATH);
  std::string block;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line[0] != '#') block += line + "\n";
  }
  block = Replaced(block, "Match User qor-door", "Match User root");
  return Replaced(Replaced(block, "/usr/bin/qorapp", QORAPP_PATH), "/var/lib/qor-door", files);
}

class DoorServiceSsh : public testing::Test {
 protected:
  void SetUp() override {
    if (getuid() != 0) GTEST_SKIP() << "sshd logs in root only when the test runs as root";
    ASSERT_NE(MatchBlock(files_.path).find("Match User root\n"), std::string::npos)
        << "no Match block for the account in " QOR_SSHD_EXAMPLE_PATH;
    ASSERT_TRUE(sshd_.ready()) << "sshd did not start:\n" << sshd_.server().Log();
  }

  // ssh in the mode on a pseudo-terminal (cooked, as an ordinary terminal is).
  PtyOptions Client(const std::string& mode, const std::vector<std::string>& options = {}) {
    PtyOptions client;
    std::vector<std::string> argv = sshd_.Client(mode, options);
    client.program = argv[0];
    client.arguments.assign(argv.begin() + 1, argv.end());
    client.environment = {"HOME=" + home_.path, "TERM=ansi"};
    client.directory = home_.path;
    client.cp437_screen = true;
    return client;
  }

  TempDir files_;
  TempDir home_;
  Sshd sshd_{MatchBlock(files_.path)};
};

// With a terminal (ssh -tt): the whole applicant, the file exact.
TEST_F(DoorServiceSsh, AnApplicantWithATerminalWritesTheExpectedFile) {
  PtySession ssh;
  ASSERT_TRUE(ssh.Start(Client("-tt")));
  ASSERT_TRUE(ssh.WaitForText(8, "[Y/N] ? : ", 10s)) << ssh.Describe();
  ASSERT_TRUE(ssh.Type(Cp437Keys(Keys(YesApplicantLines()))));
  ASSERT_TRUE(ssh.WaitUntil(
      [](const VtermScreen& s) { return ScreenShows(s, "The name of the file is : Ze-qor.APP"); },
      20s))
      << ssh.Describe();
  PressEnterToLeave(ssh);
  ExitResult end = ssh.WaitForExit(10s);
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << ssh.Describe();
  EXPECT_EQ(EscapeBytes(ReadFile(files_.path + "/Ze-qor.APP")), EscapeBytes(YesApplicantFile()));
}

// Without a terminal (ssh -T) from an ordinary, cooked terminal: Enter reaches the form as LF.
TEST_F(DoorServiceSsh, AnApplicantWithoutATerminalWritesTheExpectedFile) {
  PtySession ssh;
  ASSERT_TRUE(ssh.Start(Client("-T")));
  ASSERT_TRUE(ssh.WaitForText(8, "[Y/N] ? : ", 10s)) << ssh.Describe();
  ASSERT_TRUE(ssh.Type(Cp437Keys(Keys(ShortApplicantLines("Zed")))));
  for (int i = 0; i < 250 && ReadFile(files_.path + "/Ze-qor.APP") != ShortApplicantFile("Zed");
       ++i) {
    ssh.ReadFor(std::chrono::milliseconds(40));
  }
  PressEnterToLeave(ssh);
  ExitResult end = ssh.WaitForExit(10s);
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << ssh.Describe();
  EXPECT_EQ(EscapeBytes(ReadFile(files_.path + "/Ze-qor.APP")),
            EscapeBytes(ShortApplicantFile("Zed")));
}

// The account gets the form and nothing else: a forwarding asked for is refused.
TEST_F(DoorServiceSsh, TheAccountMayNotForwardPorts) {
  PtySession ssh;
  ASSERT_TRUE(
      ssh.Start(Client("-T", {"-o", "ExitOnForwardFailure=yes", "-R",
                              "127.0.0.1:0:127.0.0.1:" + std::to_string(FreeLoopbackPort())})));
  ExitResult end = ssh.WaitForExit(10s);
  EXPECT_EQ(end.status, 255) << Describe(end) << "\n" << ssh.Describe();
  EXPECT_NE(ssh.output().find("forwarding failed"), std::string::npos) << ssh.Describe();
  EXPECT_TRUE(ListDirectory(files_.path).empty());
}

}  // namespace
