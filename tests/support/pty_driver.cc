// The pseudo-terminal driver: forkpty, a poll loop that writes keys and reads output in turn, and
// waits that end in a kill rather than a hang.
#include "tests/support/pty_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// argv and envp, built before fork: the child may only call async-signal-safe functions.
struct ExecVectors {
  // These two own the bytes that argv and envp point into, so they must stay alive and unchanged
  // until execve.
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

// The strings are copied in full before a pointer is taken, since a growing vector could move
// them. Two arguments give three argv entries: execve finds the end by the null.
void BuildExecVectors(const PtyLaunch& launch, ExecVectors* v) {
  v->arguments = launch.argv;
  v->environment = launch.environment;
  for (std::string& a : v->arguments) v->argv.push_back(a.data());
  v->argv.push_back(nullptr);
  for (std::string& e : v->environment) v->envp.push_back(e.data());
  v->envp.push_back(nullptr);
}

void WriteError(const char* what) {
  const char* reason = strerror(errno);
  (void)!write(STDERR_FILENO, what, strlen(what));
  (void)!write(STDERR_FILENO, ": ", 2);
  (void)!write(STDERR_FILENO, reason, strlen(reason));
  (void)!write(STDERR_FILENO, "\n", 1);
}

// The child's side after fork: working directory, redirections, limits, signals, then the
// program.
[[noreturn]] void ExecChild(const PtyLaunch& launch, ExecVectors& v) {
  // The directory changes before the files open, so relative paths in stdin_path and stdout_path
  // start from it. Failures here leave with 127 through _exit, which skips the parent's exit
  // handlers and unflushed stdio buffers.
  if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0) {
    WriteError("chdir");
    _exit(127);
  }
  if (!launch.stdin_path.empty()) {
    int fd = open(launch.stdin_path.c_str(), O_RDONLY);
    if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) {
      WriteError("stdin");
      _exit(127);
    }
    close(fd);
  }
  if (!launch.stdout_path.empty()) {
    int fd = open(launch.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) {
      WriteError("stdout");
      _exit(127);
    }
    close(fd);
  }
  // Ignored signals survive exec: give the program the defaults unless asked otherwise.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  // Zero is a real limit; a negative value sets none. With 100, a 150-byte write to a new file
  // stores 100 bytes and the next one fails with EFBIG, because the ignored SIGXFSZ survives exec.
  if (launch.file_size_limit >= 0) {
    struct rlimit limit {
      rlim_t(launch.file_size_limit), rlim_t(launch.file_size_limit)
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
  }
  struct rlimit no_core {
    0, 0
  };  // a fatal signal under test leaves no core file behind
  setrlimit(RLIMIT_CORE, &no_core);
  // The signal mask passes through fork and exec, so a signal blocked in the parent would
  // otherwise stay blocked in the program.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(v.argv[0], v.argv.data(), v.envp.data());
  WriteError("execve");
  _exit(127);
}

}  // namespace

// The floor of 0 matters to poll, which takes a negative timeout as no limit. Parts of a
// millisecond are cut: 0.9 ms left gives 0.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return int(std::max<long long>(0, left.count()));
}

ExitResult FromWaitStatus(int status) {
  ExitResult end;
  if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal_number = WTERMSIG(status);
  return end;
}

// SIGKILL cannot be caught, so the wait has no deadline of its own. A child that exited with 3
// just before the kill still reports 3, with timed_out set.
ExitResult KillAndReap(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ExitResult end = FromWaitStatus(status);
  end.timed_out = true;
  return end;
}

bool ReapIfEnded(pid_t pid, ExitResult* end) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) return false;
  *end = FromWaitStatus(status);
  return true;
}

// The child is asked once before the deadline is looked at, so one that has already ended keeps
// its real result even when the deadline has passed. Polling every 2 ms stands in for the timeout
// that waitpid lacks.
ExitResult ReapBefore(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return FromWaitStatus(status);
    if (done < 0 && errno != EINTR) return ExitResult{};
    if (Clock::now() >= deadline) return KillAndReap(pid);
    usleep(2000);
  }
}

std::string Describe(const ExitResult& end) {
  std::string text;
  if (end.signal_number != 0) {
    text = "killed by signal " + std::to_string(end.signal_number);
  } else {
    text = "exit status " + std::to_string(end.status);
  }
  if (end.timed_out) text += " after a timeout";
  return text;
}

PtyProcess::~PtyProcess() {
  Stop();
}

PtyProcess::PtyProcess(PtyProcess&& other) noexcept {
  *this = std::move(other);
}

