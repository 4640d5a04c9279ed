// The pseudo-terminal sessions of the end-to-end tests: forkpty, a poll loop that writes keys and
// reads output in turn, and waits that end in a kill rather than a hang.
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

// Pump results besides a byte count.
constexpr int kClosed = -1;

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return int(std::max<long long>(0, left.count()));
}

// argv and envp, built before fork: the child may only call async-signal-safe functions.
struct ExecVectors {
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

void BuildExecVectors(const PtyOptions& options, ExecVectors* v) {
  v->arguments.push_back(options.program);
  for (const std::string& a : options.arguments) v->arguments.push_back(a);
  for (const char* fixed : {"TERM=xterm-256color", "LC_ALL=C.UTF-8"}) {
    std::string name(fixed, std::strchr(fixed, '=') + 1);
    bool overridden = std::any_of(options.environment.begin(), options.environment.end(),
                                  [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    if (!overridden) v->environment.push_back(fixed);
  }
  for (const std::string& e : options.environment) v->environment.push_back(e);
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

// The child's side after fork: working directory, limits, signals, then the program.
[[noreturn]] void ExecChild(const PtyOptions& options, ExecVectors& v) {
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
    WriteError("chdir");
    _exit(127);
  }
  if (!options.stdin_path.empty()) {
    int fd = open(options.stdin_path.c_str(), O_RDONLY);
    if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) {
      WriteError("stdin");
      _exit(127);
    }
    close(fd);
  }
  if (!options.stdout_path.empty()) {
    int fd = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) {
      WriteError("stdout");
      _exit(127);
    }
    close(fd);
  }
  // Ignored signals survive exec: give the program the defaults unless the test asks otherwise.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  if (options.file_size_limit >= 0) {
    struct rlimit limit {
      rlim_t(options.file_size_limit), rlim_t(options.file_size_limit)
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
  }
  struct rlimit no_core {
    0, 0
  };  // a fatal signal under test leaves no core file behind
  setrlimit(RLIMIT_CORE, &no_core);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(v.argv[0], v.argv.data(), v.envp.data());
  WriteError("execve");
  _exit(127);
}

ExitResult FromWaitStatus(int status) {
  ExitResult end;
  if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal_number = WTERMSIG(status);
  return end;
}

// Waits for the child until the deadline, then kills it.
ExitResult ReapBefore(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return FromWaitStatus(status);
    if (done < 0 && errno != EINTR) return ExitResult{};
    if (Clock::now() >= deadline) break;
    usleep(2000);
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ExitResult end = FromWaitStatus(status);
  end.timed_out = true;
  return end;
}

}  // namespace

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

PtySession::~PtySession() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
  if (own_directory_) RemoveDirectory(directory_);
}

bool PtySession::StartProgram(PtyOptions options) {
  if (options.program.empty()) {
    error_ = "no program to run";
    return false;
  }
  if (options.directory.empty()) {
    options.directory = MakeTemporaryDirectory();
    own_directory_ = true;
  }
  directory_ = options.directory;
  screen_ = std::make_unique<VtermScreen>(options.columns, options.rows);
  if (options.cp437_screen) screen_->SpeakCp437();
  screen_->OnReply([this](std::string_view reply) { pending_.append(reply); });

  ExecVectors v;
  BuildExecVectors(options, &v);
  // The child waits on this pipe until the settings before the run have been read.
  int start_gate[2];
  if (pipe2(start_gate, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + strerror(errno);
    return false;
  }
  struct winsize size {};
  if (options.size_known) {
    size.ws_col = (unsigned short)options.columns;
    size.ws_row = (unsigned short)options.rows;
  }
  pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
  if (pid < 0) {
    error_ = std::string("forkpty: ") + strerror(errno);
    close(start_gate[0]);
    close(start_gate[1]);
    return false;
  }
  if (pid == 0) {
    close(start_gate[1]);
    char byte;
    while (read(start_gate[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ExecChild(options, v);
  }
  pid_ = pid;
  close(start_gate[0]);
  tcgetattr(master_, &before_);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  if (!options.typed_ahead.empty()) {
    // The line discipline takes input in on its own time; its echo shows that the keys are in
    // the input queue before the program starts.
    (void)!write(master_, options.typed_ahead.data(), options.typed_ahead.size());
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    while (output_.size() < options.typed_ahead.size() && Clock::now() < deadline) {
      if (PumpOnce(50) < 0) break;
    }
  }
  close(start_gate[1]);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  return true;
}

bool PtySession::Pump(int timeout_ms) {
  return PumpOnce(timeout_ms) != kClosed;
}

int PtySession::PumpOnce(int timeout_ms) {
  if (master_ < 0 || terminal_closed_) return kClosed;
  struct pollfd wait_for {
    master_, short(POLLIN | (pending_.empty() ? 0 : POLLOUT)), 0
  };
  int ready = poll(&wait_for, 1, timeout_ms);
  if (ready < 0) return errno == EINTR ? 0 : kClosed;
  if (ready == 0) return 0;
  int received = 0;
  if (wait_for.revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[4096];
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count > 0) {
      output_.append(buffer, size_t(count));
      screen_->Feed(std::string_view(buffer, size_t(count)));
      received = int(count);
    } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
      terminal_closed_ = true;  // EIO: every slave side is closed, the program has gone
      return kClosed;
    }
  }
  if ((wait_for.revents & POLLOUT) && !pending_.empty()) {
    ssize_t written = write(master_, pending_.data(), pending_.size());
    if (written > 0) pending_.erase(0, size_t(written));
  }
  return received;
}

bool PtySession::Type(std::string_view bytes, std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  pending_.append(bytes);
  while (!pending_.empty()) {
    if (Clock::now() >= deadline || !Pump(std::min(RemainingMs(deadline), 50))) return false;
  }
  return true;
}

bool PtySession::WaitUntil(const std::function<bool(const VtermScreen&)>& done,
                           std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (done(*screen_)) return true;
    if (Clock::now() >= deadline) return false;
    if (!Pump(std::min(RemainingMs(deadline), 50))) return done(*screen_);
  }
}

bool PtySession::WaitForText(int row, std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&](const VtermScreen& s) { return s.RowContains(row, text); }, timeout);
}

