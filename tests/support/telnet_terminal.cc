// The test's telnet caller: a poll loop that sends keys and the terminal's answers and reads what
// the form sends, taking the telnet commands out and answering DO NAWS.
#include "tests/support/telnet_terminal.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

using Clock = std::chrono::steady_clock;

// These are char, like the received bytes, so equality tests hold whether char is signed or not.
constexpr char kIac = '\xFF';
constexpr char kSb = '\xFA';
constexpr char kSe = '\xF0';
constexpr char kWill = '\xFB';
constexpr char kWont = '\xFC';
constexpr char kDo = '\xFD';
constexpr char kNaws = '\x1F';

// Whether a command (IAC first) is whole: IAC and a verb, IAC and an option verb with its
// option, or IAC SB ... IAC SE.
bool Whole(const std::string& command) {
  // A lone IAC says nothing yet; the next byte decides how long the command is.
  if (command.size() < 2) return false;
  char verb = command[1];
  if (verb == kSb) return command.size() >= 4 && command.substr(command.size() - 2) == "\xFF\xF0";
  // WILL, WONT, DO and DONT (0xFB to 0xFE) carry one option byte. IAC IAC does not get this far,
  // since Take removes it first.
  if (verb >= kWill) return command.size() == 3;
  return true;
}

}  // namespace

TelnetTerminal::TelnetTerminal(const CallerTerminal& terminal, WindowSizeAnswer window_size)
    : window_size_(window_size), screen_(terminal.columns, terminal.rows), replies_(terminal) {
  if (terminal.cp437) screen_.SpeakCp437();
  // Answers are queued, not sent from inside Feed; Pump moves them to to_send_ when they are due.
  // The captured this stays valid because the object cannot be copied.
  screen_.OnReply([this](std::string_view reply) { replies_.Add(reply); });
}

TelnetTerminal::~TelnetTerminal() {
  if (fd_ >= 0) close(fd_);
}

bool TelnetTerminal::Start(const std::vector<std::string>& arguments) {
  int form_end = -1;
  if (!LoopbackPair(&fd_, &form_end)) return false;
  form_ = host_.StartWithSocket(form_end, arguments);
  // While this process held the form's end open too, recv would not report the end of the
  // connection after the form exits.
  close(form_end);
  return form_ != nullptr;
}

// A non-empty command_ means that the bytes are inside a telnet command. It outlives the call, so
// FF FD at the end of one read and 1F at the start of the next still make DO NAWS.
void TelnetTerminal::Take(const char* bytes, size_t count) {
  std::string data;
  for (size_t i = 0; i < count; ++i) {
    char byte = bytes[i];
    if (command_.empty() && byte != kIac) {
      data += byte;
      continue;
    }
    command_ += byte;
    if (command_ == "\xFF\xFF") {  // IAC IAC: the data byte 0xFF
      data += kIac;
      command_.clear();
      continue;
    }
    if (!Whole(command_)) continue;
    if (command_ == std::string{kIac, kDo, kNaws}) {
      if (window_size_ == WindowSizeAnswer::kSize) {
        // WILL NAWS, then the size as two bytes each for width and height: 80x25 ends in FF FA 1F
        // 00 50 00 19 FF F0. The high bytes are fixed at 0 and 255 would have to be doubled, so
        // this holds for sizes up to 254.
        to_send_ += std::string{kIac,  kWill,
                                kNaws, kIac,
                                kSb,   kNaws,
                                0,     char(screen_.columns()),
                                0,     char(screen_.rows()),
                                kIac,  kSe};
      } else if (window_size_ == WindowSizeAnswer::kRefusal) {
        to_send_ += std::string{kIac, kWont, kNaws};
      }
    }
    // Any other command is dropped without an answer.
    command_.clear();
  }
  output_ += data;
  screen_.Feed(data);
}

bool TelnetTerminal::Pump(int timeout_ms) {
  if (fd_ < 0) return false;
  to_send_ += replies_.TakeDue();
  int reply_due = replies_.MsUntilNext();
  // Wakes up in time for a delayed reply; a negative value means that none is waiting.
  if (reply_due >= 0) timeout_ms = std::min(timeout_ms, reply_due);
  // POLLOUT is asked for only with bytes to send: an idle socket is nearly always writable, and
  // poll would return at once on every round.
  struct pollfd ready = {fd_, short(POLLIN | (to_send_.empty() ? 0 : POLLOUT)), 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return true;
  // A hangup is read as well, because data may still be waiting; only a recv of 0 or a real error
  // closes the connection.
  if (ready.revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[4096];
    ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      Take(buffer, size_t(n));
    } else if (n == 0 || errno != EAGAIN) {
      close(fd_);
      fd_ = -1;
      return false;
    }
  }
  if (!to_send_.empty() && (ready.revents & POLLOUT)) {
    ssize_t n = send(fd_, to_send_.data(), to_send_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // send may take only a part; the rest stays in front for the next round.
    if (n > 0) to_send_.erase(0, size_t(n));
  }
  return true;
}

bool TelnetTerminal::Type(const std::string& bytes) {
  to_send_ += bytes;
  // Success means that the socket took the bytes, not that the form has read them. Terminal
  // replies share to_send_, so they have to be out too.
  return PumpUntil([this](int ms) { return Pump(ms); }, [this] { return to_send_.empty(); },
                   kDefaultWait);
}

bool TelnetTerminal::WaitUntil(const std::function<bool(const VtermScreen&)>& done,
                               std::chrono::milliseconds timeout) {
  return PumpUntil([this](int ms) { return Pump(ms); }, [&] { return done(screen_); }, timeout);
}

ExitResult TelnetTerminal::WaitForExit(std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  // Reading goes on while the form finishes, so that it cannot block on a full socket and its last
  // output reaches the screen. Needs a successful Start, as form_ is used below.
  while (Pump(std::min(RemainingMs(deadline), 50)) && Clock::now() < deadline) {
  }
  // The form may close its connection shortly before the process ends, so at least 100 ms are left
  // for the exit even when the deadline has passed.
  return form_->WaitForExit(std::chrono::milliseconds(std::max(RemainingMs(deadline), 100)));
}

std::string TelnetTerminal::Describe() const {
  constexpr size_t kTail = 1500;
  size_t from = output_.size() > kTail ? output_.size() - kTail : 0;
  return screen_.Dump() +
         "last bytes received: " + EscapeBytes(std::string_view(output_).substr(from)) + "\n";
}
