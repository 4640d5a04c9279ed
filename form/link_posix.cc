// The three links of the dialogue. A door's link sends the telnet negotiation and the questions to
// the caller's terminal when it opens, and waits a moment for the answers it lacks (the window
// size, the terminal's character set and size), since they are fixed for the run.
#include "form/link_posix.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "form/clock_posix.h"
#include "form/door_enter.h"
#include "form/signals_posix.h"
#include "form/telnet.h"
#include "form/terminal_probe.h"

namespace qor {

namespace {

// How long, from the link's opening, a door waits for the answers it lacks, all of them together.
// A telnet client answers DO NAWS at once and a terminal its position requests; a caller that
// sends nothing gets code page 437 and the other sizes after this.
constexpr int64_t kAnswersWaitNs = 500'000'000;
constexpr int kMaxSide = 255;
// A Ctrl-Break discards at most this much input that is still arriving.
constexpr size_t kMaxDiscard = 1 << 20;
// A link that takes no output for this long is given up on at the end of the run.
constexpr int kEndWaitMs = 1000;

// How the output is written: a socket with flags that neither block nor raise SIGPIPE; the form's
// own terminal, opened non-blocking; a descriptor shared with the parent, made non-blocking for
// one write at a time so that the parent never finds it changed.
enum class OutputKind { kSocket, kOwn, kShared };

DoorOptions Options;
// The link's descriptors, read by the signal handlers too once LinkOpen is set.
int InputFd = -1;
int OutputFd = -1;
int TerminalFd = -1;
OutputKind Output = OutputKind::kShared;
volatile sig_atomic_t LinkOpen = 0;
bool Telnet = false;
TelnetState TelnetLink;
std::string Pending;       // data that came while the link was opened
std::string Wire;          // output with telnet's doubling, when it needs any
DoorEnterState DoorEnter;  // a door's line ends, which its caller sends in several forms
bool Asking = false;       // the caller's terminal is asked what it shows and how large it is
TerminalProbe Probe;       // its answers
int64_t AnswersDeadline;   // the end of the wait for them and the window size

// A descriptor shared with the parent made non-blocking for the moment, so that the parent never
// finds it changed: its flags, or -1 when it needs nothing given back. Async-signal-safe.
int MakeNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) != 0) return -1;
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return flags;
}

void GiveFlagsBack(int fd, int flags) {
  if (flags >= 0) fcntl(fd, F_SETFL, flags);
}

// One write that never blocks.
ssize_t WriteSome(std::string_view bytes) {
  switch (Output) {
    case OutputKind::kSocket:
      return send(OutputFd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    case OutputKind::kOwn:
      return write(OutputFd, bytes.data(), bytes.size());
    case OutputKind::kShared:
      break;
  }
  int flags = MakeNonBlocking(OutputFd);
  ssize_t written = write(OutputFd, bytes.data(), bytes.size());
  int error = errno;
  GiveFlagsBack(OutputFd, flags);
  errno = error;
  return written;
}

bool WriteWire(std::string_view bytes, int64_t longest_wait) {
  // The clock is read only when the link first takes nothing.
  int64_t deadline = kNoDeadline;
  while (!bytes.empty()) {
    if (EndRequested()) return false;
    ssize_t written = WriteSome(bytes);
    if (written >= 0) {
      bytes.remove_prefix(size_t(written));
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (deadline == kNoDeadline && longest_wait != kNoWaitLimit) {
        deadline = MonotonicNanoseconds() + longest_wait;
      }
      int ready = WaitFor(OutputFd, POLLOUT, deadline);
      if (ready == 0 || (ready < 0 && errno != EINTR)) return false;
      continue;
    }
    if (errno != EINTR) return false;
  }
  return true;
}

void SendTelnetReplies() {
  if (TelnetLink.replies.empty()) return;
  WriteWire(TelnetLink.replies, kNoWaitLimit);  // a failure shows at the dialogue's next write
  TelnetLink.replies.clear();
}

// One read of the input, telnet's commands taken out and answered: a count of data bytes, 0 at
// the end of input, -1 with errno, or kLinkOnlyCommands.
ssize_t ReadData(uint8_t* bytes, size_t capacity) {
  ssize_t count = read(InputFd, bytes, capacity);
  if (count <= 0 || !Telnet) return count;
  size_t kept = TelnetFilterInput(TelnetLink, bytes, size_t(count));
  SendTelnetReplies();
  return kept > 0 ? ssize_t(kept) : kLinkOnlyCommands;
}

int CheckConnectedSocket(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0) return errno;
  if (!S_ISSOCK(status.st_mode)) return ENOTSOCK;
  struct sockaddr_storage peer;
  socklen_t length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<struct sockaddr*>(&peer), &length) != 0) return errno;
  return 0;
}

