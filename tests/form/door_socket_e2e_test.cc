// The form on a socket with the test itself as the caller, byte by byte: what goes on the wire in
// code page 437, and bad input (a socket that is no connection, a descriptor that is not open,
// a stream cut in the middle of a command, a megabyte at once, a reset), each ending clearly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "form/terminal_probe.h"
#include "tests/support/applicant_dialogue.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/call_trace.h"
#include "tests/support/door_host.h"
#include "tests/support/fault_injection.h"
#include "tests/support/pty_session.h"

namespace {

using std::chrono_literals::operator""s;
using Clock = std::chrono::steady_clock;

const std::string kIac = "\xFF";

// The caller's end of the connection: what it sends, and what the form sent, telnet commands
// taken out of it for the screen (IAC IAC is the byte 0xFF).
struct RawCaller {
  int fd = -1;
  std::string wire;  // every byte received
  VtermScreen screen{80, 25};
  size_t telnet_skip = 0;  // bytes of a command still to drop

  RawCaller() { screen.SpeakCp437(); }
  ~RawCaller() {
    if (fd >= 0) close(fd);
  }

  // Writes everything, reading meanwhile so that neither side blocks.
  bool Send(const std::string& bytes) {
    size_t sent = 0;
    Clock::time_point deadline = Clock::now() + 10s;
    while (sent < bytes.size()) {
      if (Clock::now() >= deadline) return false;
      struct pollfd p = {fd, POLLIN | POLLOUT, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      if (p.revents & POLLIN) Receive();
      if (p.revents & POLLOUT) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) return false;
        sent += size_t(n);
      }
    }
    return true;
  }

  // One read; false at the end of the connection.
  bool Receive() {
    char buffer[4096];
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) return n < 0 && errno == EAGAIN;
    wire.append(buffer, size_t(n));
    std::string shown;
    for (ssize_t i = 0; i < n; ++i) {
      uint8_t c = uint8_t(buffer[i]);
      if (telnet_skip > 0) {
        --telnet_skip;
        if (telnet_skip == 0 && c == 0xFF) shown += char(c);  // IAC IAC
        continue;
      }
      if (c == 0xFF) {
        // IAC IAC is one data byte; IAC and a verb carry an option byte too.
        telnet_skip = 1;
        if (i + 1 < n && uint8_t(buffer[i + 1]) >= 0xFB) telnet_skip = 2;
        continue;
      }
      shown += char(c);
    }
    screen.Feed(shown);
    return true;
  }

  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    Clock::time_point deadline = Clock::now() + timeout;
    while (!done()) {
      if (Clock::now() >= deadline) return false;
      struct pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, 50) > 0 && !Receive()) return done();
    }
    return true;
  }
  bool WaitForRow(int row, const std::string& text) {
    return WaitFor([&] { return screen.RowContains(row, text); });
  }
  // Waits for a door's last line and sends the key that returns to the board.
  bool ReturnToBoard(std::chrono::milliseconds timeout = 20s) {
    return WaitFor([&] { return AsksForTheReturnKey(screen); }, timeout) && Send("\r");
  }
  // Reads until the form closes the connection.
  bool WaitForClose(std::chrono::milliseconds timeout = 5s) {
    Clock::time_point deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      struct pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, 50) > 0 && !Receive()) return true;
    }
    return false;
  }
};

// A form started on a fresh loopback connection, the test at the other end.
struct SocketCall {
  DoorHost host;
  RawCaller caller;
  DoorRun* form = nullptr;

  bool Start(std::vector<std::string> arguments = {"--socket", kSocketFd}) {
    int form_end = -1;
    if (!LoopbackPair(&caller.fd, &form_end)) return false;
    form = host.StartWithSocket(form_end, arguments);
    close(form_end);
    return form != nullptr;
  }
  std::string File(const std::string& name = "Ze-qor.APP") {
    return ReadFile(host.directory() + "/" + name);
  }
};

