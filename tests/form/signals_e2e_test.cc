// qorapp and the signals sent to it from outside, on a real pseudo-terminal: an end signal that
// lands at any moment, even right before the program starts to wait, ends the run at once with
// 255; every other signal that would end the process gives the terminal back first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/applicant_dialogue.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kAtOnce(1000);

void ExpectSettingsRestored(const PtySession& session) {
  EXPECT_TRUE(SameSettings(session.settings_before(), session.settings_after()))
      << "before: " << DescribeSettings(session.settings_before())
      << "\nafter:  " << DescribeSettings(session.settings_after());
}

// ------------------------------------------------------------ a signal at any moment

// SIGTERM at random moments of a whole applicant's dialogue typed in one go: while the form
// reads, echoes, writes the file or waits. Every run must end within a second of the signal.
TEST(EndSignalAtAnyMoment, EveryRunEndsAtOnceWith255) {
  const std::string keys = Keys(YesApplicantLines());
  std::mt19937 random(20261221);
  std::uniform_int_distribution<int> delay_us(0, 40000);
  constexpr int kRuns = 60;
  for (int run = 0; run < kRuns; ++run) {
    int delay = delay_us(random);
    SCOPED_TRACE("run " + std::to_string(run) + ", SIGTERM " + std::to_string(delay) +
                 " us after the keys");
    PtySession session;
    ASSERT_TRUE(session.Start({})) << session.error();
    ASSERT_TRUE(session.WaitForText(8, "[Y/N] ? : ")) << session.Describe();
    ASSERT_TRUE(session.Type(keys));
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    session.SendSignal(SIGTERM);
    ExitResult end = session.WaitForExit(kAtOnce);
    ASSERT_FALSE(end.timed_out) << "the signal was lost: " << Describe(end) << "\n"
                                << session.Describe();
    // A run may have finished before the signal came; otherwise it ends with 255, no report.
    EXPECT_TRUE(end.status == 255 || end.status == 0) << Describe(end);
    EXPECT_EQ(session.output().find("Runtime error"), std::string::npos) << session.Describe();
    ExpectSettingsRestored(session);
  }
}

// A door on standard input and output whose output nobody reads (a full pipe): the form waits
// for the pipe, and SIGTERM must still end the run at once.
TEST(EndSignalAtAnyMoment, EndsARunWhoseStandardOutputTakesNothing) {
  int input[2], output[2];
  ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  // Full before the form writes its first byte.
  fcntl(output[1], F_SETFL, O_NONBLOCK);
  const std::string filler(4096, 'f');
  while (write(output[1], filler.data(), filler.size()) > 0) {
  }
  fcntl(output[1], F_SETFL, 0);
  TempDir dir;
  std::string program = QORAPP_PATH;
  std::vector<char*> argv = {program.data(), const_cast<char*>("--stdio"), nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    if (chdir(dir.path.c_str()) != 0) _exit(127);
    signal(SIGPIPE, SIG_DFL);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  close(input[0]);
  close(output[1]);
  std::this_thread::sleep_for(milliseconds(300));  // the form waits for the pipe by now
  kill(pid, SIGTERM);
  int status = 0;
  bool ended = false;
  for (int tries = 0; tries < 300 && !ended; ++tries) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(milliseconds(10));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(input[1]);
  close(output[0]);
  ASSERT_TRUE(ended) << "the signal was lost";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << "status " << status;
}

// ------------------------------------------------------------ every signal that ends a process

struct EndingSignal {
  const char* name;
  int number;
  // Keys typed first: the signal comes once the form has handlers for every signal; without,
  // it comes while the form still watches for it in its wait.
  bool keys_first = true;
};

void PrintTo(const EndingSignal& signal, std::ostream* out) {
  *out << signal.name;
}

class OtherEndingSignals : public testing::TestWithParam<EndingSignal> {};

// The program ends by the signal itself, as without handling, and the shell gets its terminal
// back: settings, colours and autowrap.
TEST_P(OtherEndingSignals, GiveTheTerminalBackAndEndByTheSignal) {
  const EndingSignal& signal = GetParam();
  PtySession session;
  ASSERT_TRUE(session.Start({})) << session.error();
  ASSERT_TRUE(session.WaitForText(8, "[Y/N] ? : ")) << session.Describe();
  if (signal.keys_first) {
    ASSERT_TRUE(session.Type("ab"));
    ASSERT_TRUE(session.WaitForText(8, ": ab")) << session.Describe();
    session.ReadFor(milliseconds(100));
  }
  session.SendSignal(signal.number);
  ExitResult end = session.WaitForExit(milliseconds(5000));
  EXPECT_FALSE(end.timed_out) << Describe(end);
  EXPECT_EQ(end.signal_number, signal.number) << Describe(end);
  ExpectSettingsRestored(session);
  const std::string& out = session.output();
  EXPECT_GT(out.rfind("\x1b[?7h"), out.rfind("\x1b[?7l")) << "autowrap left off";
  EXPECT_NE(out.rfind("\x1b[0m"), std::string::npos) << "colours left set";
}

INSTANTIATE_TEST_SUITE_P(
    Form, OtherEndingSignals,
    testing::Values(EndingSignal{"Sigtrap", SIGTRAP}, EndingSignal{"Sigsys", SIGSYS},
                    EndingSignal{"Sigxcpu", SIGXCPU}, EndingSignal{"Sigusr1", SIGUSR1},
                    EndingSignal{"Sigusr2", SIGUSR2}, EndingSignal{"Sigalrm", SIGALRM},
                    EndingSignal{"Sigvtalrm", SIGVTALRM}, EndingSignal{"Sigprof", SIGPROF},
                    EndingSignal{"Sigpwr", SIGPWR}, EndingSignal{"Sigstkflt", SIGSTKFLT},
                    EndingSignal{"Sigio", SIGIO}, EndingSignal{"Sigrtmin", SIGRTMIN},
                    EndingSignal{"Sigrtmax", SIGRTMAX},
                    EndingSignal{"Sigusr1BeforeAnyKey", SIGUSR1, false},
                    EndingSignal{"SigrtminBeforeAnyKey", SIGRTMIN, false},
                    EndingSignal{"SigrtmaxBeforeAnyKey", SIGRTMAX, false},
                    EndingSignal{"SigsegvBeforeAnyKey", SIGSEGV, false}),
    [](const testing::TestParamInfo<EndingSignal>& info) { return std::string(info.param.name); });

// Whether any of the process's descriptors is a signalfd.
bool HasSignalDescriptor(pid_t pid) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
  for (int fd = 0; fd < 16; ++fd) {
    char target[64] = {};
    ssize_t length = readlink((fds + std::to_string(fd)).c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target).find("signalfd") != std::string::npos) return true;
  }
  return false;
}

