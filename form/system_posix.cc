// The form on POSIX: the dialogue's link (/dev/tty, standard I/O or a telnet socket; raw mode
// where it is a terminal), the monotonic clock and open(2) for the application file. No read or
// write on the link waits anywhere but in the waits of form/signals_posix, which no signal that
// ends the run can slip past. Escape sequences sent here:
//   ESC[?7l   autowrap off while the form runs (the screen model moves the cursor itself)
//   ESC[?7h   autowrap on again at the end
//   ESC[0m    all attributes back to the terminal's own at the end
//   CR LF     at the end, before those, when the cursor is not in column 1
#include "form/system_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "form/appfile_posix.h"
#include "form/link_posix.h"
#include "form/signals_posix.h"

namespace qor {

namespace {

constexpr char kEnterSequence[] = "\x1b[?7l";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?7h";

// Shared with the signal handlers, hence plain and volatile.
// The two descriptors are set when the link opens, and read only after it (the handlers look at
// HaveLink and HaveSavedSettings first): not given -1 here, so that they stay beside the rest of
// a key's state instead of on a page of initialised data of their own.
int TerminalFd;  // the link's terminal, whose settings are set and restored; -1 for none
int OutputFd;    // where the dialogue goes
struct termios SavedSettings;
volatile sig_atomic_t HaveSavedSettings = 0;
volatile sig_atomic_t HaveLink = 0;
volatile sig_atomic_t LeftMidLine = 0;  // the run ends with the cursor away from column 1
bool OutputIsSocket = false;            // written with MSG_DONTWAIT, the descriptor being shared
bool OutputIsOwn = false;               // the form's own /dev/tty, opened non-blocking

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
  // The form's own terminal is non-blocking already; a descriptor shared with the parent is made
  // so for the moment.
  int flags = fcntl(fd, F_GETFL);
  bool toggle = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (toggle) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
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
  if (toggle) fcntl(fd, F_SETFL, flags);
}

// The two halves of giving the terminal back; async-signal-safe, used by the handlers too.
void SendLeaveSequence() {
  if (!HaveLink) return;
  if (LeftMidLine) WriteWithinWait(OutputFd, "\r\n", 2);
  WriteWithinWait(OutputFd, kLeaveSequence, sizeof kLeaveSequence - 1);
}

// TCSANOW, not TCSADRAIN: what was written has already been processed under the raw settings,
// and waiting for a stalled terminal to drain would keep the run from ending.
void RestoreSettings() {
  if (HaveSavedSettings) tcsetattr(TerminalFd, TCSANOW, &SavedSettings);
}

// Called from the signal handlers, which keep errno themselves.
void RestoreTerminal() {
  SendLeaveSequence();
  RestoreSettings();
}

// Set with raw mode: the enter sequence goes out at the head of the next output, in the same
// write, so that the first screen is one write.
bool EnterSequencePending = false;

// One write that never blocks: the head (the enter sequence, or nothing) and the bytes. A
// descriptor shared with the parent (standard output) is made non-blocking for the one call only,
// so that the parent never finds it changed.
ssize_t WriteSomeToLink(const char* head, size_t head_count, const char* bytes,
                                     size_t count) {
  struct iovec parts[2] = {{const_cast<char*>(head), head_count},
                           {const_cast<char*>(bytes), count}};
  if (OutputIsSocket) {
    if (head_count == 0) return send(OutputFd, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    struct msghdr message = {};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    return sendmsg(OutputFd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  if (OutputIsOwn)
    return head_count == 0 ? write(OutputFd, bytes, count) : writev(OutputFd, parts, 2);
  int flags = fcntl(OutputFd, F_GETFL);
  bool toggle = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (toggle) fcntl(OutputFd, F_SETFL, flags | O_NONBLOCK);
  ssize_t written = head_count == 0 ? write(OutputFd, bytes, count) : writev(OutputFd, parts, 2);
  int error = errno;
  if (toggle) fcntl(OutputFd, F_SETFL, flags);
  errno = error;
  return written;
}

// Hands all bytes to the link (after the enter sequence, when it is pending), waiting as long as
// it takes to accept them, but not past a signal that asks the run to end: the write then counts
// as failed.
bool WriteToLink(const char* bytes, size_t count) {
  const char* head = kEnterSequence;
  size_t head_count = EnterSequencePending ? sizeof kEnterSequence - 1 : 0;
  EnterSequencePending = false;
  while (head_count + count > 0) {
    if (EndRequested()) return false;
    ssize_t written = WriteSomeToLink(head, head_count, bytes, count);
    if (written >= 0) {
      size_t of_head = std::min(size_t(written), head_count);
      head += of_head;
      head_count -= of_head;
      bytes += size_t(written) - of_head;
      count -= size_t(written) - of_head;
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (WaitFor(OutputFd, POLLOUT, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    if (errno != EINTR) return false;
  }
  return true;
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
  return tcsetattr(TerminalFd, TCSANOW, &raw) == 0;
}

bool SetUpLink() {
  if (HaveSavedSettings && !SetRawMode()) return false;
  EnterSequencePending = true;
  return true;
}

struct PosixSystem final : FormSystem {
  DoorOptions options;
  std::string wire;     // output with telnet's doubling, when it needs any
  int typed_ahead = 0;  // bytes waiting on the terminal when raw mode was set
  // A look at pending input found the end of a pipe or a connection: a pause no longer watches
  // the input, which would wake it at once.
  bool input_at_end = false;
  bool key_taken = false;    // the first key is in
  bool stage_tried = false;  // the second stage of the signals was set up, or tried

  int OpenTerminal() override {
    TerminalFd = OutputFd = -1;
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
    // Standard output may be a socket that board software handed over; the other two links are
    // known.
    OutputIsSocket = options.link == LinkKind::kSocket;
    if (options.link == LinkKind::kStdio) {
      struct stat output;
      OutputIsSocket = fstat(OutputFd, &output) == 0 && S_ISSOCK(output.st_mode);
    }
    OutputIsOwn = options.link == LinkKind::kTerminal;
    HaveLink = 1;
    InstallSignalHandlers(RestoreTerminal);
    if (!SetUpLink()) {
      // A failure to set raw mode is a failure to open the terminal.
      error = errno;
      HaveLink = 0;
      HaveSavedSettings = 0;
      return error;
    }
    typed_ahead = 0;
    if (HaveSavedSettings && ioctl(TerminalFd, FIONREAD, &typed_ahead) != 0) typed_ahead = 0;
    return 0;
  }

  void TerminalSize(int* columns, int* rows) override { LinkSize(columns, rows); }

  int TypedAheadBytes() override { return typed_ahead; }

  void CursorLeftMidLine() override { LeftMidLine = 1; }

  // The report shows on the terminal when standard output is that terminal.
  bool ReportShowsOnTerminal() {
    struct stat out, terminal;
    if (!HaveSavedSettings || fstat(STDOUT_FILENO, &out) != 0 ||
        fstat(TerminalFd, &terminal) != 0) {
      return false;
    }
    return S_ISCHR(out.st_mode) && out.st_rdev == terminal.st_rdev;
  }

  bool TerminalSpeaksCp437() override { return LinkSpeaksCp437(); }
  int IdleLimitSeconds() override { return qor::IdleLimitSeconds(options); }
  int MinutesLeft() override { return options.minutes_left; }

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

  bool WriteTerminal(std::string_view bytes) override {
    std::string_view on_wire = LinkWireBytes(bytes, &wire);
    return WriteToLink(on_wire.data(), on_wire.size());
  }

  int ReadTerminal(uint8_t* bytes, int capacity, int timeout_ms) override {
    int64_t deadline =
        timeout_ms > 0 ? MonotonicNanoseconds() + int64_t(timeout_ms) * 1'000'000 : 0;
    for (;;) {
      if (EndRequested()) return kInputEnded;
      if (TakeContinued()) {
        SetUpLink();
        return kInputResumed;
      }
      if (TakeResized()) return kInputResumed;
      bool read_waits = false;
      if (!LinkHasPendingInput()) {
        if (key_taken && !stage_tried) BeginReadWaits();
        // Once a handler can wake it, the read is itself the wait for a key: a key and its echo
        // are then a read and a write. Otherwise every read comes after the one wait, even with
        // input waiting, so that a signal held back meanwhile is let in before the key is taken.
        read_waits = timeout_ms != 0 && HandlersWakeTheWait() && LinkInputBlocks() &&
                     (deadline == 0 || (CreateDeadlineTimer() && ArmDeadline(deadline)));
        if (!read_waits) {
          int ready = deadline == 0 || !CreateDeadlineTimer()
                          ? WaitFor(LinkInputFd(), POLLIN, timeout_ms)
                          : WaitForInput(LinkInputFd(), deadline);
          if (ready < 0) {
            if (errno == EINTR) continue;
            return kInputEnded;
          }
          if (ready == 0) return kInputTimedOut;
        }
      }
      ssize_t count = ReadLink(bytes, size_t(capacity), read_waits && deadline != 0);
      if (count > 0) {
        key_taken = true;
        return int(count);
      }
      if (count == kLinkOnlyCommands) continue;
      if (count < 0 && errno == EINTR) {
        if (read_waits && deadline != 0 && DeadlinePassed(deadline)) return kInputTimedOut;
        continue;
      }
      if (count < 0 && errno == EAGAIN) continue;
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

  // The second stage of the signals, set up at the wait after the first key rather than before
  // the first screen: some forty handlers and the input's own descriptor. When it cannot be set
  // up, the first stage goes on. From here on every key is a wait, and the thread leaves the
  // restartable sequences, which the kernel would update on every return from one.
  [[gnu::cold]] void BeginReadWaits() {
    stage_tried = true;
    int source = -1;
    int own = OpenOwnLinkInput(&source);
    if (own < 0) return;
    if (LetHandlersWakeTheWait(own, source)) {
      UseOwnLinkInput(own);
    } else {
      DropOwnLinkInput(own, source);
    }
  }

  void DiscardTerminalInput() override { DiscardLinkInput(); }

  bool InterruptedFromOutside() override { return EndRequested(); }

  int64_t NowNanoseconds() override { return MonotonicNanoseconds(); }

  // A pause is a wait too: ppoll with the held signals let in, on the link's input, so that a
  // key ends it at once and no look at the input is needed before it.
  bool SleepUntil(int64_t nanoseconds) override {
    for (;;) {
      if (EndRequested() || ContinuedOrResized() || LinkHasPendingInput()) return true;
      int64_t left = nanoseconds - NowNanoseconds();
      if (left <= 0) return false;
      int ready = PauseWithSignalsIn(input_at_end ? -1 : LinkInputFd(), left);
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
  void EndProcess(int status, std::string_view report) override {
    if (status != 0 && status != 255 && EndSignalCame()) {
      status = 255;
      report = {};
    }
    // A report on the terminal starts at the cursor and ends with its own line end.
    if (!report.empty() && ReportShowsOnTerminal()) LeftMidLine = 0;
    SendLeaveSequence();
    WriteAll(STDOUT_FILENO, report.data(), report.size());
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
  // Made at the first call, in zero-initialised data beside the rest of a key's state: made
  // before the start (constinit), it would sit in initialised data, a page that every key touched.
  static PosixSystem system;
  system.options = options;
  return &system;
}

}  // namespace qor
