// The form on POSIX: the dialogue's link (/dev/tty, standard I/O or a telnet socket; raw mode
// where it is a terminal), signals, the monotonic clock and open(2) for the application file.
// Escape sequences sent here:
//   ESC[?7l   autowrap off while the form runs (the screen model moves the cursor itself)
//   ESC[?7h   autowrap on again at the end
//   ESC[0m    all attributes back to the terminal's own at the end
#include "form/system_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "form/link_posix.h"

namespace {

constexpr char kEnterSequence[] = "\x1b[?7l";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?7h";

// Shared with the signal handlers, hence plain and volatile.
int TerminalFd = -1;  // the link's terminal, whose settings are set and restored; -1 for none
int OutputFd = -1;    // where the dialogue goes
struct termios SavedSettings;
volatile sig_atomic_t HaveSavedSettings = 0;
volatile sig_atomic_t HaveLink = 0;
volatile sig_atomic_t EndRequested = 0;
volatile sig_atomic_t Continued = 0;

void WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t written = write(fd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    count -= size_t(written);
  }
}

// A terminal that takes no output for this long (stopped by XOFF, a stalled connection) is
// given up on when the run ends: the settings are restored and the run ends all the same.
constexpr int kRestoreWaitMs = 1000;

// Writes to the terminal without blocking for longer than kRestoreWaitMs at a time.
// Async-signal-safe.
void WriteWithinWait(int fd, const char* bytes, size_t count) {
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  while (count > 0) {
    ssize_t written = write(fd, bytes, count);
    if (written > 0) {
      bytes += written;
      count -= size_t(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      struct pollfd wait_for = {fd, POLLOUT, 0};
      int ready = poll(&wait_for, 1, kRestoreWaitMs);
      if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
    }
    break;
  }
  fcntl(fd, F_SETFL, flags);
}

// The two halves of giving the terminal back; async-signal-safe, used by the handlers too.
void SendLeaveSequence() {
  if (HaveLink) WriteWithinWait(OutputFd, kLeaveSequence, sizeof kLeaveSequence - 1);
}

// TCSANOW, not TCSADRAIN: what was written has already been processed under the raw settings,
// and waiting for a stalled terminal to drain would keep the run from ending.
void RestoreSettings() {
  if (HaveSavedSettings) tcsetattr(TerminalFd, TCSANOW, &SavedSettings);
}

void RestoreTerminal() {
  int saved_errno = errno;
  SendLeaveSequence();
  RestoreSettings();
  errno = saved_errno;
}

void SetRawMode() {
  struct termios raw = SavedSettings;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW, not TCSAFLUSH: keys typed ahead are kept, as the PC's keyboard buffer kept them.
  tcsetattr(TerminalFd, TCSANOW, &raw);
}

void SetUpLink() {
  if (HaveSavedSettings) SetRawMode();
  WriteAll(OutputFd, kEnterSequence, sizeof kEnterSequence - 1);
}

void OnEndSignal(int) {
  EndRequested = 1;
}

void OnContinue(int) {
  Continued = 1;
}

// A stop from outside: give the terminal back in its own state while stopped.
void OnStop(int) {
  int saved_errno = errno;
  RestoreTerminal();
  kill(getpid(), SIGSTOP);
  errno = saved_errno;
}

void OnFatalSignal(int signal_number) {
  RestoreTerminal();
  // The handler was installed with SA_RESETHAND: raising again takes the default action.
  raise(signal_number);
}

void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;  // no SA_RESTART: a blocked read returns, so the flag is seen at once
  sigaction(signal_number, &action, nullptr);
}

void InstallSignalHandlers() {
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) Install(s, OnEndSignal, 0);
  Install(SIGCONT, OnContinue, 0);
  Install(SIGTSTP, OnStop, 0);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Install(s, OnFatalSignal, SA_RESETHAND);
  // A file-size limit becomes a short write (a full disk, 101), and a closed standard output
  // makes the report's write fail quietly instead of killing the run.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
}

struct PosixSystem final : FormSystem {
  DoorOptions options;
  std::string wire;  // output with telnet's doubling, when it needs any

