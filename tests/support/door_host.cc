// The door host of the end-to-end tests: a loopback listener, and forms started for its callers
// with the socket inherited, each waited for with a timeout and reaped.
#include "tests/support/door_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "form/cp437.h"
#include "tests/support/applicant_dialogue.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_dir.h"

using namespace qor;  // the form's text: its rows and code page 437

DoorRun::~DoorRun() {
  // A run whose fork failed still has pid -1, and a reaped pid may already belong to another
  // process, so neither may be killed.
  if (pid_ > 0 && !reaped_) KillAndReap(pid_);
}

bool DoorRun::Running() {
  if (reaped_) return false;
  // A form found ended here leaves its result in exit_, which a later WaitForExit returns without
  // touching the pid again.
  reaped_ = ReapIfEnded(pid_, &exit_);
  return !reaped_;
}

ExitResult DoorRun::WaitForExit(std::chrono::milliseconds timeout) {
  if (!reaped_) {
    exit_ = ReapBefore(pid_, std::chrono::steady_clock::now() + timeout);
    reaped_ = true;
  }
  return exit_;
}

DoorHost::DoorHost(std::string directory) : directory_(std::move(directory)) {
  if (directory_.empty()) {
    directory_ = MakeTemporaryDirectory();
    own_directory_ = true;
  }
  scratch_ = MakeTemporaryDirectory();
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return;
  struct sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  // Port 0 is replaced by a free one at bind, and getsockname reads it back. The backlog lets the
  // kernel complete a caller's connection before Accept is called, so one thread can connect first
  // and accept afterwards, as LoopbackPair does.
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 512) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener_);
    listener_ = -1;
    return;
  }
  port_ = ntohs(address.sin_port);
}

DoorHost::~DoorHost() {
  // This must come before the directories go: a running form works in directory_ and writes its
  // output in scratch_.
  runs_.clear();  // kills and reaps what still runs
  if (listener_ >= 0) close(listener_);
  RemoveDirectory(scratch_);
  if (own_directory_) RemoveDirectory(directory_);
}

int DoorHost::Accept(std::chrono::milliseconds timeout) {
  if (listener_ < 0) return -1;
  struct pollfd wait_for = {listener_, POLLIN, 0};
  // The poll bounds the wait, since accept4 on this blocking listener would otherwise wait for a
  // caller without end.
  if (poll(&wait_for, 1, int(timeout.count())) <= 0) return -1;
  // Not close-on-exec: the form inherits it.
  return accept4(listener_, nullptr, nullptr, 0);
}

DoorRun* DoorHost::AcceptAndStart(const std::vector<std::string>& arguments,
                                  std::chrono::milliseconds timeout) {
  int fd = Accept(timeout);
  if (fd < 0) return nullptr;
  DoorRun* run = StartWithSocket(fd, arguments);
  close(fd);  // the form holds its own copy
  return run;
}

DoorRun* DoorHost::AcceptAndStartWithDoor32(const std::string& alias, int minutes_left,
                                            const std::vector<std::string>& arguments,
                                            std::chrono::milliseconds timeout) {
  int fd = Accept(timeout);
  if (fd < 0) return nullptr;
  // runs_ only grows until the host is destroyed, so its size gives each started run a file name
  // of its own.
  std::string path = scratch_ + "/door32-" + std::to_string(runs_.size()) + ".sys";
  // The second line is the descriptor's number in this process; it holds in the form too, because
  // fork and exec keep an inherited descriptor under the same number.
  const std::vector<std::string> lines = {"2",
                                          std::to_string(fd),
                                          "115200",
                                          "Test Board 1.0",
                                          "1",
                                          "Real Name",
                                          alias,
                                          "100",
                                          std::to_string(minutes_left),
                                          "1",
                                          "1"};
  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  WriteFile(path, content, 0600);
  std::vector<std::string> all = {"--dropfile", path};
  all.insert(all.end(), arguments.begin(), arguments.end());
  DoorRun* run = StartWithSocket(fd, all);
  // Closed whether or not the form started. A copy kept here would hold the connection open after
  // the form has ended, and the caller would not see it close.
  close(fd);
  return run;
}

