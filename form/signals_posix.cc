// The form's signals on POSIX, in two stages. Until the first key is in, the signals that end or
// stop the run, and those from outside that would end the process, are held back and watched for
// on a descriptor (signalfd) in the one place that waits (ppoll), so none can land between a look
// at the flags and a wait and be missed, and the start installs no handler for them. From then on
// every such signal has a handler and is let in everywhere, and a handler that comes in the
// moment before a wait points the input's own descriptor at /dev/null, so that the wait returns
// at once: the read of a key can then be the wait itself. A signal of a fault gives the terminal
// back through its handler in both stages. Where the system has no such descriptor, the first
// stage lets the signals that end or stop the run in to their handlers in the wait, and the
// outside ones have handlers from the start.
#include "form/signals_posix.h"

#include <fcntl.h>
#include <signal.h>
#ifdef __linux__
#include <sys/signalfd.h>
#endif
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace qor {

namespace {

// Shared with the handlers, hence plain and volatile.
void (*GiveBackTerminal)() = nullptr;
volatile sig_atomic_t EndRequestedFlag = 0;
volatile sig_atomic_t ContinuedFlag = 0;
volatile sig_atomic_t ResizedFlag = 0;
volatile sig_atomic_t DeadlineFired = 0;

// The signals that end or stop the run, held back in the first stage; and the mask of that
// stage's wait, which lets them in only where no descriptor watches them.
sigset_t HeldSignals;
sigset_t WaitMask;

// The second stage (LetHandlersWakeTheWait). WakeFd is the input's own descriptor, which a
// handler points at NullFd while InWait is set, and the wait points back at WakeSource. Not
// given -1 here, so that they stay beside the rest of a key's state in zeroed data.
bool HandlersEverywhere = false;
int WakeFd;
int WakeSource;
int NullFd;
volatile sig_atomic_t InWait = 0;  // from the last look at the flags to the end of the wait
volatile sig_atomic_t Woken = 0;   // WakeFd points at NullFd

void GiveBack() {
  int saved_errno = errno;
  if (GiveBackTerminal != nullptr) GiveBackTerminal();
  errno = saved_errno;
}

// From a handler: a wait past its last look at the flags must not block. Its descriptor is
// pointed at /dev/null, ready at once. A read or poll that was under way has been interrupted by
// this signal anyway, and one that has finished keeps what it read.
void WakeTheWait() {
  if (!HandlersEverywhere || !InWait || Woken) return;
  int saved_errno = errno;
  Woken = 1;
  dup2(NullFd, WakeFd);
  errno = saved_errno;
}

[[gnu::cold]] void PointWakeFdBack() {
  int saved_errno = errno;
  dup2(WakeSource, WakeFd);
  Woken = 0;
  errno = saved_errno;
}

// The wait's side of it, around the one system call that waits. OpenWaitWindow is false when a
// signal has come already, and the wait must not start; CloseWaitWindow is true when a handler
// woke the wait, whose result then tells of /dev/null and counts as interrupted.
bool CloseWaitWindow() {
  InWait = 0;
  if (!Woken) [[likely]]
    return false;
  PointWakeFdBack();
  return true;
}

// -1 with EINTR: a wait that a signal cut short or kept from starting.
[[gnu::cold]] [[gnu::noinline]] int Interrupted() {
  errno = EINTR;
  return -1;
}

bool OpenWaitWindow(bool watch_deadline) {
  InWait = 1;
  if (EndRequestedFlag || ContinuedFlag || ResizedFlag || (watch_deadline && DeadlineFired)) {
    CloseWaitWindow();  // the handler of that signal may have pointed the descriptor away
    return false;
  }
  return true;
}

// The deadline of a wait for input is kept on a timer that signals when it expires (the last
// real-time signal, handled with the others), not given to every wait: a wait for a key that
// lasts until the idle limit then arms no timer of its own per key. The timer is moved only to
// an earlier deadline; when it fires before the wait's own deadline (keys having moved that
// later), it is armed again for the rest.
timer_t DeadlineTimer;
bool DeadlineTimerTried = false;  // created at the first wait with a deadline, not before
bool DeadlineTimerMade = false;
int64_t ArmedDeadline = 0;  // the timer's expiry on the monotonic clock, 0 when disarmed

int DeadlineSignal() {
  return SIGRTMAX;
}

// The deadline timer's signal; the same signal sent from outside ends the run as every other
// real-time signal does (in the first stage at the next wait, where it is let in).
void OnDeadline(int signal_number, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_TIMER) {
    DeadlineFired = 1;
    WakeTheWait();
    return;
  }
  GiveBack();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void OnEndSignal(int) {
  EndRequestedFlag = 1;
  WakeTheWait();
}

void OnContinue(int) {
  ContinuedFlag = 1;
  WakeTheWait();
}

void OnResize(int) {
  ResizedFlag = 1;
  WakeTheWait();
}

// A stop from outside: give the terminal back in its own state while stopped. The continue that
// follows is a signal of its own.
void OnStop(int) {
  int saved_errno = errno;
  GiveBack();
  kill(getpid(), SIGSTOP);
  errno = saved_errno;
}

// The signals that end or stop the run (held back in the first stage, with the deadline's), and
// the handler of each.
struct HeldSignal {
  int number;
  void (*handler)(int);
};
const HeldSignal kHeldSignals[] = {
    {SIGINT, OnEndSignal}, {SIGTERM, OnEndSignal}, {SIGHUP, OnEndSignal}, {SIGQUIT, OnEndSignal},
    {SIGCONT, OnContinue}, {SIGTSTP, OnStop},      {SIGWINCH, OnResize},
};

void OnFatalSignal(int signal_number) {
  GiveBack();
  // The handler was installed with SA_RESETHAND: raising again takes the default action.
  raise(signal_number);
}

// *before (when not null) gets the previous action.
void Install(int signal_number, void (*handler)(int), int flags,
             struct sigaction* before = nullptr) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = handler;
  action.sa_flags = flags;  // no SA_RESTART: a blocked read returns, so the flag is seen at once
  sigaction(signal_number, &action, before);
}

// The other signals whose default action ends the process, in two kinds. Those that a fault of
// the program raises (or abort) must be caught where they land: a handler gives the terminal back
// and raises the signal again.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Those that only come from outside (the real-time signals among them). In the first stage they
// are held back where the system reads signals through a descriptor: the wait watches it and,
// when one has come, gives the terminal back and lets it in again, to end the process by its
// default action. Some forty handlers are then not installed before the first screen.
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
// The first stage's descriptor of the held and the outside signals; -1 when they have handlers.
int WatchedSignalFd = -1;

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
}