// Stop() ends the child this object held. The -1 values left in other keep its destructor from
// killing the child or closing the master that moved here.
PtyProcess& PtyProcess::operator=(PtyProcess&& other) noexcept {
  if (this != &other) {
    Stop();
    master_ = std::exchange(other.master_, -1);
    pid_ = std::exchange(other.pid_, -1);
    reaped_ = std::exchange(other.reaped_, false);
    terminal_closed_ = std::exchange(other.terminal_closed_, false);
    exit_ = other.exit_;
    on_output_ = std::move(other.on_output_);
    pending_ = std::move(other.pending_);
    output_ = std::move(other.output_);
    error_ = std::move(other.error_);
    before_ = other.before_;
    after_ = other.after_;
  }
  return *this;
}

bool PtyProcess::Start(const PtyLaunch& launch) {
  if (launch.argv.empty() || launch.argv[0].empty()) {
    error_ = "no program to run";
    return false;
  }
  ExecVectors v;
  BuildExecVectors(launch, &v);
  // The child waits on this pipe until the settings before the run have been read and the keys
  // typed ahead are in.
  int start_gate[2];
  if (pipe2(start_gate, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + strerror(errno);
    return false;
  }
  struct winsize size {};
  size.ws_col = (unsigned short)launch.columns;
  size.ws_row = (unsigned short)launch.rows;
  pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
  if (pid < 0) {
    error_ = std::string("forkpty: ") + strerror(errno);
    close(start_gate[0]);
    close(start_gate[1]);
    return false;
  }
  if (pid == 0) {
    // The child's own copy of the write end has to go, or the read below would never see the end
    // of file that the parent's close produces.
    close(start_gate[1]);
    char byte;
    while (read(start_gate[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ExecChild(launch, v);
  }
  pid_ = pid;
  reaped_ = false;
  terminal_closed_ = false;
  close(start_gate[0]);
  // The child is still held at the gate, so these are the settings before the program can touch
  // them.
  tcgetattr(master_, &before_);
  // Non-blocking, so that writing keys cannot hang while the program itself is blocked on output
  // that Pump has yet to read.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  if (!launch.typed_ahead.empty()) {
    // The line discipline takes input in on its own time; its echo shows that the keys are in
    // the input queue before the program starts.
    (void)!write(master_, launch.typed_ahead.data(), launch.typed_ahead.size());
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    // An echo can be longer than its key: "n\r" is 2 bytes and, with the usual cooked settings,
    // comes back as 3. Without an echo the program starts anyway after the 2 seconds.
    while (output_.size() < launch.typed_ahead.size() && Clock::now() < deadline) {
      if (Pump(50) == kClosed) break;
    }
  }
  // Closing the last write end releases the child. A failed chdir, redirection or execve comes
  // after this, so it shows as exit status 127 and not as false from Start.
  close(start_gate[1]);
  return true;
}

int PtyProcess::Pump(int timeout_ms) {
  if (master_ < 0 || terminal_closed_) return kClosed;
  struct pollfd wait_for {
    // POLLOUT is asked for only with bytes to send: a terminal is nearly always writable, and poll
    // would return at once in idle rounds.
    master_, short(POLLIN | (pending_.empty() ? 0 : POLLOUT)), 0
  };
  int ready = poll(&wait_for, 1, timeout_ms);
  if (ready < 0) return errno == EINTR ? 0 : kClosed;
  if (ready == 0) return 0;
  int received = 0;
  // A hangup can come with output still unread, so the read decides whether the terminal counts as
  // closed.
  if (wait_for.revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[65536];
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count > 0) {
      output_.append(buffer, size_t(count));
      if (on_output_) on_output_(std::string_view(buffer, size_t(count)));
      received = int(count);
    } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
      terminal_closed_ = true;  // EIO: every slave side is closed, the program has gone
      return kClosed;
    }
  }
  // Replies that on_output_ queued in this round wait for the next one unless POLLOUT was already
  // asked for. A partial write drops just the bytes sent, so the order holds.
  if ((wait_for.revents & POLLOUT) && !pending_.empty()) {
    ssize_t written = write(master_, pending_.data(), pending_.size());
    if (written > 0) pending_.erase(0, size_t(written));
  }
  return received;
}

// New keys go behind queued replies, and success means that both were handed to the terminal, not
// that the program has read them. After a timeout the rest stays in pending_ and later rounds
// still send it.
bool PtyProcess::Type(std::string_view bytes, std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  pending_.append(bytes);
  while (!pending_.empty()) {
    if (Clock::now() >= deadline || Pump(std::min(RemainingMs(deadline), 50)) == kClosed) {
      return false;
    }
  }
  return true;
}

bool PtyProcess::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    if (Pump(std::min(RemainingMs(deadline), 50)) == kClosed) return done();
  }
}

// The search runs over the collected output, so a marker split over two reads is found. In "? : n?
// : " a from of 4 skips the first prompt and matches at 5.
bool PtyProcess::ReadUntil(std::string_view marker, size_t from,
                           std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&] { return output_.size() >= from && output_.find(marker, from) != std::string::npos; },
      timeout);
}