DoorRun* DoorHost::StartWithSocket(int socket_fd, const std::vector<std::string>& arguments) {
  auto run = std::make_unique<DoorRun>();
  run->directory_ = directory_;
  run->output_path_ = scratch_ + "/run" + std::to_string(runs_.size());
  // argv and envp before fork: the child may only call async-signal-safe functions.
  std::vector<std::string> words = {QORAPP_PATH};
  for (const std::string& a : arguments) {
    // Only an argument that is the placeholder as a whole is replaced: with socket 7, "{fd}"
    // becomes "7", but "--socket={fd}" would pass unchanged.
    words.push_back(a == kSocketFd ? std::to_string(socket_fd) : a);
  }
  std::vector<std::string> environment = {"TERM=ansi", "LC_ALL=C.UTF-8"};
  std::vector<char*> argv, envp;
  // These pointers lead into words and environment, so neither vector may change between here and
  // execve.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string out = run->output_path_ + ".out", err = run->output_path_ + ".err";
  pid_t pid = fork();
  if (pid < 0) return nullptr;
  if (pid == 0) {
    setsid();  // no controlling terminal, as under board software
    int null = open("/dev/null", O_RDWR);
    int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null < 0 || out_fd < 0 || err_fd < 0 || chdir(directory_.c_str()) != 0) _exit(127);
    // The socket may sit on 0, 1 or 2 only if the test put it there; it never does.
    dup2(null, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    // Ignored signals and the blocked mask survive exec, so both are reset here, or the form would
    // inherit what the test runner had set.
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv.data(), envp.data());
    // A form that cannot be executed is still a started run to the host: nullptr stands for a
    // failed fork, while this shows as exit status 127 in WaitForExit.
    _exit(127);
  }
  run->pid_ = pid;
  runs_.push_back(std::move(run));
  // The vector holds pointers, so the DoorRun stays where it is when more runs are added; the
  // caller may use it until the host is destroyed.
  return runs_.back().get();
}

bool AnswerShortApplicantsInTurn(const std::vector<PtySession*>& callers, std::string* why) {
  const std::vector<std::string> lines = ShortApplicantLines("");
  // The callers have already answered the lines before index 2, so typing resumes at the third.
  for (size_t line = 2; line < lines.size(); ++line) {
    // Each caller gets a line before any gets the next one, which keeps the forms running side by
    // side up to their last question.
    for (PtySession* caller : callers) {
      if (!caller->Type(lines[line] + "\r")) return *why = "keys not taken", false;
    }
  }
  for (PtySession* caller : callers) {
    if (!caller->WaitUntil(
            [](const VtermScreen& s) { return ScreenShows(s, "The name of the file is"); },
            std::chrono::seconds(20))) {
      return *why = "no upload notice\n" + caller->Describe(), false;
    }
  }
  return true;
}

testing::AssertionResult ZedAndZeusApplied(const PtySession& zed, const PtySession& zeus,
                                           const std::string& directory) {
  const struct {
    const PtySession& caller;
    const char* alias;
    const char* file;
  } runs[] = {{zed, "Zed", "Ze-qor.APP"}, {zeus, "Zeus", "Ze-qor2.APP"}};
  // Whole lists are compared, so a leftover file fails the check just as a missing one does.
  if (ListDirectory(directory) != std::vector<std::string>{runs[0].file, runs[1].file}) {
    return testing::AssertionFailure() << "the directory holds other files";
  }
  for (const auto& run : runs) {
    if (!ScreenShows(run.caller.screen(), std::string("The name of the file is : ") + run.file)) {
      return testing::AssertionFailure() << run.alias << "'s notice\n" << run.caller.Describe();
    }
    std::string got = ReadFile(directory + "/" + run.file);
    // The content is compared byte for byte with what the alias alone determines, so text that
    // slipped from one caller's run into the other's is caught.
    if (got != ShortApplicantFile(run.alias)) {
      return testing::AssertionFailure() << run.file << " holds " << EscapeBytes(got);
    }
  }
  return testing::AssertionSuccess();
}

void PressEnterToLeave(PtySession& caller) {
  caller.WaitUntil(AsksForTheReturnKey, std::chrono::seconds(20));
  caller.Type("\r", std::chrono::milliseconds(500));
}

PtyOptions TelnetCaller(int port) {
  PtyOptions options;
  options.program = "/usr/bin/telnet";
  options.arguments = {"-E", "127.0.0.1", std::to_string(port)};
  options.environment = {"TERM=ansi"};
  options.cp437_screen = true;
  return options;
}

std::string Cp437Keys(const std::string& utf8) {
  std::string keys;
  for (size_t i = 0; i < utf8.size();) {
    uint8_t lead = uint8_t(utf8[i]);
    // The lead byte gives the length of the sequence, and the shifted mask strips its length bits.
    // For é, C3 A9: length 2, C3 & 1F = 3, then 3 << 6 | 29 = E9, the code point.
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      code_point = (code_point << 6) | (uint8_t(utf8[i + k]) & 0x3F);
    }
    // ASCII goes through as it is, control keys such as Enter included; a character for which the
    // lookup gives a negative number is left out of the keys.
    int byte = length == 1 ? int(lead) : Cp437FromUnicode(code_point);
    if (byte >= 0) keys += char(byte);
    i += length;
  }
  return keys;
}

bool LoopbackPair(int* caller, int* form) {
  // The host lives only for this call: its listener closes on return, while the two connected
  // sockets stay open and belong to the caller.
  DoorHost host;
  if (!host.listening()) return false;
  int far = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address = Loopback(host.port());
  if (far < 0 || connect(far, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (far >= 0) close(far);
    return false;
  }
  int near = host.Accept();
  if (near < 0) {
    close(far);
    return false;
  }
  *caller = far;
  *form = near;
  return true;
}
