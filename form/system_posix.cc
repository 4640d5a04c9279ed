// The form on POSIX: the dialogue's link (/dev/tty, standard I/O or a telnet socket; raw mode
// where it is a terminal), the monotonic clock and open(2) for the application file. Every wait
// on the link is the one wait of form/signals_posix, which no signal that ends the run can slip
// past. Escape sequences sent here:
//   ESC[?7l   autowrap off while the form runs (the screen model moves the cursor itself)
//   ESC[?7h   autowrap on again at the end
//   ESC[0m    all attributes back to the terminal's own at the end
//   CR LF     at the end, before those, when the cursor is not in column 1
#include "form/system_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "form/appfile_posix.h"
#include "form/clock_posix.h"
#include "form/link_posix.h"
#include "form/signals_posix.h"

namespace qor {

namespace {

constexpr char kEnterSequence[] = "\x1b[?7l";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?7h";
constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

// Shared with the signal handlers, hence plain and volatile.
struct termios SavedSettings;
volatile sig_atomic_t HaveSavedSettings = 0;
volatile sig_atomic_t LeftMidLine = 0;  // the run ends with the cursor away from column 1

// The two halves of giving the terminal back; async-signal-safe, used by the handlers too.
void SendLeaveSequence() {
  if (LeftMidLine) WriteLinkWithinWait("\r\n");
  WriteLinkWithinWait(kLeaveSequence);
}

// TCSANOW, not TCSADRAIN: what was written has already been processed under the raw settings,
// and waiting for a stalled terminal to drain would keep the run from ending.
void RestoreSettings() {
  if (HaveSavedSettings) tcsetattr(LinkTerminalFd(), TCSANOW, &SavedSettings);
}

// Called from the signal handlers, which keep errno themselves.
void RestoreTerminal() {
  SendLeaveSequence();
  RestoreSettings();
}

// False when the terminal refuses the settings: a terminal left cooked would echo every key and
// never pass an Enter on.
bool SetRawMode() {
  struct termios raw = SavedSettings;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW, not TCSAFLUSH: keys typed ahead are kept, as the PC's keyboard buffer kept them.
  return tcsetattr(LinkTerminalFd(), TCSANOW, &raw) == 0;
}

struct PosixSystem final : FormSystem {
  DoorOptions options;
  int typed_ahead = 0;  // bytes waiting on the terminal when raw mode was set
  // Set with raw mode: the enter sequence goes out at the head of the next output, in the same
  // write, so that the first screen is one write.
  bool enter_pending = false;
  std::string with_enter;  // that output with the enter sequence before it
  // A look at pending input found the end of a pipe or a connection: a pause no longer watches
  // the input, which would wake it at once.
  bool input_at_end = false;

  bool SetUpLink() {
    if (HaveSavedSettings && !SetRawMode()) return false;
    enter_pending = true;
    return true;
  }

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
      HaveSavedSettings = 1;
    }
    InstallSignalHandlers(RestoreTerminal);
    if (!SetUpLink()) {
      // A failure to set raw mode is a failure to open the terminal.
      error = errno;
      HaveSavedSettings = 0;
      return error;
    }
    typed_ahead = 0;
    if (HaveSavedSettings && ioctl(fd, FIONREAD, &typed_ahead) != 0) typed_ahead = 0;
    MeetCaller();
    return 0;
  }

  void TerminalSize(int* columns, int* rows) override { LinkSize(columns, rows); }

  int TypedAheadBytes() override { return typed_ahead; }

  void CursorLeftMidLine() override { LeftMidLine = 1; }

  // The report shows on the terminal when standard output is that terminal.
  bool ReportShowsOnTerminal() {
    struct stat out, terminal;
    if (!HaveSavedSettings || fstat(STDOUT_FILENO, &out) != 0 ||
        fstat(LinkTerminalFd(), &terminal) != 0) {
      return false;
    }
    return S_ISCHR(out.st_mode) && out.st_rdev == terminal.st_rdev;
  }

  bool TerminalSpeaksCp437() override { return LinkSpeaksCp437(); }
  int IdleLimitSeconds() override { return qor::IdleLimitSeconds(options); }
  int MinutesLeft() override { return options.minutes_left; }
  int ReturnPauseSeconds() override { return qor::ReturnPauseSeconds(options); }

  bool TerminalWithoutColour() override {
    // NO_COLOR is the local user's wish, not a caller's.
    if (!LinkIsLocalTerminal()) return false;
    const char* no_colour = std::getenv("NO_COLOR");
    return no_colour != nullptr && no_colour[0] != 0;
  }

  bool TerminalHasTrueColour() override {
    // COLORTERM tells of the local terminal, not of a caller's.
    if (!LinkIsLocalTerminal()) return false;
    const char* colour_term = std::getenv("COLORTERM");
    return colour_term != nullptr &&
           (std::strcmp(colour_term, "truecolor") == 0 || std::strcmp(colour_term, "24bit") == 0);
  }