// Whether the bytes hold a well-formed UTF-8 sequence of two or three bytes.
bool HoldsUtf8Sequence(const std::string& bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    uint8_t lead = uint8_t(bytes[i]);
    auto continuation = [&](size_t k) {
      return i + k < bytes.size() && (uint8_t(bytes[i + k]) & 0xC0) == 0x80;
    };
    if (lead >= 0xC2 && lead <= 0xDF && continuation(1)) return true;
    if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) return true;
  }
  return false;
}

TEST(DoorSocket, TheWireCarriesCodePage437AndBoldBrightColours) {
  SocketCall call;
  ASSERT_TRUE(call.Start());
  ASSERT_TRUE(call.caller.WaitForRow(8, "[Y/N] ? : ")) << call.caller.screen.Dump();
  // The opening: WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO NAWS, before anything else, and with it
  // the questions to the caller's terminal (U+FEFF its one piece of UTF-8).
  const std::string opening =
      "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x1F" + std::string(qor::TerminalQuestions());
  EXPECT_EQ(EscapeBytes(call.caller.wire.substr(0, opening.size())), EscapeBytes(opening));
  ASSERT_TRUE(call.caller.Send(Keys(ShortApplicantLines("Zed"))));
  ASSERT_TRUE(call.caller.ReturnToBoard()) << call.caller.screen.Dump();
  ASSERT_TRUE(call.caller.WaitForClose(10s));
  EXPECT_EQ(call.form->WaitForExit().status, 0);
  const std::string& wire = call.caller.wire;
  EXPECT_NE(wire.find("\xFE"), std::string::npos) << "■ as 0xFE";
  EXPECT_NE(wire.find("\xC4\xC4\xC4"), std::string::npos) << "─ as 0xC4";
  EXPECT_NE(wire.find("\x1b[1;36m"), std::string::npos) << "LightCyan as bold 36";
  EXPECT_NE(wire.find("\x1b[1;30m"), std::string::npos) << "DarkGray as bold 30";
  EXPECT_NE(wire.find("\x1b[0;34m"), std::string::npos) << "Blue after a bright colour";
  EXPECT_EQ(wire.find("\x1b[9"), std::string::npos) << "no SGR 90-97";
  EXPECT_EQ(wire.find("\x1b[38;"), std::string::npos) << "no 24-bit colour";
  EXPECT_FALSE(HoldsUtf8Sequence(wire.substr(opening.size()))) << EscapeBytes(wire);
  EXPECT_EQ(EscapeBytes(call.File()), EscapeBytes(ShortApplicantFile("Zed")));
}

// Enter as telnet clients and scripts send it on a socket: CR NUL, CR LF (also with the LF in a
// packet of its own) and LF alone are each one Enter.
TEST(DoorSocket, EveryFormOfEnterGivesTheExpectedFile) {
  for (const EnterForm& c : DoorEnterForms()) {
    SCOPED_TRACE(c.what);
    SocketCall call;
    ASSERT_TRUE(call.Start());
    ASSERT_TRUE(call.caller.WaitForRow(8, "[Y/N] ? : ")) << call.caller.screen.Dump();
    for (const std::string& line : YesApplicantLines()) {
      if (!c.split) {
        ASSERT_TRUE(call.caller.Send(Cp437Keys(line) + c.enter));
        continue;
      }
      ASSERT_TRUE(call.caller.Send(Cp437Keys(line) + "\r"));
      call.caller.WaitFor([] { return false; }, std::chrono::milliseconds(30));
      ASSERT_TRUE(call.caller.Send("\n"));
    }
    ASSERT_TRUE(call.caller.ReturnToBoard()) << call.caller.screen.Dump();
    ASSERT_TRUE(call.caller.WaitForClose(20s)) << call.caller.screen.Dump();
    EXPECT_EQ(call.form->WaitForExit().status, 0);
    EXPECT_EQ(EscapeBytes(call.File()), EscapeBytes(YesApplicantFile()));
  }
}

// All that can be read from fd until every writer has closed it.
std::string ReadToEnd(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, size_t(n));
  return bytes;
}

