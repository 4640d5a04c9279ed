// The three links of the dialogue. A telnet socket sends the form's negotiation when it opens and
// waits a moment for the caller's window size, since the screen's size is fixed for the run.
#include "form/link_posix.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "form/signals_posix.h"
#include "form/telnet.h"

namespace qor {

namespace {

// How long an opening telnet link waits for the caller's window size. A telnet client answers
// DO NAWS at once; a caller that sends nothing keeps 80x25 after this.
constexpr int kWindowSizeWaitMs = 500;
constexpr int kMaxSide = 255;
// A Ctrl-Break discards at most this much input that is still arriving.
constexpr size_t kMaxDiscard = 1 << 20;

DoorOptions Options;
// Set by OpenLink. Not given -1 here: a descriptor that starts at -1 would sit in initialised
// data, a page of its own that every key would touch, where these stay with the rest of the
// key's state.
int InputFd;
int OutputFd;
int TerminalFd;
bool InputBlocks = false;  // a read of InputFd waits for input (its own, blocking descriptor)
bool Telnet = false;
TelnetState TelnetLink;
std::string Pending;  // data that came while the link was opened

int64_t NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Writes everything, as the negotiation is small: false when the connection is gone.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(size_t(written));
  }
  return true;
}

void SendTelnetReplies() {
  if (TelnetLink.replies.empty()) return;
  WriteAll(OutputFd, TelnetLink.replies);  // a failure shows at the dialogue's next write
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
  int64_t deadline = NowMs() + kWindowSizeWaitMs;
  while (TelnetLink.window_columns == 0 && !TelnetLink.window_size_refused) {
    int left = int(deadline - NowMs());
    if (left <= 0) return;
    struct pollfd wait_for = {InputFd, POLLIN, 0};
    int ready = poll(&wait_for, 1, left);
    if (ready < 0 && errno == EINTR) return;  // a signal: the run sees it at its first wait
    if (ready <= 0) return;
    uint8_t bytes[512];
    ssize_t count = read(InputFd, bytes, sizeof bytes);
    if (count <= 0) return;  // the end shows at the first read of the dialogue
    size_t kept = TelnetFilterInput(TelnetLink, bytes, size_t(count));
    Pending.append(reinterpret_cast<char*>(bytes), kept);
    SendTelnetReplies();
  }
}

int OpenSocket(int fd) {
  int error = CheckConnectedSocket(fd);
  if (error != 0) return error;
  InputFd = OutputFd = fd;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  int on = 1;
  // Each screen update goes out in one write: send it at once rather than wait for more.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  Telnet = true;
  TelnetLink = TelnetState{};
  if (!WriteAll(fd, TelnetOpening())) return errno;
  if (Options.columns == 0) AwaitWindowSize();
  return 0;
}

}  // namespace

int OpenLink(const DoorOptions& options) {
  Options = options;
  InputFd = OutputFd = TerminalFd = -1;
  InputBlocks = false;
  Telnet = false;
  Pending.clear();
  switch (options.link) {
    case LinkKind::kTerminal: {
      // Non-blocking, as the descriptor is the form's own: every wait is the system's one
      // ppoll, where the signals that end the run are let in.
      int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) return errno;
      InputFd = OutputFd = TerminalFd = fd;
      return 0;
    }
    case LinkKind::kStdio:
      InputFd = STDIN_FILENO;
      OutputFd = STDOUT_FILENO;
      TerminalFd = isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
      return 0;
    case LinkKind::kSocket:
      TerminalFd = -1;
      return OpenSocket(options.socket_fd);
  }
  return EINVAL;
}

int LinkInputFd() {
  return InputFd;
}

int OpenOwnLinkInput(int* source) {
  // The form's terminal is open non-blocking for its writes; its input gets a description of its
  // own that blocks.
  *source = TerminalFd >= 0 && Options.link == LinkKind::kTerminal
                ? open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC)
                : InputFd;
  if (*source < 0) return -1;
  int own = fcntl(*source, F_DUPFD_CLOEXEC, 0);
  if (own < 0 && *source != InputFd) close(*source);
  return own;
}

void DropOwnLinkInput(int own, int source) {
  close(own);
  if (source != InputFd) close(source);  // a description opened for the purpose
}

void UseOwnLinkInput(int own) {
  InputFd = own;
  int flags = fcntl(own, F_GETFL);
  InputBlocks = flags >= 0 && (flags & O_NONBLOCK) == 0;
}

bool LinkInputBlocks() {
  return InputBlocks;
}

int LinkOutputFd() {
  return OutputFd;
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

namespace {

// Input that came while the link was opened, taken once: away from the key path.
[[gnu::noinline]] ssize_t TakePending(uint8_t* bytes, size_t capacity) {
  size_t count = std::min(capacity, Pending.size());
  std::copy_n(Pending.begin(), count, bytes);
  Pending.erase(0, count);
  return ssize_t(count);
}

}  // namespace

ssize_t ReadLink(uint8_t* bytes, size_t capacity, bool watch_deadline) {
  if (!Pending.empty()) return TakePending(bytes, capacity);
  ssize_t count = ReadAsTheWait(InputFd, bytes, capacity, watch_deadline);
  if (count <= 0 || !Telnet) return count;
  size_t kept = TelnetFilterInput(TelnetLink, bytes, size_t(count));
  SendTelnetReplies();
  return kept > 0 ? ssize_t(kept) : kLinkOnlyCommands;
}

std::string_view LinkWireBytes(std::string_view bytes, std::string* scratch) {
  if (!Telnet) return bytes;
  // A plain loop, not the library's search: an echoed key is a byte or a few, and the search
  // would be one more page of code for every key.
  bool has_iac = false;
  for (char byte : bytes) has_iac |= uint8_t(byte) == kTelnetIac;
  if (!has_iac) return bytes;
  scratch->clear();
  TelnetEncodeOutput(bytes, scratch);
  return *scratch;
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
