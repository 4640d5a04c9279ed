// The three links of the dialogue. A telnet socket sends the form's negotiation when it opens and
// waits a moment for the caller's window size, since the screen's size is fixed for the run.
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

namespace qor {

namespace {

// How long an opening telnet link waits for the caller's window size. A telnet client answers
// DO NAWS at once; a caller that sends nothing keeps 80x25 after this.
constexpr int64_t kWindowSizeWaitNs = 500'000'000;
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
  int flags = fcntl(OutputFd, F_GETFL);
  bool toggle = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (toggle) fcntl(OutputFd, F_SETFL, flags | O_NONBLOCK);
  ssize_t written = write(OutputFd, bytes.data(), bytes.size());
  int error = errno;
  if (toggle) fcntl(OutputFd, F_SETFL, flags);
  errno = error;
  return written;
}

bool WriteWire(std::string_view bytes, int64_t deadline) {
  while (!bytes.empty()) {
    if (EndRequested()) return false;
    ssize_t written = WriteSome(bytes);
    if (written >= 0) {
      bytes.remove_prefix(size_t(written));
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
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
  WriteWire(TelnetLink.replies, kNoDeadline);  // a failure shows at the dialogue's next write
  TelnetLink.replies.clear();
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

// Reads the caller's first answers until the window size is known, refused, or the wait is over.
void AwaitWindowSize() {
  int64_t deadline = MonotonicNanoseconds() + kWindowSizeWaitNs;
  while (TelnetLink.window_columns == 0 && !TelnetLink.window_size_refused) {
    // A signal or the end of the input shows at the dialogue's first wait or read.
    if (WaitFor(InputFd, POLLIN, deadline) <= 0) return;
    uint8_t bytes[512];
    ssize_t count = read(InputFd, bytes, sizeof bytes);
    if (count <= 0) return;
    size_t kept = TelnetFilterInput(TelnetLink, bytes, size_t(count));
    Pending.append(reinterpret_cast<char*>(bytes), kept);
    SendTelnetReplies();
  }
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
  if (!WriteWire(TelnetOpening(), kNoDeadline)) return errno;
  if (Options.columns == 0) AwaitWindowSize();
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
  } else if (TerminalFd >= 0 && ioctl(TerminalFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
             size.ws_row > 0) {
    *columns = size.ws_col;
    *rows = size.ws_row;
  } else if (Options.screen_length > 0) {
    *rows = Options.screen_length;
  }
  *columns = std::min(*columns, kMaxSide);
  *rows = std::min(*rows, kMaxSide);
}

bool LinkSpeaksCp437() {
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
    ssize_t count = read(InputFd, bytes, capacity);
    if (count <= 0) return count;
    kept = size_t(count);
    if (Telnet) {
      kept = TelnetFilterInput(TelnetLink, bytes, kept);
      SendTelnetReplies();
    }
  }
  // The local terminal's keys are the PC keyboard's: there LF stays an ignored control.
  if (Options.link != LinkKind::kTerminal) kept = TakeDoorEnter(DoorEnter, bytes, kept);
  return kept > 0 ? ssize_t(kept) : kLinkOnlyCommands;
}

bool WriteLink(std::string_view bytes, int64_t deadline) {
  if (Telnet && bytes.find(char(kTelnetIac)) != std::string_view::npos) {
    Wire.clear();
    TelnetEncodeOutput(bytes, &Wire);
    bytes = Wire;
  }
  return WriteWire(bytes, deadline);
}

void WriteWithinWait(int fd, std::string_view bytes) {
  // A descriptor shared with the parent is made non-blocking for the moment.
  int flags = fcntl(fd, F_GETFL);
  bool toggle = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (toggle) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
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
  if (toggle) fcntl(fd, F_SETFL, flags);
}

void WriteLinkWithinWait(std::string_view bytes) {
  if (LinkOpen) WriteWithinWait(OutputFd, bytes);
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