void PtyProcess::ReadFor(std::chrono::milliseconds period) {
  Clock::time_point deadline = Clock::now() + period;
  do {
    if (Pump(std::min(RemainingMs(deadline), 50)) == kClosed) {
      usleep(1000);  // nothing more to read: just let the time pass
    }
  } while (Clock::now() < deadline);
}

// Each arrival restarts the quiet time. With quiet 50 and longest 1000, bytes at 30 and 70 ms end
// the wait at about 120 ms.
void PtyProcess::Settle(std::chrono::milliseconds quiet, std::chrono::milliseconds longest) {
  Clock::time_point deadline = Clock::now() + longest;
  Clock::time_point quiet_until = Clock::now() + quiet;
  while (Clock::now() < deadline && Clock::now() < quiet_until) {
    int received = Pump(RemainingMs(std::min(deadline, quiet_until)));
    if (received == kClosed) return;
    if (received > 0) quiet_until = Clock::now() + quiet;
  }
}

// running() keeps kill away from pid -1, which would signal every process it may reach, and from a
// reaped pid, which the system can reuse.
void PtyProcess::SendSignal(int signal_number) {
  if (running()) kill(pid_, signal_number);
}

bool PtyProcess::WaitForStop(std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  while (running()) {
    int status;
    pid_t done = waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (done == pid_) {
      if (WIFSTOPPED(status)) return true;
      // An ending can be collected only once, so it is kept here for a later WaitForExit.
      reaped_ = true;
      exit_ = FromWaitStatus(status);
      return false;
    }
    if (Clock::now() >= deadline) return false;
    if (Pump(std::min(RemainingMs(deadline), 5)) == kClosed) usleep(1000);
  }
  return false;
}

void PtyProcess::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtyProcess::Resize(int columns, int rows) {
  struct winsize size {};
  size.ws_col = (unsigned short)columns;
  size.ws_row = (unsigned short)rows;
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

ExitResult PtyProcess::WaitForExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return exit_;
  Clock::time_point deadline = Clock::now() + timeout;
  // Read to the end first, so that the program never blocks on a full terminal.
  while (master_ >= 0 && !terminal_closed_ && Clock::now() < deadline) {
    Pump(std::min(RemainingMs(deadline), 50));
    int status;
    if (!reaped_ && waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      exit_ = FromWaitStatus(status);
      // The program is gone: what it wrote is still there to read, then EIO.
      while (Pump(100) > 0) {
      }
      break;
    }
  }
  // Still not reaped when the deadline passed or the terminal closed first. ReapBefore gets the
  // same deadline, so the timeout covers reading and reaping together.
  if (!reaped_) {
    exit_ = ReapBefore(pid_, deadline);
    reaped_ = true;
    while (Pump(0) > 0) {
    }
  }
  if (master_ >= 0) tcgetattr(master_, &after_);
  return exit_;
}

void PtyProcess::Stop() {
  if (running()) {
    KillAndReap(pid_);
    reaped_ = true;
  }
  CloseMaster();
}

termios PtyProcess::CurrentSettings() const {
  termios now{};
  if (master_ >= 0) tcgetattr(master_, &now);
  return now;
}

ExitResult RunProgramWithoutTerminal(const PtyLaunch& launch, std::string* out,
                                     std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  PtyLaunch child = launch;  // standard input is /dev/null, standard output the pipe
  child.stdin_path.clear();
  child.stdout_path.clear();
  ExecVectors v;
  BuildExecVectors(child, &v);
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return ExitResult{};
  pid_t pid = fork();
  if (pid < 0) return ExitResult{};
  if (pid == 0) {
    setsid();  // a new session has no controlling terminal
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    ExecChild(child, v);
  }
  // With the parent's write end open, the read below would never report the end of output.
  close(output[1]);
  out->clear();
  for (;;) {
    struct pollfd wait_for {
      output[0], POLLIN, 0
    };
    int ready = poll(&wait_for, 1, std::min(RemainingMs(deadline), 50));
    if (ready > 0) {
      char buffer[4096];
      ssize_t count = read(output[0], buffer, sizeof buffer);
      if (count > 0) {
        out->append(buffer, size_t(count));
        continue;
      }
      if (count == 0 || errno != EINTR) break;
    }
    if (Clock::now() >= deadline) break;
  }
  close(output[0]);
  return ReapBefore(pid, deadline);
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_line == b.c_line &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// The speeds, c_line and the other control characters are left out, so two settings that
// SameSettings tells apart can read the same here.
std::string DescribeSettings(const termios& s) {
  char text[128];
  std::snprintf(text, sizeof text, "iflag %#o oflag %#o cflag %#o lflag %#o vmin %d vtime %d",
                unsigned(s.c_iflag), unsigned(s.c_oflag), unsigned(s.c_cflag), unsigned(s.c_lflag),
                s.c_cc[VMIN], s.c_cc[VTIME]);
  return text;
}
