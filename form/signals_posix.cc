// The form's signals on POSIX: one set of handlers from the start to the end of the run, and one
// wait (ppoll) that is the only place where the run's own signals are let in.
#include "form/signals_posix.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "form/clock_posix.h"

namespace qor {

namespace {

// Shared with the handlers, hence plain and volatile.
void (*GiveBackTerminal)() = nullptr;
volatile sig_atomic_t EndRequestedFlag = 0;
volatile sig_atomic_t ContinuedFlag = 0;
volatile sig_atomic_t ResizedFlag = 0;

// The signal mask of the wait: the one the form started with, without the run's own signals.
sigset_t WaitMask;

void GiveBack() {
  int saved_errno = errno;
  if (GiveBackTerminal != nullptr) GiveBackTerminal();
  errno = saved_errno;
}

void OnEndSignal(int) {
  EndRequestedFlag = 1;
}

void OnContinue(int) {
  ContinuedFlag = 1;
}

void OnResize(int) {
  ResizedFlag = 1;
}

// A stop from outside: give the terminal back in its own state while stopped. The continue that
// follows is a signal of its own.
void OnStop(int) {
  int saved_errno = errno;
  GiveBack();
  kill(getpid(), SIGSTOP);
  errno = saved_errno;
}

// The run's own signals, held back outside the wait, and the handler of each.
struct RunSignal {
  int number;
  void (*handler)(int);
};
const RunSignal kRunSignals[] = {
    {SIGINT, OnEndSignal}, {SIGTERM, OnEndSignal}, {SIGHUP, OnEndSignal}, {SIGQUIT, OnEndSignal},
    {SIGCONT, OnContinue}, {SIGTSTP, OnStop},      {SIGWINCH, OnResize},
};

void OnFatalSignal(int signal_number) {
  GiveBack();
  // The handler was installed with SA_RESETHAND: the signal, held back while its handler runs,
  // is taken again on the return, by its default action.
  raise(signal_number);
}

// The action of a handler; no SA_RESTART: a wait returns, so the flag is seen at once.
struct sigaction Action(void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = handler;
  action.sa_flags = flags;
  return action;
}

// The signals that a fault of the program raises (or abort), and those whose default action ends
// the process that only come from outside (with the real-time signals from SIGRTMIN on: those
// below it the C library keeps for itself).
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kOutsideSignals[] = {
    SIGXCPU,   SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// An outside signal that was ignored when the form started stays ignored.
void InstallOutside(int signal_number, const struct sigaction& fatal) {
  struct sigaction before;
  std::memset(&before, 0, sizeof before);
  sigaction(signal_number, &fatal, &before);
  if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) {
    sigaction(signal_number, &before, nullptr);
  }
}

}  // namespace

void InstallSignalHandlers(void (*give_back_terminal)()) {
  GiveBackTerminal = give_back_terminal;
  sigset_t held;
  sigemptyset(&held);
  for (const RunSignal& run : kRunSignals) sigaddset(&held, run.number);
  // A file-size limit becomes a short write (a full disk, 101), and a closed standard output
  // makes the report's write fail quietly instead of killing the run: the two signals stay held
  // back for good, in the wait too, and the writes fail with EFBIG and EPIPE.
  sigaddset(&held, SIGXFSZ);
  sigaddset(&held, SIGPIPE);
  sigprocmask(SIG_BLOCK, &held, &WaitMask);
  for (const RunSignal& run : kRunSignals) sigdelset(&WaitMask, run.number);
  sigaddset(&WaitMask, SIGXFSZ);
  sigaddset(&WaitMask, SIGPIPE);
  // Each handler is in place before its signal can come in.
  for (const RunSignal& run : kRunSignals) {
    struct sigaction action = Action(run.handler, 0);
    sigaction(run.number, &action, nullptr);
  }
  const struct sigaction fatal = Action(OnFatalSignal, SA_RESETHAND);
  for (int s : kFaultSignals) sigaction(s, &fatal, nullptr);
  for (int s : kOutsideSignals) InstallOutside(s, fatal);
  for (int s = SIGRTMIN; s < NSIG; ++s) InstallOutside(s, fatal);  // to the last signal
}

int WaitFor(int fd, short events, int64_t deadline) {
  // The run's signals are held back here: one that comes after this look is let in by ppoll.
  if (EndRequestedFlag || (events == POLLIN && (ContinuedFlag || ResizedFlag))) {
    errno = EINTR;
    return -1;
  }
  struct timespec limit = {0, 0};
  if (deadline != kNoDeadline) {
    int64_t left = deadline - MonotonicNanoseconds();
    if (left > 0) limit = {time_t(left / 1'000'000'000), long(left % 1'000'000'000)};
  }
  struct pollfd wait_for = {fd, events, 0};  // poll passes over a descriptor of -1
  return ppoll(&wait_for, 1, deadline == kNoDeadline ? nullptr : &limit, &WaitMask);
}

bool EndRequested() {
  return EndRequestedFlag;
}

bool EndSignalCame() {
  if (EndRequestedFlag) return true;
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (const RunSignal& run : kRunSignals) {
    if (run.handler == OnEndSignal && sigismember(&pending, run.number) == 1) return true;
  }
  return false;
}

bool TakeContinued() {
  if (!ContinuedFlag) return false;
  ContinuedFlag = 0;
  ResizedFlag = 0;
  return true;
}

bool TakeResized() {
  if (!ResizedFlag) return false;
  ResizedFlag = 0;
  return true;
}

bool ContinuedOrResized() {
  return ContinuedFlag || ResizedFlag;
}

}  // namespace qor
