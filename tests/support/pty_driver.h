// Runs a program on a pseudo-terminal of its own: keys go in, what it draws is collected from the
// master side, and every wait has a timeout, so that a fault fails instead of hanging. The one
// driver of the end-to-end tests, the picture tool and the benchmark; it needs nothing but the C
// library (forkpty from libutil), so that each of them can compile it.
//
//   PtyProcess child;
//   if (!child.Start({.argv = {"/bin/prog"}, .environment = {"TERM=xterm-256color"}})) ...
//   child.ReadUntil("? : ", 0, std::chrono::seconds(5));
//   child.Type("n\r", std::chrono::seconds(5));
//   ExitResult end = child.WaitForExit(std::chrono::seconds(5));
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct PtyLaunch {
  std::vector<std::string> argv;         // argv[0] is the program's path
  std::vector<std::string> environment;  // the program's whole environment, NAME=value
  std::string directory = {};            // its working directory; empty: this process's
  // Standard input and output from and to these files; empty: the terminal.
  std::string stdin_path = {};
  std::string stdout_path = {};
  // Keys on the terminal before the program starts, while it is still cooked (and echoes).
  std::string typed_ahead = {};
  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored (a short write instead); -1: no limit.
  long file_size_limit = -1;
  // The size the terminal reports; 0x0 is a terminal whose size cannot be read.
  int columns = 80;
  int rows = 25;
};

// How a program ended. status is the exit status, or -1 when it was killed by signal_number.
struct ExitResult {
  int status = -1;
  int signal_number = 0;
  bool timed_out = false;  // it did not end in time and was killed
};
std::string Describe(const ExitResult& end);

// Milliseconds from now until the deadline, 0 once it has passed.
int RemainingMs(std::chrono::steady_clock::time_point deadline);

// The ending of a child as waitpid's status gives it.
ExitResult FromWaitStatus(int status);
// Kills the child and reaps it; the result counts as timed out.
ExitResult KillAndReap(pid_t pid);
// Reaps the child if it has ended; false while it runs.
bool ReapIfEnded(pid_t pid, ExitResult* end);
// Waits for the child until the deadline, then kills it.
ExitResult ReapBefore(pid_t pid, std::chrono::steady_clock::time_point deadline);

class PtyProcess {
 public:
  PtyProcess() = default;
  ~PtyProcess();  // a child still running is killed and reaped, the master closed
  PtyProcess(PtyProcess&& other) noexcept;
  PtyProcess& operator=(PtyProcess&& other) noexcept;
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // Starts the program; false (with the reason in error()) when it could not be started.
  bool Start(const PtyLaunch& launch);
  // Called with every piece of output as it is read (to feed a terminal emulator).
  void OnOutput(std::function<void(std::string_view)> receive) { on_output_ = std::move(receive); }
  // Bytes for the program, written by the next rounds of reading (a terminal's replies).
  void Queue(std::string_view bytes) { pending_.append(bytes); }

  // One round of poll: writes what is pending, reads what is there. The bytes read, 0 for none,
  // or kClosed once the terminal is closed on the program's side (EIO) or the master is closed.
  static constexpr int kClosed = -1;
  int Pump(int timeout_ms);

  // Writes keys while reading what the program draws; false when they could not all be written.
  bool Type(std::string_view bytes, std::chrono::milliseconds timeout);
  // Reads until done() holds; false on timeout or when the terminal closed first (and done()
  // does not hold then).
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Reads until the marker appears in output() at or after position from.
  bool ReadUntil(std::string_view marker, size_t from, std::chrono::milliseconds timeout);
  // Reads for the whole period (to let a program show what it would show).
  void ReadFor(std::chrono::milliseconds period);
  // Reads until nothing has arrived for `quiet` (or `longest` has passed): a screen taken then
  // is whole, not half drawn.
  void Settle(std::chrono::milliseconds quiet, std::chrono::milliseconds longest);

  void SendSignal(int signal_number);
  // Reads until the program has stopped (SIGTSTP, SIGSTOP), as a shell sees it before it may
  // send SIGCONT; false on timeout or when it ended instead.
  bool WaitForStop(std::chrono::milliseconds timeout);
  // Closes the master side: the program sees a hangup.
  void CloseMaster();
  // Changes the size the terminal reports, as a window resized: the program gets SIGWINCH.
  void Resize(int columns, int rows);
  // Waits for the program to end, reading its output to the last byte; on timeout it is killed.
  ExitResult WaitForExit(std::chrono::milliseconds timeout);
  // Kills the program if it still runs, reaps it and closes the master.
  void Stop();

  // Every byte received, in order.
  const std::string& output() const { return output_; }
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && !reaped_; }
  // The terminal's settings before the program started and after it ended, and those now.
  const termios& settings_before() const { return before_; }
  const termios& settings_after() const { return after_; }
  termios CurrentSettings() const;

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool terminal_closed_ = false;
  ExitResult exit_;
  std::function<void(std::string_view)> on_output_;
  std::string pending_;  // keys and terminal replies not written yet
  std::string output_;
  std::string error_;
  termios before_{};
  termios after_{};
};

// Runs a program with no controlling terminal at all (a new session, standard input /dev/null,
// standard output a pipe), as from a daemon or a cron job. What it wrote to standard output is
// returned in *out. The launch's sizes, typed_ahead, stdin_path and stdout_path are not used.
ExitResult RunProgramWithoutTerminal(const PtyLaunch& launch, std::string* out,
                                     std::chrono::milliseconds timeout);

// Terminal settings compared field by field; DescribeSettings shows them for a failure message.
bool SameSettings(const termios& a, const termios& b);
std::string DescribeSettings(const termios& settings);