// With no descriptor to spare (four open files at most: the standard three and the terminal),
// signals need none: an end signal still ends the run with 255, an outside signal by itself, and
// either gives the terminal back.
TEST(SignalsWithoutADescriptor, EndTheRunAndGiveTheTerminalBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime in the form needs descriptors of its own";
#endif
  struct Case {
    int number;
    bool key_first;
  };
  for (Case c : {Case{SIGTERM, false}, Case{SIGTERM, true}, Case{SIGUSR1, false}}) {
    SCOPED_TRACE("signal " + std::to_string(c.number) + (c.key_first ? ", a key first" : ""));
    PtySession session;
    PtyOptions options;
    options.program = "/bin/sh";
    // Descriptors the test inherited are closed first, so that the terminal is the fourth.
    options.arguments = {"-c",
                         "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n 4; exec " QORAPP_PATH};
    ASSERT_TRUE(session.Start(options)) << session.error();
    ASSERT_TRUE(session.WaitForText(8, "[Y/N] ? : ")) << session.Describe();
    EXPECT_FALSE(HasSignalDescriptor(session.pid()));
    if (c.key_first) {
      ASSERT_TRUE(session.Type("a"));
      ASSERT_TRUE(session.WaitForText(8, "[Y/N] ? : a")) << session.Describe();
      session.ReadFor(milliseconds(100));
    }
    session.SendSignal(c.number);
    ExitResult end = session.WaitForExit(kAtOnce);
    EXPECT_FALSE(end.timed_out) << "the signal was lost";
    if (c.number == SIGTERM) {
      EXPECT_EQ(end.status, 255) << Describe(end);
    } else {
      EXPECT_EQ(end.signal_number, c.number) << Describe(end);
    }
    ExpectSettingsRestored(session);
    EXPECT_GT(session.output().rfind("\x1b[?7h"), session.output().rfind("\x1b[?7l"));
  }
}

// A signal from outside that was ignored when the form started stays ignored, before the first
// key and after it: the run goes on and takes its keys.
TEST(IgnoredSignals, StayIgnoredThroughTheRun) {
  for (int number : {SIGUSR1, SIGRTMIN + 1}) {
    SCOPED_TRACE("signal " + std::to_string(number));
    PtySession session;
    PtyOptions options;
    options.program = "/bin/sh";
    options.arguments = {"-c", "trap '' " + std::to_string(number) + "; exec " QORAPP_PATH};
    ASSERT_TRUE(session.Start(options)) << session.error();
    ASSERT_TRUE(session.WaitForText(8, "[Y/N] ? : ")) << session.Describe();
    session.SendSignal(number);
    ASSERT_TRUE(session.Type("a"));
    ASSERT_TRUE(session.WaitForText(8, "[Y/N] ? : a")) << session.Describe();
    session.ReadFor(milliseconds(100));
    session.SendSignal(number);
    ASSERT_TRUE(session.Type("b"));
    ASSERT_TRUE(session.WaitForText(8, "[Y/N] ? : ab")) << session.Describe();
    ASSERT_TRUE(session.Type("\x1c"));
    ExitResult end = session.WaitForExit();
    EXPECT_EQ(end.status, 255) << Describe(end);
    ExpectSettingsRestored(session);
  }
}

// ------------------------------------------------------------ signals that do not end the run

// A resize after every key, sent before the key is echoed: each one wakes the wait and redraws,
// and no key is lost or taken twice.
TEST(ResizeSignals, EveryKeyTypedAmongThemIsTaken) {
  const std::string answer = "abcdefghijklmnopqrstuvwxyzABCD";
  for (int run = 0; run < 8; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    PtySession session;
    ASSERT_TRUE(session.Start({})) << session.error();
    ASSERT_TRUE(session.WaitForText(8, "[Y/N] ? : ")) << session.Describe();
    for (char key : answer) {
      ASSERT_TRUE(session.Type(std::string(1, key)));
      session.SendSignal(SIGWINCH);
      if (run % 2 == 1) std::this_thread::sleep_for(std::chrono::microseconds(200 * run));
    }
    EXPECT_TRUE(session.WaitForText(8, "[Y/N] ? : " + answer)) << session.Describe();
    ASSERT_TRUE(session.Type("\x1c"));
    EXPECT_EQ(session.WaitForExit().status, 255);
    ExpectSettingsRestored(session);
  }
}

}  // namespace