int WatchSignals(const sigset_t& signals) {
#ifdef __linux__
  return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
#else
  (void)signals;
  return -1;
#endif
}

// The handlers of the signals that end or stop the run, and of the deadline's.
void InstallHeldHandlers() {
  for (const HeldSignal& held : kHeldSignals) Install(held.number, held.handler, 0);
  struct sigaction deadline = {};
  sigemptyset(&deadline.sa_mask);
  deadline.sa_sigaction = OnDeadline;
  deadline.sa_flags = SA_SIGINFO;
  sigaction(DeadlineSignal(), &deadline, nullptr);
}

// A handler for each outside signal, which gives the terminal back and ends the process at once;
// one that was ignored is left ignored.
void InstallOutsideHandlers() {
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&OutsideSignals, s) != 1) continue;
    struct sigaction before;
    std::memset(&before, 0, sizeof before);
    Install(s, OnFatalSignal, SA_RESETHAND, &before);
    if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) {
      sigaction(s, &before, nullptr);
    }
  }
}

// A signal that would end the process came, and was read from the descriptor: the terminal is
// given back and the signal raised again and let in, which ends the process by it. Still here,
// the signal is ignored (as it was when the form started): the run goes on, the signal held back
// again.
[[gnu::cold]] void EndBySignal(int signal_number) {
  GiveBack();
  raise(signal_number);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal_number);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  sigprocmask(SIG_BLOCK, &one, nullptr);
}

