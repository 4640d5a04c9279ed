// The end-to-end tests' sessions: the pseudo-terminal driver, its output fed to a VtermScreen and
// the emulator's replies sent back, in a temporary directory of the session's own.
#include "tests/support/pty_session.h"

#include <algorithm>
#include <cstring>

PtyLaunch LaunchFor(const PtyOptions& options) {
  PtyLaunch launch;
  launch.argv.push_back(options.program);
  for (const std::string& a : options.arguments) launch.argv.push_back(a);
  for (const char* fixed : {"TERM=xterm-256color", "LC_ALL=C.UTF-8"}) {
    // The name keeps its '=', so "TERM=vt100" replaces the default while "TERMINFO=x" does not.
    std::string name(fixed, std::strchr(fixed, '=') + 1);
    bool overridden = std::any_of(options.environment.begin(), options.environment.end(),
                                  [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    // A replaced default is left out, since a program that meets a name twice may take either one.
    if (!overridden) launch.environment.push_back(fixed);
  }
  for (const std::string& e : options.environment) launch.environment.push_back(e);
  launch.directory = options.directory;
  launch.stdin_path = options.stdin_path;
  launch.stdout_path = options.stdout_path;
  launch.typed_ahead = options.typed_ahead;
  launch.file_size_limit = options.file_size_limit;
  launch.columns = options.size_known ? options.columns : 0;
  launch.rows = options.size_known ? options.rows : 0;
  return launch;
}

// The program has to be gone before its directory is removed, or it could still write there.
// Stopping also comes before the members are destroyed, since the output callback uses screen_.
PtySession::~PtySession() {
  process_.Stop();
  if (own_directory_) RemoveDirectory(directory_);
}

bool PtySession::StartProgram(PtyOptions options) {
  if (options.program.empty()) {
    error_ = "no program to run";
    return false;
  }
  // Only a directory made here is marked for removal; one the caller gave stays.
  if (options.directory.empty()) {
    options.directory = MakeTemporaryDirectory();
    own_directory_ = true;
  }
  directory_ = options.directory;
  // The emulator and both callbacks are in place before Start, because Start already reads the
  // echo of keys typed ahead. The emulator is columns x rows even when the program is told 0x0.
  screen_ = std::make_unique<VtermScreen>(options.columns, options.rows);
  if (options.cp437_screen) screen_->SpeakCp437();
  // Replies are queued, not written here: Pump sends them along with pending keys, in order.
  screen_->OnReply([this](std::string_view reply) { process_.Queue(reply); });
  process_.OnOutput([this](std::string_view bytes) { screen_->Feed(bytes); });
  if (!process_.Start(LaunchFor(options))) {
    error_ = process_.error();
    return false;
  }
  return true;
}

bool PtySession::Type(std::string_view bytes, std::chrono::milliseconds timeout) {
  return process_.Type(bytes, timeout);
}

// The screen is dereferenced on each check, so StartProgram must have created it first.
bool PtySession::WaitUntil(const std::function<bool(const VtermScreen&)>& done,
                           std::chrono::milliseconds timeout) {
  return process_.WaitUntil([&] { return done(*screen_); }, timeout);
}

bool PtySession::WaitForText(int row, std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&](const VtermScreen& s) { return s.RowContains(row, text); }, timeout);
}

void PtySession::ReadFor(std::chrono::milliseconds period) {
  process_.ReadFor(period);
}

void PtySession::SendSignal(int signal_number) {
  process_.SendSignal(signal_number);
}

bool PtySession::WaitForStop(std::chrono::milliseconds timeout) {
  return process_.WaitForStop(timeout);
}

void PtySession::Resize(int columns, int rows) {
  // Both sizes change before more output is read, or what the program draws for the new size would
  // land on a screen of the old one.
  screen_->Resize(columns, rows);
  process_.Resize(columns, rows);
}

void PtySession::CloseMaster() {
  process_.CloseMaster();
}

ExitResult PtySession::WaitForExit(std::chrono::milliseconds timeout) {
  return process_.WaitForExit(timeout);
}

std::string PtySession::Describe() const {
  std::string text = screen_ ? screen_->Dump() : std::string("(not started: " + error_ + ")\n");
  constexpr size_t kTail = 1500;
  const std::string& output = process_.output();
  // With 2000 bytes received, from is 500 and the last 1500 are shown; shorter output is shown
  // whole.
  size_t from = output.size() > kTail ? output.size() - kTail : 0;
  text += "last bytes received: " + EscapeBytes(std::string_view(output).substr(from)) + "\n";
  return text;
}
