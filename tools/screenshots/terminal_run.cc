// The pseudo-terminal side of the picture tool: forkpty makes the terminal the program's
// controlling terminal (so that it can open /dev/tty), libvterm plays the terminal.
#include "tools/screenshots/terminal_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "tools/screenshots/vga_palette.h"

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : int(left.count());
}

// `user` is the run's cursor visibility flag.
int SetTermProp(VTermProp property, VTermValue* value, void* user) {
  if (property == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(user) = value->boolean;
  return 1;
}

const VTermScreenCallbacks kCallbacks = [] {
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = SetTermProp;
  return callbacks;
}();

int PcColour(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return foreground ? kPcLightGray : kPcBlack;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    return colour.indexed.idx < 16 ? PcColourFromAnsi(colour.indexed.idx) : kPcLightGray;
  }
  int pc = PcColourFromRgb({colour.rgb.red, colour.rgb.green, colour.rgb.blue});
  return pc >= 0 ? pc : foreground ? kPcLightGray : kPcBlack;
}

void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    *out += char(c);
  } else if (c < 0x800) {
    *out += char(0xC0 | c >> 6);
    *out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += char(0xE0 | c >> 12);
    *out += char(0x80 | (c >> 6 & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  } else {
    *out += char(0xF0 | c >> 18);
    *out += char(0x80 | (c >> 12 & 0x3F));
    *out += char(0x80 | (c >> 6 & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string RowText(const TextScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= screen.columns; ++column) {
    AppendUtf8(screen.At(column, row).code_point, &text);
  }
  return text;
}

TerminalRun::~TerminalRun() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (vt_ != nullptr) vterm_free(vt_);
}

bool TerminalRun::Start(const TerminalOptions& options) {
  columns_ = options.columns;
  rows_ = options.rows;
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, &cursor_visible_);
  vterm_screen_reset(screen_, 1);

  // Everything the child needs is built before the fork: after it only exec-safe calls.
  std::vector<char*> argv{const_cast<char*>(options.program.c_str()), nullptr};
  std::vector<char*> envp;
  for (const std::string& entry : options.environment)
    envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns_);
  size.ws_row = static_cast<unsigned short>(rows_);

  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) {
    error_ = std::string("forkpty: ") + std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    signal(SIGPIPE, SIG_DFL);  // ignored signals would survive the exec
    signal(SIGXFSZ, SIG_DFL);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return true;
}

int TerminalRun::Pump(int timeout_ms) {
  if (closed_) return -1;
  pollfd poll_master{master_, short(POLLIN | (pending_.empty() ? 0 : POLLOUT)), 0};
  if (poll(&poll_master, 1, timeout_ms) < 0) return errno == EINTR ? 0 : -1;
  if (poll_master.revents & POLLOUT) {
    ssize_t written = write(master_, pending_.data(), pending_.size());
    if (written > 0) pending_.erase(0, size_t(written));
  }
  int received = 0;
  if (poll_master.revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[4096];
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) {
      // EIO: the program's side of the terminal is closed.
      if (count == 0 || errno != EINTR) closed_ = true;
      return closed_ ? -1 : 0;
    }
    vterm_input_write(vt_, buffer, size_t(count));
    // Answers of the terminal (to a status request, say) go back to the program.
    char reply[256];
    while (size_t length = vterm_output_read(vt_, reply, sizeof reply))
      pending_.append(reply, length);
    received = int(count);
  }
  return received;
}

bool TerminalRun::Type(std::string_view keys, std::chrono::milliseconds timeout) {
  pending_.append(keys);
  auto deadline = Clock::now() + timeout;
  while (!pending_.empty()) {
    if (Clock::now() >= deadline || Pump(MillisecondsLeft(deadline)) < 0) return false;
  }
  return true;
}

bool TerminalRun::RowsContain(std::string_view text) const {
  TextScreen screen = Screen();
  for (int row = 1; row <= screen.rows; ++row) {
    if (RowText(screen, row).find(text) != std::string::npos) return true;
  }
  return false;
}

bool TerminalRun::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!RowsContain(text)) {
    if (Clock::now() >= deadline || Pump(MillisecondsLeft(deadline)) < 0) return RowsContain(text);
  }
  return true;
}

void TerminalRun::Settle(std::chrono::milliseconds quiet, std::chrono::milliseconds longest) {
  auto deadline = Clock::now() + longest;
  auto quiet_until = Clock::now() + quiet;
  while (Clock::now() < deadline && Clock::now() < quiet_until) {
    int received = Pump(MillisecondsLeft(std::min(deadline, quiet_until)));
    if (received < 0) return;
    if (received > 0) quiet_until = Clock::now() + quiet;
  }
}

int TerminalRun::WaitForEnd(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  // What the program wrote stays readable after it has ended: read to the close first.
  while (Clock::now() < deadline && Pump(MillisecondsLeft(deadline)) >= 0) {
  }
  while (Clock::now() < deadline) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return -1;
}

TextScreen TerminalRun::Screen() const {
  TextScreen screen;
  screen.columns = columns_;
  screen.rows = rows_;
  screen.cells.resize(size_t(columns_) * size_t(rows_));
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
      TextCell& out = screen.cells[size_t(row) * size_t(columns_) + size_t(column)];
      out.code_point = cell.chars[0] == 0 ? ' ' : cell.chars[0];
      out.ink = PcColour(cell.fg, true);
      out.paper = PcColour(cell.bg, false);
      if (cell.attrs.reverse) std::swap(out.ink, out.paper);
    }
  }
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  screen.cursor_column = cursor.col + 1;
  screen.cursor_row = cursor.row + 1;
  screen.cursor_visible = cursor_visible_;
  return screen;
}