// The signals read from the first stage's descriptor, each taken as its handler takes it in the
// second stage (no wait is to be woken yet).
[[gnu::cold]] void TakeWatchedSignals() {
#ifdef __linux__
  struct signalfd_siginfo info;
  while (read(WatchedSignalFd, &info, sizeof info) == ssize_t(sizeof info)) {
    int number = int(info.ssi_signo);
    const HeldSignal* held = std::find_if(std::begin(kHeldSignals), std::end(kHeldSignals),
                                          [&](const HeldSignal& h) { return h.number == number; });
    if (held != std::end(kHeldSignals)) {
      held->handler(number);
    } else if (number == DeadlineSignal() && info.ssi_code == SI_TIMER) {
      DeadlineFired = 1;
    } else {
      EndBySignal(number);
    }
  }
#endif
}

// The first stage's wait: ppoll on the descriptor (none when fd is -1) and on the signals'
// descriptor; ppoll's result for the descriptor, -1 with EINTR when only a signal came.
int WaitInFirstStage(int fd, short events, const struct timespec* limit) {
  struct pollfd wait_for[2] = {{fd, events, 0}, {WatchedSignalFd, POLLIN, 0}};
  int ready = ppoll(wait_for, 2, limit, &WaitMask);
  if (ready > 0 && wait_for[1].revents != 0) {
    TakeWatchedSignals();
    if (--ready == 0) {
      errno = EINTR;
      return -1;
    }
  }
  return ready;
}

// A wait of the second stage that no handler can wake, as it is not on the input's own
// descriptor (output that waits for the terminal, a pause without input): the signals are held
// back for the look at the flags and let in by ppoll, as in the first stage. A wait for output
// looks only for the end, which is all its caller takes.
int WaitWithSignalsHeld(int fd, short events, const struct timespec* limit) {
  sigset_t before;
  sigprocmask(SIG_BLOCK, &HeldSignals, &before);
  bool came = EndRequestedFlag || (events == POLLIN && (ContinuedFlag || ResizedFlag));
  struct pollfd wait_for = {fd, events, 0};
  int ready = came ? -1 : ppoll(&wait_for, 1, limit, &before);
  int error = came ? EINTR : errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return ready;
}

// The one wait for a descriptor: ppoll's result (-1 with EINTR when a signal came).
int WaitWithSignalsIn(int fd, short events, const struct timespec* limit, bool watch_deadline) {
  if (!HandlersEverywhere) return WaitInFirstStage(fd, events, limit);
  if (fd < 0 || fd != WakeFd || events != POLLIN) return WaitWithSignalsHeld(fd, events, limit);
  if (!OpenWaitWindow(watch_deadline)) return Interrupted();
  struct pollfd wait_for = {fd, events, 0};
  int ready = ppoll(&wait_for, 1, limit, nullptr);
  return CloseWaitWindow() ? Interrupted() : ready;
}

}  // namespace

void InstallSignalHandlers(void (*give_back_terminal)()) {
  GiveBackTerminal = give_back_terminal;
  sigemptyset(&HeldSignals);
  for (const HeldSignal& held : kHeldSignals) sigaddset(&HeldSignals, held.number);
  sigaddset(&HeldSignals, DeadlineSignal());
  sigemptyset(&OutsideSignals);
  AddOutsideSignals(&OutsideSignals);
  sigset_t watched;
  JoinSignals(&watched, HeldSignals, OutsideSignals);
  sigset_t blocked = watched;
  // A file-size limit becomes a short write (a full disk, 101), and a closed standard output
  // makes the report's write fail quietly instead of killing the run: the two signals stay held
  // back for good, in the wait too, and the writes fail with EFBIG and EPIPE.
  sigaddset(&blocked, SIGXFSZ);
  sigaddset(&blocked, SIGPIPE);
  sigprocmask(SIG_BLOCK, &blocked, &WaitMask);
  sigaddset(&WaitMask, SIGXFSZ);
  sigaddset(&WaitMask, SIGPIPE);
  WatchedSignalFd = WatchSignals(watched);
  if (WatchedSignalFd >= 0) {
    JoinSignals(&WaitMask, WaitMask, watched);  // they stay held back in the wait too
  } else {
    InstallOutsideHandlers();
    sigprocmask(SIG_UNBLOCK, &OutsideSignals, nullptr);
    InstallHeldHandlers();
    for (const HeldSignal& held : kHeldSignals) sigdelset(&WaitMask, held.number);
    sigdelset(&WaitMask, DeadlineSignal());
  }
  for (int s : kFaultSignals) Install(s, OnFatalSignal, SA_RESETHAND);
}

