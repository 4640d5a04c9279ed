// The form's signals on POSIX. The signals that end or stop the run are held back everywhere but
// in the one place that waits (ppoll), so none can land between a look at the flags and a wait
// and be missed. Every other signal whose default action ends the process gives the terminal back
// first: a fault's signal through a handler, a signal from outside through the wait, which
// watches for it on a descriptor (signalfd) while it stays held back.
#include "form/signals_posix.h"

#include <signal.h>
#ifdef __linux__
#include <sys/signalfd.h>
#endif
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "form/key_path.h"

namespace {

// Shared with the handlers, hence plain and volatile.
void (*GiveBackTerminal)() = nullptr;
volatile sig_atomic_t EndRequestedFlag = 0;
volatile sig_atomic_t ContinuedFlag = 0;
volatile sig_atomic_t ResizedFlag = 0;

// The signals that end or stop the run, held back outside the wait; and the mask of the wait,
// which lets them in.
sigset_t HeldSignals;
sigset_t WaitMask;

void GiveBack() {
  int saved_errno = errno;
  if (GiveBackTerminal != nullptr) GiveBackTerminal();
  errno = saved_errno;
}

// The deadline of a wait for input is kept on a timer that signals when it expires (the last
// real-time signal, held back and let in with the others), not given to every ppoll: a wait for
// a key that lasts until the idle limit then arms no timer of its own per key. The timer is moved
// only to an earlier deadline; when it fires before the wait's own deadline (keys having moved
// that later), it is armed again for the rest.
timer_t DeadlineTimer;
bool DeadlineTimerTried = false;  // created at the first wait with a deadline, not before
bool DeadlineTimerMade = false;
int64_t ArmedDeadline = 0;  // the timer's expiry on the monotonic clock, 0 when disarmed
volatile sig_atomic_t DeadlineFired = 0;

int DeadlineSignal() {
  return SIGRTMAX;
}

// The deadline timer's signal; the same signal sent from outside ends the run as every other
// real-time signal does (taken by its default action at the next wait, where it is let in).
void OnDeadline(int signal_number, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_TIMER) {
    DeadlineFired = 1;
    return;
  }
  GiveBack();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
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

// A stop from outside: give the terminal back in its own state while stopped.
void OnStop(int) {
  int saved_errno = errno;
  GiveBack();
  kill(getpid(), SIGSTOP);
  errno = saved_errno;
}

void OnFatalSignal(int signal_number) {
  GiveBack();
  // The handler was installed with SA_RESETHAND: raising again takes the default action.
  raise(signal_number);
}

void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = handler;
  action.sa_flags = flags;  // no SA_RESTART: a blocked read returns, so the flag is seen at once
  sigaction(signal_number, &action, nullptr);
}

// The other signals whose default action ends the process, in two kinds. Those that a fault of
// the program raises (or abort) must be caught where they land: a handler gives the terminal back
// and raises the signal again.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Those that only come from outside (the real-time signals among them) are held back for good
// where the system reads signals through a descriptor: the wait watches it and, when one has
// come, gives the terminal back and lets it in, to end the process by its default action. Some
// forty handlers are then never installed.
void AddOutsideSignals(sigset_t* set) {
  for (int s : {SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO}) sigaddset(set, s);
#ifdef SIGPWR
  sigaddset(set, SIGPWR);
#endif
#ifdef SIGSTKFLT
  sigaddset(set, SIGSTKFLT);
#endif
  // Those real-time signals that the C library keeps for itself lie below SIGRTMIN and are left
  // alone; SIGRTMAX is the deadline's.
  for (int s = SIGRTMIN; s < DeadlineSignal(); ++s) sigaddset(set, s);
}

sigset_t OutsideSignals;
int OutsideSignalFd = -1;

// *to = a and b.
void JoinSignals(sigset_t* to, const sigset_t& a, const sigset_t& b) {
#ifdef __linux__
  sigorset(to, &a, &b);
#else
  *to = a;
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&b, s) == 1) sigaddset(to, s);
  }
#endif
}  // -1: the outside signals have handlers of their own

int WatchOutsideSignals() {
#ifdef __linux__
  return signalfd(-1, &OutsideSignals, SFD_CLOEXEC | SFD_NONBLOCK);
#else
  return -1;
#endif
}

// One of the outside signals came: the terminal is given back and the signal let in, which ends
// the process.
[[gnu::cold]] void EndByOutsideSignal() {
  GiveBack();
  sigprocmask(SIG_UNBLOCK, &OutsideSignals, nullptr);
  // Still here: the signal was taken back before it was let in. Its note is read away and the
  // run goes on, the signals held back again.
#ifdef __linux__
  struct signalfd_siginfo info;
  while (read(OutsideSignalFd, &info, sizeof info) > 0) {
  }
#endif
  sigprocmask(SIG_BLOCK, &OutsideSignals, nullptr);
}

// ppoll on the descriptor (none when fd is -1) and on the outside signals' descriptor, with the
// held signals let in; ppoll's result for the descriptor.
QOR_KEY_PATH int WaitWithSignalsIn(int fd, short events, const struct timespec* limit) {
  struct pollfd wait_for[2] = {{fd, events, 0}, {OutsideSignalFd, POLLIN, 0}};
  int ready = ppoll(wait_for, 2, limit, &WaitMask);
  if (ready > 0 && wait_for[1].revents != 0) {
    EndByOutsideSignal();
    if (--ready == 0) {
      errno = EINTR;
      return -1;
    }
  }
  return ready;
}

}  // namespace