// A failure in door mode is for the caller to see (on the link, as the local screen shows it)
// and for the board's log (one line on standard error); the board's standard output gets none
// of it. Where standard error is the connection itself (inetd), the caller reads it once. Here no
// byte may be stored (RLIMIT_FSIZE 0): the first write of the file fails.
TEST(DoorSocket, AFailureIsReportedOnTheCallersLinkAndAsOneLineOnStandardError) {
  const std::string report = "Runtime error 101 at 0002:0020.\r\n";
  const std::string log_line =
      "qorapp: Runtime error 101 at 0002:0020: disk full, writing the application file\n";
  for (bool inetd : {false, true}) {
    SCOPED_TRACE(inetd ? "the connection as all three" : "the board's own output and log");
    TempDir work;
    RawCaller caller;
    int form_end = -1;
    ASSERT_TRUE(LoopbackPair(&caller.fd, &form_end));
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    std::string fd = inetd ? "0" : std::to_string(form_end);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setsid();
      int null = open("/dev/null", O_RDWR);
      if (null < 0 || chdir(work.path.c_str()) != 0) _exit(127);
      dup2(inetd ? form_end : null, STDIN_FILENO);
      dup2(inetd ? form_end : out[1], STDOUT_FILENO);
      dup2(inetd ? form_end : err[1], STDERR_FILENO);
      struct rlimit none = {0, 0};
      setrlimit(RLIMIT_FSIZE, &none);
      signal(SIGPIPE, SIG_DFL);
      sigset_t unblocked;
      sigemptyset(&unblocked);
      sigprocmask(SIG_SETMASK, &unblocked, nullptr);
      execl(QORAPP_PATH, QORAPP_PATH, "--socket", fd.c_str(), "--charset", "cp437",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(form_end);
    close(out[1]);
    close(err[1]);
    ASSERT_TRUE(caller.WaitForRow(8, "[Y/N] ? : ")) << caller.screen.Dump();
    ASSERT_TRUE(caller.Send(Keys(ShortApplicantLines("Zed"))));
    ASSERT_TRUE(caller.WaitForClose(10s)) << caller.screen.Dump();
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(Describe(FromWaitStatus(status)), Describe(ExitResult{101}));
    const std::string& wire = caller.wire;
    size_t at = wire.find(report);
    EXPECT_NE(at, std::string::npos) << EscapeBytes(wire.substr(wire.size() - 200));
    EXPECT_EQ(wire.find(report, at + 1), std::string::npos);
    EXPECT_TRUE(ScreenShows(caller.screen, "Runtime error 101 at 0002:0020."))
        << caller.screen.Dump();
    EXPECT_EQ(ReadToEnd(err[0]), inetd ? "" : log_line);
    EXPECT_EQ(wire.find("qorapp:"), std::string::npos);
    EXPECT_EQ(ReadToEnd(out[0]), "");
    close(out[0]);
    close(err[0]);
  }
}

// Processor time used by the process so far, in clock ticks.
long CpuTicks(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t end_of_name = stat.rfind(')');
  if (end_of_name == std::string::npos) return -1;
  std::istringstream fields(stat.substr(end_of_name + 2));
  std::string field;
  long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stol(field);
    if (i == 15) system = std::stol(field);
  }
  return user + system;
}

