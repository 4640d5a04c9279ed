// A real program on a pseudo-terminal for end-to-end tests: the pseudo-terminal driver with a
// VtermScreen that shows what the program draws, a fresh temporary directory to run in, and the
// environment of a test run (TERM=xterm-256color, LC_ALL=C.UTF-8).
//
//   PtySession session;
//   ASSERT_TRUE(session.Start({}));                      // qorapp, 80x25, a fresh temp directory
//   ASSERT_TRUE(session.WaitForText(8, "[Y/N] ? : ")) << session.Describe();
//   session.Type("n\r");
//   ExitResult end = session.WaitForExit();
//   EXPECT_EQ(end.status, 0);
//   EXPECT_TRUE(SameSettings(session.settings_before(), session.settings_after()));
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_driver.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vterm_screen.h"

inline constexpr std::chrono::milliseconds kDefaultWait = std::chrono::milliseconds(5000);

struct PtyOptions {
  // The binary; empty runs the qorapp built with the tests.
  std::string program = {};
  // argv[1] on; argv[0] is the program.
  std::vector<std::string> arguments = {};
  // NAME=value, added to (or replacing) TERM=xterm-256color and LC_ALL=C.UTF-8.
  std::vector<std::string> environment = {};
  // The working directory; empty: a fresh temporary one, removed with the session.
  std::string directory = {};
  // Standard input and output from and to these files; empty: the terminal.
  std::string stdin_path = {};
  std::string stdout_path = {};
  // Keys on the terminal before the program starts, while it is still cooked (and echoes).
  std::string typed_ahead = {};
  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored (a short write instead); -1: no limit.
  long file_size_limit = -1;
  int columns = 80;
  int rows = 25;
  // The screen reads code page 437 bytes and shows bold normal colours bright, as a board
  // caller's terminal does.
  bool cp437_screen = false;
  // Whether the terminal tells the program its size (TIOCGWINSZ); when not, it reports 0x0, as a
  // terminal whose size cannot be read does, while the emulator keeps columns x rows.
  bool size_known = true;
};

class PtySession {
 public:
  PtySession() = default;
  ~PtySession();  // a child still running is killed and reaped; its own directory removed
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Starts the program; false (with the reason in error()) when it could not be started.
  bool Start(PtyOptions options) {
#ifdef QORAPP_PATH
    if (options.program.empty()) options.program = QORAPP_PATH;
#endif
    return StartProgram(std::move(options));
  }
  bool StartProgram(PtyOptions options);

  // Writes keys to the terminal while reading what the program draws; false when they could not
  // all be written in time.
  bool Type(std::string_view bytes, std::chrono::milliseconds timeout = kDefaultWait);
  // Reads until the row holds the text, or the predicate holds; false on timeout or when the
  // program has closed the terminal first.
  bool WaitForText(int row, std::string_view text,
                   std::chrono::milliseconds timeout = kDefaultWait);
  bool WaitUntil(const std::function<bool(const VtermScreen&)>& done,
                 std::chrono::milliseconds timeout = kDefaultWait);
  // Reads for the whole period (to let a program show what it would show).
  void ReadFor(std::chrono::milliseconds period);

  void SendSignal(int signal_number);
  // Reads until the program has stopped (SIGTSTP, SIGSTOP), as a shell sees it before it may
  // send SIGCONT; false on timeout or when it ended instead.
  bool WaitForStop(std::chrono::milliseconds timeout = kDefaultWait);
  // Closes the terminal's master side: the program sees a hangup.
  void CloseMaster();
  // Changes the terminal's size, as a window resized: the program gets SIGWINCH, and the
  // emulator takes the new size too.
  void Resize(int columns, int rows);
  // Waits for the program to end, reading its output to the last byte; on timeout it is killed.
  ExitResult WaitForExit(std::chrono::milliseconds timeout = kDefaultWait);

  const VtermScreen& screen() const {
    return *screen_;
  }
  // Draws on the emulator as another program would (a shell while the form is stopped).
  void FeedScreen(std::string_view bytes) {
    screen_->Feed(bytes);
  }
  // Every byte received, in order.
  const std::string& output() const {
    return process_.output();
  }
  const std::string& directory() const {
    return directory_;
  }
  const std::string& error() const {
    return error_;
  }
  pid_t pid() const {
    return process_.pid();
  }
  // The terminal's settings before the program started and after it ended.
  const termios& settings_before() const {
    return process_.settings_before();
  }
  const termios& settings_after() const {
    return process_.settings_after();
  }
  // The settings in force now, while the program runs.
  termios CurrentSettings() const {
    return process_.CurrentSettings();
  }
  // The screen and the last bytes received, for failure messages.
  std::string Describe() const;

 private:
  PtyProcess process_;
  std::unique_ptr<VtermScreen> screen_;
  std::string directory_ = {};
  bool own_directory_ = false;
  std::string error_ = {};
};

// What the driver is to start for the options: the program, its arguments and the environment of
// a test run.
PtyLaunch LaunchFor(const PtyOptions& options);

// Runs a program with no controlling terminal at all (see RunProgramWithoutTerminal), in the
// environment of a test run. options.directory must be given.
inline ExitResult RunWithoutTerminal(PtyOptions options, std::string* out,
                                     std::chrono::milliseconds timeout = kDefaultWait) {
#ifdef QORAPP_PATH
  if (options.program.empty()) options.program = QORAPP_PATH;
#endif
  return RunProgramWithoutTerminal(LaunchFor(options), out, timeout);
}