// Whether the terminal's own window size is known (a pseudo-terminal whose size its host set).
bool TerminalSizeKnown(struct winsize* size) {
  return TerminalFd >= 0 && ioctl(TerminalFd, TIOCGWINSZ, size) == 0 && size->ws_col > 0 &&
         size->ws_row > 0;
}

// Whether an answer the form waits for has not come yet.
bool AnswerLacking() {
  if (Asking && Probe.answers == 0) return true;  // the character set
  struct winsize size;
  bool size_known = Options.columns > 0 || (Telnet && TelnetLink.window_columns > 0) ||
                    (Asking && Probe.columns > 0) || TerminalSizeKnown(&size);
  if (size_known) return false;
  bool window_coming = Telnet && !TelnetLink.window_size_refused;
  return window_coming || (Asking && !ProbeAnswered(Probe));
}

// Reads the caller's first answers until nothing is lacking or the wait is over; what else came
// (keys typed meanwhile, a report cut off) is kept for the dialogue.
void AwaitAnswers() {
  while (AnswerLacking()) {
    // A signal or the end of the input shows at the dialogue's first wait or read.
    if (WaitFor(InputFd, POLLIN, AnswersDeadline) <= 0 || EndRequested()) break;
    uint8_t bytes[512];
    ssize_t count = ReadData(bytes, sizeof bytes);
    if (count == kLinkOnlyCommands || (count < 0 && (errno == EINTR || errno == EAGAIN))) continue;
    if (count <= 0) break;
    std::string_view data(reinterpret_cast<char*>(bytes), size_t(count));
    if (Asking) {
      TakePositionReports(Probe, data, &Pending);
    } else {
      Pending.append(data);
    }
  }
  EndProbe(Probe, &Pending);
}

int OpenSocket(int fd) {
  int error = CheckConnectedSocket(fd);
  if (error != 0) return error;
  InputFd = OutputFd = fd;
  Output = OutputKind::kSocket;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  int on = 1;
  // Each screen update goes out in one write: send it at once rather than wait for more.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  Telnet = true;
  TelnetLink = TelnetState{};
  LinkOpen = 1;
  // The questions go out with the negotiation, so that both are answered within one wait.
  std::string opening(TelnetOpening());
  if (Asking) opening += TerminalQuestions();
  if (!WriteWire(opening, kNoWaitLimit)) return errno;
  return 0;
}

bool IsSocket(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

int OpenLink(const DoorOptions& options) {
  Options = options;
  InputFd = OutputFd = TerminalFd = -1;
  LinkOpen = 0;
  Telnet = false;
  Pending.clear();
  DoorEnter = DoorEnterState{};
  Asking = AsksTerminal(options);
  Probe = TerminalProbe{};
  AnswersDeadline = MonotonicNanoseconds() + kAnswersWaitNs;
  switch (options.link) {
    case LinkKind::kTerminal: {
      // Non-blocking, as the descriptor is the form's own: every wait is the one ppoll, where
      // the signals that end the run are let in.
      int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) return errno;
      InputFd = OutputFd = TerminalFd = fd;
      Output = OutputKind::kOwn;
      LinkOpen = 1;
      return 0;
    }
    case LinkKind::kStdio:
      InputFd = STDIN_FILENO;
      OutputFd = STDOUT_FILENO;
      TerminalFd = isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
      // Standard output may be a socket that board software handed over.
      Output = IsSocket(OutputFd) ? OutputKind::kSocket : OutputKind::kShared;
      LinkOpen = 1;
      return 0;
    case LinkKind::kSocket:
      return OpenSocket(options.socket_fd);
  }
  return EINVAL;
}