void PtySession::ReadFor(std::chrono::milliseconds period) {
  Clock::time_point deadline = Clock::now() + period;
  while (Clock::now() < deadline) {
    if (!Pump(std::min(RemainingMs(deadline), 50))) {
      usleep(1000);  // nothing more to read: just let the time pass
    }
  }
}

void PtySession::SendSignal(int signal_number) {
  if (pid_ > 0 && !reaped_) kill(pid_, signal_number);
}

bool PtySession::WaitForStop(std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  while (!reaped_) {
    int status;
    pid_t done = waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (done == pid_) {
      if (WIFSTOPPED(status)) return true;
      reaped_ = true;
      exit_ = FromWaitStatus(status);
      return false;
    }
    if (Clock::now() >= deadline) return false;
    if (!Pump(std::min(RemainingMs(deadline), 5))) usleep(1000);
  }
  return false;
}

void PtySession::Resize(int columns, int rows) {
  struct winsize size {};
  size.ws_col = (unsigned short)columns;
  size.ws_row = (unsigned short)rows;
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

ExitResult PtySession::WaitForExit(std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  // Read to the end first, so that the program never blocks on a full terminal.
  while (master_ >= 0 && !terminal_closed_ && Clock::now() < deadline) {
    PumpOnce(std::min(RemainingMs(deadline), 50));
    int status;
    if (!reaped_ && waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      exit_ = FromWaitStatus(status);
      // The program is gone: what it wrote is still there to read, then EIO.
      while (PumpOnce(100) > 0) {
      }
      break;
    }
  }
  if (!reaped_) {
    exit_ = ReapBefore(pid_, deadline);
    reaped_ = true;
    while (PumpOnce(0) > 0) {
    }
  }
  if (master_ >= 0) tcgetattr(master_, &after_);
  return exit_;
}

termios PtySession::CurrentSettings() const {
  termios now{};
  if (master_ >= 0) tcgetattr(master_, &now);
  return now;
}

std::string PtySession::Describe() const {
  std::string text = screen_ ? screen_->Dump() : std::string("(not started: " + error_ + ")\n");
  constexpr size_t kTail = 1500;
  size_t from = output_.size() > kTail ? output_.size() - kTail : 0;
  text += "last bytes received: " + EscapeBytes(std::string_view(output_).substr(from)) + "\n";
  return text;
}

ExitResult RunProgramWithoutTerminal(const PtyOptions& options, std::string* out,
                                     std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  ExecVectors v;
  BuildExecVectors(options, &v);
  PtyOptions child = options;  // standard input is /dev/null, standard output the pipe
  child.stdin_path.clear();
  child.stdout_path.clear();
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

std::string DescribeSettings(const termios& s) {
  char text[128];
  std::snprintf(text, sizeof text, "iflag %#o oflag %#o cflag %#o lflag %#o vmin %d vtime %d",
                unsigned(s.c_iflag), unsigned(s.c_oflag), unsigned(s.c_cflag), unsigned(s.c_lflag),
                s.c_cc[VMIN], s.c_cc[VTIME]);
  return text;
}

std::string MakeTemporaryDirectory() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/qor-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

void RemoveDirectory(const std::string& path) {
  if (path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