  // A caller who takes no output is waited for as long as one who types nothing: the idle limit.
  bool WriteTerminal(std::string_view bytes) override {
    if (enter_pending) {
      enter_pending = false;
      with_enter.assign(kEnterSequence);
      with_enter.append(bytes);
      bytes = with_enter;
    }
    int idle_seconds = IdleLimitSeconds();
    return WriteLink(bytes, idle_seconds > 0 ? idle_seconds * kNanosecondsPerSecond : kNoWaitLimit);
  }

  int ReadTerminal(uint8_t* bytes, int capacity, int timeout_ms) override {
    // A timeout of 0 only looks: a deadline that has passed.
    int64_t deadline = timeout_ms < 0    ? kNoDeadline
                       : timeout_ms == 0 ? 0
                                         : MonotonicNanoseconds() + int64_t(timeout_ms) * 1'000'000;
    for (;;) {
      if (EndRequested()) return kInputEnded;
      if (TakeContinued()) {
        SetUpLink();
        return kInputResumed;
      }
      if (TakeResized()) return kInputResumed;
      if (!LinkHasPendingInput()) {
        int ready = WaitFor(LinkInputFd(), POLLIN, deadline);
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
      if (timeout_ms == 0 && LinkTerminalFd() < 0) {
        input_at_end = true;
        return kInputTimedOut;
      }
      // 0 or EIO: the terminal hung up, the input ended; ECONNRESET and the like: the caller's
      // connection broke.
      return kInputEnded;
    }
  }

  void DiscardTerminalInput() override { DiscardLinkInput(); }

  bool InterruptedFromOutside() override { return EndRequested(); }

  int64_t NowNanoseconds() override { return MonotonicNanoseconds(); }

  // A pause is a wait too, on the link's input, so that a key ends it at once and no look at the
  // input is needed before it.
  bool SleepUntil(int64_t nanoseconds) override {
    for (;;) {
      if (EndRequested() || ContinuedOrResized() || LinkHasPendingInput()) return true;
      if (NowNanoseconds() >= nanoseconds) return false;
      int ready = WaitFor(input_at_end ? -1 : LinkInputFd(), POLLIN, nanoseconds);
      if (ready == 0 || (ready < 0 && errno != EINTR)) return false;
      if (ready > 0) return true;
    }
  }

  // Created new when the name is free; otherwise the file of the name is checked before it is
  // touched. The lock keeps a second run in the same directory from emptying it meanwhile.
  int CreateFile(const std::string& name) override {
    // A door's file is always new: another caller's file of the name is never opened, and the
    // form goes on to the next name.
    return CreateAppFileOnDisk(name, options.link != LinkKind::kTerminal);
  }

  bool NameTaken(const std::string& name) override {
    struct stat status;
    return lstat(name.c_str(), &status) == 0;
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
  // arrives as it is, not translated by the terminal's own output processing. A failure that
  // comes with a signal asking the run to end is that interruption, not a report.
  void LogFailure(std::string_view line) override {
    if (options.link == LinkKind::kTerminal) return;
    // Where standard error is the caller's link itself (inetd hands the connection over as all
    // three), the report there says it already.
    if (!LinkIsFile(STDERR_FILENO)) WriteWithinWait(STDERR_FILENO, line);
  }

  void EndProcess(int status, std::string_view report) override {
    if (status != 0 && status != 255 && EndSignalCame()) {
      status = 255;
      report = {};
    }
    // A report on the terminal starts at the cursor and ends with its own line end.
    // A door's caller reads the report on the link, where the local form's user reads it on the
    // terminal; standard output is the board's.
    bool on_link = options.link != LinkKind::kTerminal && LinkIsOpen();
    if (!report.empty() && (on_link || ReportShowsOnTerminal())) LeftMidLine = 0;
    SendLeaveSequence();
    if (on_link) {
      WriteLinkWithinWait(report);
    } else {
      WriteWithinWait(STDOUT_FILENO, report);
    }
    RestoreSettings();
    _exit(status);
  }
};

}  // namespace

void OpenClosedStandardDescriptors() {
  // One look at all three: poll marks a descriptor that is not open POLLNVAL.
  struct pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  bool looked = poll(standard, 3, 0) >= 0;
  for (int fd = 0; fd <= 2; ++fd) {
    bool closed =
        looked ? (standard[fd].revents & POLLNVAL) != 0 : fcntl(fd, F_GETFD) < 0 && errno == EBADF;
    if (!closed) continue;
    int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

FormSystem* PosixFormSystem(const DoorOptions& options) {
  static PosixSystem system;
  system.options = options;
  return &system;
}

}  // namespace qor