int LinkInputFd() {
  return InputFd;
}

int LinkTerminalFd() {
  return TerminalFd;
}

void MeetCaller() {
  if (Options.link == LinkKind::kTerminal) return;
  // On standard I/O the questions wait for raw mode: a cooked terminal would echo the answers and
  // hold them back until a line end. A telnet link sent them with its negotiation.
  if (Asking && !Telnet && !WriteWire(TerminalQuestions(), kNoWaitLimit)) return;
  AwaitAnswers();
}

void LinkSize(int* columns, int* rows) {
  *columns = 80;
  *rows = 25;
  struct winsize size;
  if (Options.columns > 0) {
    *columns = Options.columns;
    *rows = Options.rows;
  } else if (Telnet && TelnetLink.window_columns > 0) {
    *columns = TelnetLink.window_columns;
    *rows = TelnetLink.window_rows;
  } else if (TerminalSizeKnown(&size)) {
    *columns = size.ws_col;
    *rows = size.ws_row;
  } else if (Probe.columns > 0) {
    *columns = Probe.columns;
    *rows = Probe.rows;
  } else if (Options.screen_length > 0) {
    *rows = Options.screen_length;
  }
  *columns = std::min(*columns, kMaxSide);
  *rows = std::min(*rows, kMaxSide);
}

bool LinkSpeaksCp437() {
  if (Asking && Probe.answers > 0) return !ProbeFoundUtf8(Probe);
  return SpeaksCp437(Options);
}

bool LinkIsLocalTerminal() {
  return Options.link == LinkKind::kTerminal;
}

bool LinkHasPendingInput() {
  return !Pending.empty();
}

ssize_t ReadLink(uint8_t* bytes, size_t capacity) {
  size_t kept;
  if (!Pending.empty()) {
    kept = std::min(capacity, Pending.size());
    std::copy_n(Pending.begin(), kept, bytes);
    Pending.erase(0, kept);
  } else {
    ssize_t count = ReadData(bytes, capacity);
    if (count <= 0) return count;
    kept = size_t(count);
  }
  // The local terminal's keys are the PC keyboard's: there LF stays an ignored control.
  if (Options.link != LinkKind::kTerminal) kept = TakeDoorEnter(DoorEnter, bytes, kept);
  return kept > 0 ? ssize_t(kept) : kLinkOnlyCommands;
}

bool WriteLink(std::string_view bytes, int64_t longest_wait) {
  if (Telnet && bytes.find(char(kTelnetIac)) != std::string_view::npos) {
    Wire.clear();
    TelnetEncodeOutput(bytes, &Wire);
    bytes = Wire;
  }
  return WriteWire(bytes, longest_wait);
}

void WriteWithinWait(int fd, std::string_view bytes) {
  int flags = MakeNonBlocking(fd);
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(size_t(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      struct pollfd wait_for = {fd, POLLOUT, 0};
      int ready = poll(&wait_for, 1, kEndWaitMs);
      if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
    }
    break;
  }
  GiveFlagsBack(fd, flags);
}

void WriteLinkWithinWait(std::string_view bytes) {
  if (LinkOpen) WriteWithinWait(OutputFd, bytes);
}

bool LinkIsOpen() {
  return LinkOpen != 0;
}

bool LinkIsFile(int fd) {
  struct stat given, link;
  return LinkOpen && fstat(fd, &given) == 0 && fstat(OutputFd, &link) == 0 &&
         given.st_dev == link.st_dev && given.st_ino == link.st_ino;
}

void DiscardLinkInput() {
  Pending.clear();
  if (TerminalFd >= 0) {
    tcflush(TerminalFd, TCIFLUSH);
    return;
  }
  size_t discarded = 0;
  while (discarded < kMaxDiscard) {
    struct pollfd ready = {InputFd, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLIN)) return;
    uint8_t bytes[4096];
    ssize_t count = read(InputFd, bytes, sizeof bytes);
    if (count <= 0) return;
    discarded += size_t(count);
  }
}

}  // namespace qor