void InstallSignalHandlers(void (*give_back_terminal)()) {
  GiveBackTerminal = give_back_terminal;
  sigemptyset(&HeldSignals);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCONT, SIGTSTP, SIGWINCH}) {
    sigaddset(&HeldSignals, s);
  }
  sigaddset(&HeldSignals, DeadlineSignal());
  sigemptyset(&OutsideSignals);
  AddOutsideSignals(&OutsideSignals);
  sigset_t blocked;
  JoinSignals(&blocked, HeldSignals, OutsideSignals);
  // A file-size limit becomes a short write (a full disk, 101), and a closed standard output
  // makes the report's write fail quietly instead of killing the run: the two signals stay held
  // back for good, in the wait too, and the writes fail with EFBIG and EPIPE.
  sigaddset(&blocked, SIGXFSZ);
  sigaddset(&blocked, SIGPIPE);
  sigprocmask(SIG_BLOCK, &blocked, &WaitMask);
  sigaddset(&WaitMask, SIGXFSZ);
  sigaddset(&WaitMask, SIGPIPE);
  OutsideSignalFd = WatchOutsideSignals();
  if (OutsideSignalFd >= 0) {
    JoinSignals(&WaitMask, WaitMask, OutsideSignals);  // they stay held back in the wait too
  } else {
    sigprocmask(SIG_UNBLOCK, &OutsideSignals, nullptr);
    for (int s = 1; s < NSIG; ++s) {
      if (sigismember(&OutsideSignals, s) == 1) Install(s, OnFatalSignal, SA_RESETHAND);
    }
  }
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCONT, SIGTSTP, SIGWINCH}) {
    sigdelset(&WaitMask, s);
  }
  sigdelset(&WaitMask, DeadlineSignal());
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) Install(s, OnEndSignal, 0);
  Install(SIGCONT, OnContinue, 0);
  Install(SIGTSTP, OnStop, 0);
  Install(SIGWINCH, OnResize, 0);
  for (int s : kFaultSignals) Install(s, OnFatalSignal, SA_RESETHAND);
  struct sigaction deadline = {};
  sigemptyset(&deadline.sa_mask);
  deadline.sa_sigaction = OnDeadline;
  deadline.sa_flags = SA_SIGINFO;
  sigaction(DeadlineSignal(), &deadline, nullptr);
}

// With the key path: every wait with a deadline asks, though only the first makes the timer.
QOR_KEY_PATH bool CreateDeadlineTimer() {
  if (!DeadlineTimerTried) {
    DeadlineTimerTried = true;
    struct sigevent event = {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = DeadlineSignal();
    DeadlineTimerMade = timer_create(CLOCK_MONOTONIC, &event, &DeadlineTimer) == 0;
  }
  return DeadlineTimerMade;
}

QOR_KEY_PATH int64_t MonotonicNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

QOR_KEY_PATH int WaitFor(int fd, short events, int timeout_ms) {
  struct timespec limit = {timeout_ms / 1000, (timeout_ms % 1000) * 1'000'000L};
  return WaitWithSignalsIn(fd, events, timeout_ms < 0 ? nullptr : &limit);
}

QOR_KEY_PATH int WaitForInput(int fd, int64_t deadline) {
  if (DeadlineFired) {
    DeadlineFired = 0;
    ArmedDeadline = 0;
  }
  if (ArmedDeadline == 0 || ArmedDeadline > deadline) {
    struct itimerspec at = {};
    at.it_value = {time_t(deadline / 1'000'000'000), long(deadline % 1'000'000'000)};
    ArmedDeadline = timer_settime(DeadlineTimer, TIMER_ABSTIME, &at, nullptr) == 0 ? deadline : 0;
  }
  if (ArmedDeadline == 0) {
    // The timer could not be set: the wait carries its own timeout.
    int64_t left = deadline - MonotonicNanoseconds();
    return left <= 0 ? 0 : WaitFor(fd, POLLIN, int((left + 999'999) / 1'000'000));
  }
  int ready = WaitWithSignalsIn(fd, POLLIN, nullptr);
  if (ready < 0 && errno == EINTR && DeadlineFired) {
    DeadlineFired = 0;
    ArmedDeadline = 0;
    if (MonotonicNanoseconds() >= deadline) return 0;
    errno = EINTR;
  }
  return ready;
}

int PauseWithSignalsIn(int fd, int64_t nanoseconds) {
  struct timespec pause = {time_t(nanoseconds / 1'000'000'000), long(nanoseconds % 1'000'000'000)};
  return WaitWithSignalsIn(fd, POLLIN, &pause);
}

QOR_KEY_PATH bool EndRequested() {
  return EndRequestedFlag;
}

bool EndSignalCame() {
  if (EndRequestedFlag) return true;
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (sigismember(&pending, s) == 1) return true;
  }
  return false;
}

QOR_KEY_PATH bool TakeContinued() {
  if (!ContinuedFlag) return false;
  ContinuedFlag = 0;
  ResizedFlag = 0;
  return true;
}

QOR_KEY_PATH bool TakeResized() {
  if (!ResizedFlag) return false;
  ResizedFlag = 0;
  return true;
}

bool ContinuedOrResized() {
  return ContinuedFlag || ResizedFlag;
}