bool LetHandlersWakeTheWait(int wake_fd, int wake_source) {
  NullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (NullFd < 0) return false;
  WakeFd = wake_fd;
  WakeSource = wake_source;
  // Each handler is in place before its signal is let in: one that came meanwhile is taken by it.
  if (WatchedSignalFd >= 0) {
    InstallOutsideHandlers();
    InstallHeldHandlers();
  }
  HandlersEverywhere = true;
  sigset_t let_in;
  JoinSignals(&let_in, HeldSignals, OutsideSignals);
  sigprocmask(SIG_UNBLOCK, &let_in, nullptr);
  if (WatchedSignalFd >= 0) {
    close(WatchedSignalFd);
    WatchedSignalFd = -1;
  }
  return true;
}

bool HandlersWakeTheWait() {
  return HandlersEverywhere;
}

namespace {

// A read that a handler woke keeps what it took; nothing taken counts as interrupted.
[[gnu::cold]] [[gnu::noinline]] ssize_t AfterWokenRead(ssize_t count) {
  PointWakeFdBack();
  return count > 0 ? count : Interrupted();
}

}  // namespace

// CloseWaitWindow spelled out, its rare end a call of its own: through CloseWaitWindow, GCC puts
// the return that both ends share in the cold part, a page more of code for every key.
ssize_t ReadAsTheWait(int fd, void* bytes, size_t capacity, bool watch_deadline) {
  if (!OpenWaitWindow(watch_deadline)) [[unlikely]]
    return Interrupted();
  ssize_t count = read(fd, bytes, capacity);
  InWait = 0;
  if (Woken) [[unlikely]]
    return AfterWokenRead(count);
  return count;
}

// With the key path: every wait with a deadline asks, though only the first makes the timer.
bool CreateDeadlineTimer() {
  if (!DeadlineTimerTried) {
    DeadlineTimerTried = true;
    struct sigevent event = {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = DeadlineSignal();
    DeadlineTimerMade = timer_create(CLOCK_MONOTONIC, &event, &DeadlineTimer) == 0;
  }
  return DeadlineTimerMade;
}

int64_t MonotonicNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int WaitFor(int fd, short events, int timeout_ms) {
  struct timespec limit = {timeout_ms / 1000, (timeout_ms % 1000) * 1'000'000L};
  return WaitWithSignalsIn(fd, events, timeout_ms < 0 ? nullptr : &limit, false);
}

bool ArmDeadline(int64_t deadline) {
  if (DeadlineFired) {
    DeadlineFired = 0;
    ArmedDeadline = 0;
  }
  if (ArmedDeadline == 0 || ArmedDeadline > deadline) {
    struct itimerspec at = {};
    at.it_value = {time_t(deadline / 1'000'000'000), long(deadline % 1'000'000'000)};
    ArmedDeadline = timer_settime(DeadlineTimer, TIMER_ABSTIME, &at, nullptr) == 0 ? deadline : 0;
  }
  return ArmedDeadline != 0;
}

bool DeadlinePassed(int64_t deadline) {
  if (!DeadlineFired) return false;
  DeadlineFired = 0;
  ArmedDeadline = 0;
  return MonotonicNanoseconds() >= deadline;
}

int WaitForInput(int fd, int64_t deadline) {
  if (!ArmDeadline(deadline)) {
    // The timer could not be set: the wait carries its own timeout.
    int64_t left = deadline - MonotonicNanoseconds();
    return left <= 0 ? 0 : WaitFor(fd, POLLIN, int((left + 999'999) / 1'000'000));
  }
  int ready = WaitWithSignalsIn(fd, POLLIN, nullptr, true);
  if (ready < 0 && errno == EINTR && DeadlinePassed(deadline)) return 0;
  return ready;
}

int PauseWithSignalsIn(int fd, int64_t nanoseconds) {
  struct timespec pause = {time_t(nanoseconds / 1'000'000'000), long(nanoseconds % 1'000'000'000)};
  return WaitWithSignalsIn(fd, POLLIN, &pause, false);
}

bool EndRequested() {
  return EndRequestedFlag;
}

bool EndSignalCame() {
  if (EndRequestedFlag) return true;
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (const HeldSignal& held : kHeldSignals) {
    if (held.handler == OnEndSignal && sigismember(&pending, held.number) == 1) return true;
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
