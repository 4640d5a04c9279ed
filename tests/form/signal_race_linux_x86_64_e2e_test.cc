// Linux on x86-64 only: the worst moment for an end signal, made with ptrace on a real
// pseudo-terminal. The form is stopped at the entry of the system call that waits, after its last
// look at the signals' flags; the call is rolled back to be made again, the signal is sent there,
// and the run must still end at once with 255 and the terminal given back.
#include <gtest/gtest.h>

#if defined(__linux__) && defined(__x86_64__)

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/pty_session.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kAtOnce(1000);

// Makes a signal land in the worst moment there is: after the program has looked whether a
// signal came, and before the system call that waits. The program is traced while it waits, its
// waiting call is rolled back to the instruction that makes it, and the signal is sent there;
// then the program goes on untraced. False when tracing is not possible here.
bool SignalRightBeforeTheWait(pid_t pid, int signal_number, std::string* trace) {
  // A stop is taken; an end is left for the session to reap.
  auto wait_stop = [&](int* status) {
    for (int tries = 0; tries < 2000; ++tries) {
      siginfo_t info{};
      if (waitid(P_PID, id_t(pid), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT | __WALL) != 0) {
        return false;
      }
      if (info.si_pid == pid) {
        bool ended =
            info.si_code == CLD_EXITED || info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
        return !ended && waitpid(pid, status, __WALL | WNOHANG) == pid && WIFSTOPPED(*status);
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
  };
  int status = 0;
  if (ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD)) != 0) {
    *trace = "PTRACE_SEIZE failed";
    return false;
  }
  // Interrupted, the waiting call is made again on resuming: its entry is where we stop.
  ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr);
  if (!wait_stop(&status)) return *trace = "no interrupt stop", false;
  ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
  if (!wait_stop(&status) || WSTOPSIG(status) != (SIGTRAP | 0x80)) {
    return *trace = "no system call entry", false;
  }
  user_regs_struct regs;
  ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
  long call = long(regs.orig_rax);
  *trace = "waiting in system call " + std::to_string(call);
  // Skip the call, then put the program back on its syscall instruction (2 bytes).
  regs.orig_rax = ~0ULL;
  ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
  ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
  if (!wait_stop(&status)) return *trace += ", no exit stop", false;
  ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
  regs.rax = (unsigned long long)call;
  regs.rip -= 2;
  ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
  kill(pid, signal_number);
  // The signal stops the traced program when it is taken: inside the wait that lets it in. It is
  // handed on as the tracing ends.
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  if (!wait_stop(&status) || WSTOPSIG(status) != signal_number) {
    *trace += ", signal not taken";
    ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    return true;
  }
  ptrace(PTRACE_DETACH, pid, nullptr, reinterpret_cast<void*>(long(signal_number)));
  return true;
}

// The two waits of a dialogue: for a key at a question, and for a terminal that takes no
// output (stopped by XOFF) while an echo waits to be written; each before the first key and
// after it.
TEST(EndSignalAtAnyMoment, RightBeforeTheWaitEndsTheRunAtOnce) {
  for (bool key_taken : {false, true})
    for (bool stalled_output : {false, true}) {
      SCOPED_TRACE(
          std::string(stalled_output ? "an echo waiting for the terminal" : "waiting for a key") +
          (key_taken ? ", a key taken before" : ", before the first key"));
      PtySession session;
      ASSERT_TRUE(session.Start({})) << session.error();
      ASSERT_TRUE(session.WaitForText(8, "[Y/N] ? : ")) << session.Describe();
      if (key_taken) {
        ASSERT_TRUE(session.Type("a"));
        ASSERT_TRUE(session.WaitForText(8, "[Y/N] ? : a")) << session.Describe();
        session.ReadFor(milliseconds(100));  // the form waits for the next key by now
      }
      int slave = -1;
      if (stalled_output) {
        std::string slave_path = "/proc/" + std::to_string(session.pid()) + "/fd/0";
        slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave, 0) << slave_path;
        ASSERT_EQ(tcflow(slave, TCOOFF), 0);
        ASSERT_TRUE(session.Type("y"));
        session.ReadFor(milliseconds(200));  // the echo is taken and waits to be written
      }
      std::string trace;
      if (!SignalRightBeforeTheWait(session.pid(), SIGTERM, &trace)) {
        if (slave >= 0) close(slave);
        GTEST_SKIP() << "cannot trace the form here: " << trace;
      }
      // A terminal that takes no output is given up on after a second of the closing sequence.
      ExitResult end = session.WaitForExit(stalled_output ? kAtOnce * 3 : kAtOnce);
      if (slave >= 0) {
        tcflow(slave, TCOON);
        close(slave);
      }
      EXPECT_FALSE(end.timed_out) << "the signal was lost (" << trace << ")";
      EXPECT_EQ(end.status, 255) << Describe(end) << " (" << trace << ")";
      EXPECT_EQ(session.output().find("Runtime error"), std::string::npos);
      EXPECT_TRUE(SameSettings(session.settings_before(), session.settings_after()))
          << DescribeSettings(session.settings_after());
    }
}

}  // namespace

#endif  // __linux__ && __x86_64__