// A board may hand the socket over non-blocking: the form then waits for each key before it
// reads (it neither spins nor stops), before its first key and after it, and the path and its
// file are the same.
TEST(DoorSocket, ASocketHandedOverNonBlockingWaitsForKeysAllTheSame) {
  SocketCall call;
  int form_end = -1;
  ASSERT_TRUE(LoopbackPair(&call.caller.fd, &form_end));
  ASSERT_EQ(fcntl(form_end, F_SETFL, O_NONBLOCK), 0);
  call.form = call.host.StartWithSocket(form_end, {"--socket", kSocketFd});
  close(form_end);
  ASSERT_NE(call.form, nullptr);
  ASSERT_TRUE(call.caller.WaitForRow(8, "[Y/N] ? : ")) << call.caller.screen.Dump();
  for (const char* key : {"", "y"}) {
    ASSERT_TRUE(call.caller.Send(key));
    long before = CpuTicks(call.form->pid());
    call.caller.WaitFor([] { return false; }, std::chrono::milliseconds(1000));
    long used = CpuTicks(call.form->pid()) - before;
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 4) << "ticks used while waiting for a key";
  }
  ASSERT_TRUE(call.caller.Send("\r"));
  ASSERT_TRUE(call.caller.WaitForRow(10, "Alias : ")) << call.caller.screen.Dump();
  std::vector<std::string> lines = ShortApplicantLines("Zed");
  lines.erase(lines.begin());  // the opening answer, given above
  ASSERT_TRUE(call.caller.Send(Keys(lines)));
  ASSERT_TRUE(call.caller.ReturnToBoard()) << call.caller.screen.Dump();
  ASSERT_TRUE(call.caller.WaitForClose(10s));
  EXPECT_EQ(call.form->WaitForExit().status, 0);
  EXPECT_EQ(EscapeBytes(call.File()), EscapeBytes(ShortApplicantFile("Zed")));
}

// Each key the caller types comes back as one byte of echo, whatever the character.
TEST(DoorSocket, EachTypedCharacterEchoesAsOneByte) {
  SocketCall call;
  ASSERT_TRUE(call.Start());
  ASSERT_TRUE(call.caller.WaitForRow(8, "[Y/N] ? : "));
  ASSERT_TRUE(call.caller.Send("y\r"));
  ASSERT_TRUE(call.caller.WaitForRow(10, "Alias : "));
  const std::string typed = "Z\x82\xE1\xC4\xFE~";
  for (char key : typed) {
    size_t before = call.caller.wire.size();
    ASSERT_TRUE(call.caller.Send(std::string(1, key)));
    ASSERT_TRUE(call.caller.WaitFor([&] { return call.caller.wire.size() > before; }));
    call.caller.WaitFor([] { return false; }, std::chrono::milliseconds(20));
    std::string echo = call.caller.wire.substr(before);
    // The first key also brings the answer's colour.
    if (key == typed[0]) echo = echo.substr(echo.find('m') + 1);
    EXPECT_EQ(EscapeBytes(echo), EscapeBytes(std::string(1, key)));
  }
}