  int OpenTerminal() override {
    int error = OpenLink(options);
    if (error != 0) return error;
    int fd = LinkTerminalFd();
    if (fd >= 0) {
      if (tcgetattr(fd, &SavedSettings) != 0) {
        error = errno;
        if (options.link == LinkKind::kTerminal) close(fd);
        return error;
      }
      TerminalFd = fd;
      HaveSavedSettings = 1;
    }
    OutputFd = LinkOutputFd();
    HaveLink = 1;
    InstallSignalHandlers();
    SetUpLink();
    return 0;
  }

  void TerminalSize(int* columns, int* rows) override { LinkSize(columns, rows); }

  bool TerminalSpeaksCp437() override { return LinkSpeaksCp437(); }

  bool TerminalHasTrueColour() override {
    // COLORTERM tells of the local terminal, not of a caller's.
    if (!LinkIsLocalTerminal()) return false;
    const char* colour_term = std::getenv("COLORTERM");
    return colour_term != nullptr &&
           (std::strcmp(colour_term, "truecolor") == 0 || std::strcmp(colour_term, "24bit") == 0);
  }

  // Waits as long as the terminal takes to accept the bytes, but not past a signal that asks
  // the run to end: the write then counts as failed and the run ends with the signal's status.
  bool WriteTerminal(std::string_view bytes) override {
    std::string_view on_wire = LinkWireBytes(bytes, &wire);
    const char* data = on_wire.data();
    size_t count = on_wire.size();
    while (count > 0) {
      if (EndRequested) return false;
      ssize_t written = write(OutputFd, data, count);
      if (written < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      data += written;
      count -= size_t(written);
    }
    return true;
  }

  int ReadTerminal(uint8_t* bytes, int capacity, int timeout_ms) override {
    for (;;) {
      if (EndRequested) return kInputEnded;
      if (Continued) {
        Continued = 0;
        SetUpLink();
        return kInputResumed;
      }
      // Without a time limit the read itself waits (VMIN 1): one call less for every key.
      if (timeout_ms >= 0 && !LinkHasPendingInput()) {
        struct pollfd wait_for {
          LinkInputFd(), POLLIN, 0
        };
        int ready = poll(&wait_for, 1, timeout_ms);
        if (ready < 0) {
          if (errno == EINTR) continue;
          return kInputEnded;
        }
        if (ready == 0) return kInputTimedOut;
      }
      ssize_t count = ReadLink(bytes, size_t(capacity));
      if (count > 0) return int(count);
      if (count == kLinkOnlyCommands) continue;
      if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // A look for Ctrl-Break that finds the end of a pipe or a connection sees nothing new:
      // the keys that came before the end are still to be taken, and the next wait ends the run.
      if (timeout_ms == 0 && LinkTerminalFd() < 0) return kInputTimedOut;
      // 0 or EIO: the terminal hung up, the input ended; ECONNRESET and the like: the caller's
      // connection broke.
      return kInputEnded;
    }
  }

  void DiscardTerminalInput() override { DiscardLinkInput(); }

  bool InterruptedFromOutside() override { return EndRequested; }

  int64_t NowNanoseconds() override {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  }

  void SleepUntil(int64_t nanoseconds) override {
    struct timespec until {
      time_t(nanoseconds / 1'000'000'000), long(nanoseconds % 1'000'000'000)
    };
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
      if (EndRequested) return;
    }
  }

  int CreateFile(const std::string& name) override {
    // O_NOFOLLOW: a symbolic link of the file's name must not carry the application (and its
    // password) to a file outside the current directory; it fails as a path not found (3).
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -errno;
    // The file holds a board's password: an older file of the name keeps no wider mode.
    fchmod(fd, 0600);
    return fd;
  }

  int WriteFile(int handle, const uint8_t* bytes, int count) override {
    for (;;) {
      ssize_t written = write(handle, bytes, size_t(count));
      if (written >= 0) return int(written);
      if (errno != EINTR) return -errno;
    }
  }

  int CloseFile(int handle) override { return close(handle) == 0 ? 0 : -errno; }

  // The report goes out before the settings are restored, so that on the terminal its CR LF
  // arrives as it is, not translated by the terminal's own output processing.
  void EndProcess(int status, std::string_view report) override {
    SendLeaveSequence();
    WriteAll(STDOUT_FILENO, report.data(), report.size());
    RestoreSettings();
    _exit(status);
  }
};

}  // namespace

FormSystem* PosixFormSystem(const DoorOptions& options) {
  static PosixSystem system;
  system.options = options;
  return &system;
}