TEST(DoorSocket, ASocketThatIsNoConnectionOrADescriptorNotOpenIsAClearError) {
  DoorHost host;
  struct Case {
    const char* name;
    int fd;  // -1: a descriptor that is not open
    std::string report;
  };
  int unconnected = socket(AF_INET, SOCK_STREAM, 0);
  int listening = socket(AF_INET, SOCK_STREAM, 0);
  listen(listening, 1);
  int file = open("/dev/null", O_RDONLY);
  const std::vector<Case> cases = {
      {"not connected", unconnected, "Runtime error 162 at 0001:0010.\r\n"},
      {"listening", listening, "Runtime error 162 at 0001:0010.\r\n"},
      {"not a socket", file, "Runtime error 162 at 0001:0010.\r\n"},
      {"not open", -1, "Runtime error 006 at 0001:0010.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRun* form = c.fd >= 0 ? host.StartWithSocket(c.fd, {"--socket", kSocketFd})
                              : host.StartWithSocket(-1, {"--socket", "57"});
    ASSERT_NE(form, nullptr);
    ExitResult end = form->WaitForExit();
    EXPECT_FALSE(end.timed_out);
    EXPECT_EQ(form->Stdout(), c.report);
    EXPECT_EQ(end.status, std::stoi(c.report.substr(14, 3)));
  }
  close(unconnected);
  close(listening);
  close(file);
  EXPECT_TRUE(ListDirectory(host.directory()).empty());
}

TEST(DoorSocket, AStreamCutInTheMiddleOfACommandEndsWith255AndTheAnswersGiven) {
  const std::vector<std::string> cuts = {kIac, kIac + "\xFD", kIac + std::string("\xFA\x1F\0", 3),
                                         kIac + std::string("\xFA\x1F\0\x50\0\x19", 6) + kIac};
  for (const std::string& cut : cuts) {
    SCOPED_TRACE(EscapeBytes(cut));
    SocketCall call;
    ASSERT_TRUE(call.Start());
    ASSERT_TRUE(call.caller.WaitForRow(8, "[Y/N] ? : "));
    ASSERT_TRUE(call.caller.Send("y\rZed\rAnn Exa" + cut));
    ASSERT_TRUE(call.caller.WaitFor([&] { return call.caller.screen.RowContains(12, "Ann Exa"); }))
        << call.caller.screen.Dump();
    shutdown(call.caller.fd, SHUT_WR);
    ExitResult end = call.form->WaitForExit();
    EXPECT_EQ(end.status, 255) << Describe(end);
    EXPECT_EQ(EscapeBytes(call.File()), EscapeBytes(FileBytesBefore(2)));
  }
}

TEST(DoorSocket, AResetConnectionEndsWith255AndTheAnswersGiven) {
  SocketCall call;
  ASSERT_TRUE(call.Start());
  ASSERT_TRUE(call.caller.WaitForRow(8, "[Y/N] ? : "));
  ASSERT_TRUE(call.caller.Send("y\rZed\r"));
  ASSERT_TRUE(call.caller.WaitForRow(12, "Full Name : "));
  struct linger reset = {1, 0};  // close with RST
  setsockopt(call.caller.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  close(call.caller.fd);
  call.caller.fd = -1;
  ExitResult end = call.form->WaitForExit();
  EXPECT_EQ(end.status, 255) << Describe(end);
  EXPECT_EQ(EscapeBytes(call.File()), EscapeBytes(FileBytesBefore(2)));
}

// A caller who sends screen after screen of redraws (Ctrl-L) and then reads nothing: the form's
// wait for the caller to take its output counts against the idle limit as a wait for a key does.
TEST(DoorSocket, ACallerWhoStopsReadingEndsAtTheIdleLimitWith255AndTheAnswersGiven) {
  SocketCall call;
  ASSERT_TRUE(call.Start({"--socket", kSocketFd, "--idle", "3"}));
  ASSERT_TRUE(call.caller.WaitForRow(8, "[Y/N] ? : "));
  ASSERT_TRUE(call.caller.Send("y\rZed\r"));
  ASSERT_TRUE(call.caller.WaitForRow(12, "Full Name : ")) << call.caller.screen.Dump();
  int small = 4096;
  setsockopt(call.caller.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  const std::string redraws(20000, '\x0c');
  for (size_t sent = 0; sent < redraws.size();) {
    ssize_t n = send(call.caller.fd, redraws.data() + sent, redraws.size() - sent, MSG_DONTWAIT);
    if (n <= 0) break;  // the form has stopped reading: its output waits for the caller
    sent += size_t(n);
  }
  auto silent_from = std::chrono::steady_clock::now();
  ExitResult end = call.form->WaitForExit(std::chrono::seconds(12));
  auto waited = std::chrono::steady_clock::now() - silent_from;
  ASSERT_FALSE(end.timed_out) << "the form still waits for the caller to read";
  EXPECT_EQ(end.status, 255) << Describe(end);
  EXPECT_LT(waited, std::chrono::seconds(3 + 3)) << "ended long after the idle limit";
  EXPECT_EQ(EscapeBytes(call.File()), EscapeBytes(FileBytesBefore(2)));
}

// A megabyte at once, text and telnet requests mixed, in the middle of an answer: the line keeps
// its first 126 characters, the requests get a bounded answer, and the run goes on.
TEST(DoorSocket, AMegabyteAtOnceIsTakenAndTheRunGoesOn) {
  SocketCall call;
  ASSERT_TRUE(call.Start());
  ASSERT_TRUE(call.caller.WaitForRow(8, "[Y/N] ? : "));
  std::string flood;
  while (flood.size() < (1u << 20)) {
    flood += "abcdefgh";
    flood += kIac + "\xFD" + char(flood.size() % 200);  // DO some option
    flood += kIac + "\xF1";                             // NOP
  }
  std::vector<std::string> lines = ShortApplicantLines("Zed");
  ASSERT_TRUE(call.caller.Send(Keys({lines[0], lines[1]}) + flood + "\r"));
  lines.erase(lines.begin(), lines.begin() + 3);
  ASSERT_TRUE(call.caller.Send(Keys(lines)));
  ASSERT_TRUE(call.caller.ReturnToBoard()) << call.caller.screen.Dump();
  ASSERT_TRUE(call.caller.WaitForClose(20s));
  ExitResult end = call.form->WaitForExit();
  EXPECT_EQ(end.status, 0) << Describe(end);
  std::string expected = ShortApplicantFile("Zed");
  std::string full_name = "FullName : ";
  size_t at = expected.find(full_name) + full_name.size();
  expected.insert(at, "abcdefghabcdefghabcdefghabcdefghabcdefgh");
  EXPECT_EQ(EscapeBytes(call.File()), EscapeBytes(expected));
  EXPECT_LT(call.caller.wire.size(), 64u * 1024) << "answers to the requests are bounded";
}

// Two callers whose aliases share their first two letters, at once and interleaved line by line,
// in one --dir: each gets a file of its own, whole, exactly what a single run gives, and each
// upload notice names the file made.
TEST(DoorSocket, TwoCallersWithTheSameNameLettersAtOnceEachGetAWholeFile) {
  DoorHost host;
  TempDir files;
  RawCaller zed, zeus;
  DoorRun* forms[2] = {};
  RawCaller* callers[2] = {&zed, &zeus};
  for (int i = 0; i < 2; ++i) {
    int form_end = -1;
    ASSERT_TRUE(LoopbackPair(&callers[i]->fd, &form_end));
    forms[i] = host.StartWithSocket(form_end, {"--socket", kSocketFd, "--dir", files.path});
    close(form_end);
    ASSERT_NE(forms[i], nullptr);
  }
  for (RawCaller* caller : callers) ASSERT_TRUE(caller->WaitForRow(8, "[Y/N] ? : "));
  const std::vector<std::string> lines[2] = {ShortApplicantLines("Zed"),
                                             ShortApplicantLines("Zeus")};
  // Zed's alias first, so that Zed's file is made first.
  ASSERT_TRUE(zed.Send(Keys({lines[0][0], lines[0][1]})));
  ASSERT_TRUE(zed.WaitForRow(12, "Full Name : "));
  ASSERT_TRUE(zeus.Send(Keys({lines[1][0], lines[1][1]})));
  ASSERT_TRUE(zeus.WaitForRow(12, "Full Name : "));
  for (size_t line = 2; line < lines[0].size(); ++line) {
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(callers[i]->Send(lines[i][line] + "\r"));
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(callers[i]->ReturnToBoard()) << callers[i]->screen.Dump();
    ASSERT_TRUE(callers[i]->WaitForClose(10s));
    EXPECT_EQ(forms[i]->WaitForExit().status, 0);
  }
  EXPECT_EQ(ListDirectory(files.path), (std::vector<std::string>{"Ze-qor.APP", "Ze-qor2.APP"}));
  EXPECT_EQ(EscapeBytes(ReadFile(files.path + "/Ze-qor.APP")),
            EscapeBytes(ShortApplicantFile("Zed")));
  EXPECT_EQ(EscapeBytes(ReadFile(files.path + "/Ze-qor2.APP")),
            EscapeBytes(ShortApplicantFile("Zeus")));
  EXPECT_TRUE(ScreenShows(zed.screen, "The name of the file is : Ze-qor.APP")) << zed.screen.Dump();
  EXPECT_TRUE(ScreenShows(zeus.screen, "The name of the file is : Ze-qor2.APP"))
      << zeus.screen.Dump();
  EXPECT_TRUE(ListDirectory(host.directory()).empty()) << "nothing in the host's own directory";
}

TEST(DoorSocket, ADirectoryThatCannotBeEnteredIsNamedAndNothingStarts) {
  DoorHost host;
  int caller = -1, form_end = -1;
  ASSERT_TRUE(LoopbackPair(&caller, &form_end));
  DoorRun* form =
      host.StartWithSocket(form_end, {"--socket", kSocketFd, "--dir", "/nonexistent/qor"});
  close(form_end);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->WaitForExit().status, 2);
  EXPECT_EQ(form->Stderr(), "qorapp: --dir /nonexistent/qor: No such file or directory\n");
  char byte;
  EXPECT_EQ(recv(caller, &byte, 1, 0), 0) << "nothing was sent to the caller";
  close(caller);
}

// The screen's size: --size, else the caller's NAWS, else 80x25, at most 255 columns. The form's
// model wraps the opening question where its screen ends, which the caller's wider screen shows.
TEST(DoorSocket, TheScreenSizeComesFromSizeOrTheCallersWindowSize) {
  auto naws = [](int columns, int rows) {
    std::string size;
    for (int byte : {columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF}) {
      size += char(byte);
      if (byte == 0xFF) size += char(byte);
    }
    return kIac + "\xFB\x1F" + kIac + "\xFA\x1F" + size + kIac + "\xF0";
  };
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string reply;  // what the caller sends at once
    std::string row8, row9;
  };
  const std::vector<Case> cases = {
      {"none: 80x25", {}, "", "  ■ Apply To QOR [Y/N] ? :", ""},
      {"--size 20x10", {"--size", "20x10"}, "", "  ■ Apply To QOR [Y/", "N] ? :"},
      {"NAWS 24x12", {}, naws(24, 12), "  ■ Apply To QOR [Y/N] ?", " :"},
      {"--size wins over NAWS",
       {"--size", "20x10"},
       naws(24, 12),
       "  ■ Apply To QOR [Y/",
       "N] ? :"},
      {"NAWS refused", {}, kIac + "\xFC\x1F", "  ■ Apply To QOR [Y/N] ? :", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocketCall call;
    std::vector<std::string> arguments = {"--socket", kSocketFd};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ASSERT_TRUE(call.Start(arguments));
    if (!c.reply.empty()) {
      ASSERT_TRUE(call.caller.Send(c.reply));
    }
    // The question's colon ends the first screen, wherever the question wraps.
    ASSERT_TRUE(call.caller.WaitFor([&] {
      return call.caller.screen.RowContains(8, ":") || call.caller.screen.RowContains(9, ":");
    })) << call.caller.screen.Dump();
    EXPECT_EQ(call.caller.screen.RowTrimmed(8), c.row8);
    EXPECT_EQ(call.caller.screen.RowTrimmed(9), c.row9);
  }
}

// Through the socket as on a terminal: once the first key is in, a key is the wait (with the
// door's idle limit as its timeout), one read and its echo's one send.
TEST(DoorSocket, EveryKeyAfterTheFirstIsAWaitAReadAndASend) {
  if (!StraceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  SocketCall call;
  ASSERT_TRUE(call.Start());
  ASSERT_TRUE(call.caller.WaitForRow(8, "[Y/N] ? : ")) << call.caller.screen.Dump();
  ASSERT_TRUE(call.caller.Send("a"));
  ASSERT_TRUE(call.caller.WaitForRow(8, "[Y/N] ? : a")) << call.caller.screen.Dump();
  TempDir dir;
  CallTrace trace(dir.path + "/trace");
  if (!trace.Attach(call.form->pid())) GTEST_SKIP() << "strace cannot attach here";
  std::string typed = "a";
  auto type_key = [&](char key) {
    typed += key;
    return call.caller.Send(std::string(1, key)) && call.caller.WaitForRow(8, "[Y/N] ? : " + typed);
  };
  ASSERT_TRUE(trace.TypeUntilFollowed("klmnopqrst", type_key)) << call.caller.screen.Dump();
  for (char key : std::string("bcdefghij")) ASSERT_TRUE(type_key(key)) << call.caller.screen.Dump();
  EXPECT_EQ(KeysNotWaitReadAndEcho(trace.Stop(), "sendto("), "");
}

}  // namespace
