// Pipe sessions: fork with two pipes, a poll loop that writes keys and reads output in turn.
#include "tests/support/pipe_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tests/support/applicant_dialogue.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

PipeSession::PipeSession(const CallerTerminal& terminal)
    : screen_(terminal.columns, terminal.rows), replies_(terminal) {
  if (terminal.cp437) screen_.SpeakCp437();
  // The screen's answers are queued in replies_ instead of being written at once; Pump sends them
  // when due. The callback holds this, so the session must stay at its address.
  screen_.OnReply([this](std::string_view reply) { replies_.Add(reply); });
}

PipeSession::~PipeSession() {
  // Once reaped, the process id may belong to another process, so it must not be killed.
  if (pid_ > 0 && !reaped_) KillAndReap(pid_);
  if (input_ >= 0) close(input_);
  if (output_fd_ >= 0) close(output_fd_);
}

bool PipeSession::Start(const std::vector<std::string>& argv_words, const std::string& directory,
                        const std::vector<std::string>& environment) {
  std::vector<std::string> words = argv_words;
  // This is the program's whole environment: nothing is inherited from the test, only the caller's
  // strings are added.
  std::vector<std::string> env = {"TERM=ansi", "LC_ALL=C.UTF-8"};
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> argv, envp;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int in[2], out[2];
  // Close-on-exec matters here: if the program kept a copy of its input's write end, it would
  // never see the end of input. The copies made by dup2 lack the flag and stay open.
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    setsid();  // no controlling terminal
    if (chdir(directory.c_str()) != 0) _exit(127);
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  pid_ = pid;
  close(in[0]);
  // With this end left open here, reading the output would never come to an end after the program
  // exits.
  close(out[1]);
  input_ = in[1];
  output_fd_ = out[0];
  // Neither a full input pipe nor an empty output pipe may block Pump, which has to serve both.
  fcntl(input_, F_SETFL, O_NONBLOCK);
  fcntl(output_fd_, F_SETFL, O_NONBLOCK);
  return true;
}

bool PipeSession::Pump(int timeout_ms) {
  if (output_fd_ < 0) return false;
  // The terminal's answers go in when they are due, after what was typed before.
  pending_ += replies_.TakeDue();
  int reply_due = replies_.MsUntilNext();
  // The wait is cut to the next answer: with 100 ms asked for and an answer due in 30, poll waits
  // 30.
  if (reply_due >= 0) timeout_ms = std::min(timeout_ms, reply_due);
  struct pollfd fds[2] = {{output_fd_, POLLIN, 0}, {input_, POLLOUT, 0}};
  // The input is watched only when there is something to write. An idle pipe is nearly always
  // writable, and poll would return at once each time.
  int count = (input_ >= 0 && !pending_.empty()) ? 2 : 1;
  if (poll(fds, nfds_t(count), timeout_ms) <= 0) return true;
  // A closed pipe may report POLLHUP without POLLIN; it has to be read as well, to find the end.
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[4096];
    ssize_t n = read(output_fd_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, size_t(n));
      screen_.Feed(std::string_view(buffer, size_t(n)));
    } else if (n == 0 || errno != EAGAIN) {
      close(output_fd_);
      // From here on Pump returns false at once, which tells callers that no more output can come.
      output_fd_ = -1;
      return false;
    }
  }
  if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR))) {
    ssize_t n = write(input_, pending_.data(), pending_.size());
    if (n > 0) {
      // A pipe may take only part of the bytes; the rest stays for the next call.
      pending_.erase(0, size_t(n));
    } else if (n < 0 && errno != EAGAIN) {
      pending_.clear();  // the program closed its input
    }
  }
  return true;
}

bool PipeSession::Type(const std::string& bytes) {
  pending_ += bytes;
  // Success means pending_ is empty, not that the program has read the keys. It also becomes empty
  // when a write fails because the program closed its input.
  return PumpUntil([this](int ms) { return Pump(ms); }, [this] { return pending_.empty(); },
                   kDefaultWait);
}

void PipeSession::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

bool PipeSession::WaitUntil(const std::function<bool(const VtermScreen&)>& done,
                            std::chrono::milliseconds timeout) {
  return PumpUntil([this](int ms) { return Pump(ms); }, [&] { return done(screen_); }, timeout);
}

ExitResult PipeSession::WaitForExit(std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  while (!reaped_) {
    // Output is read while waiting, since a program facing a full pipe would block and never exit.
    // Slices of at most 20 ms let the exit be noticed soon.
    Pump(std::min(RemainingMs(deadline), 20));
    if (ReapIfEnded(pid_, &exit_)) {
      reaped_ = true;
      // The last output may still be in the pipe after the exit. It is read until the end or until
      // nothing is waiting; a child of the program may hold the pipe open, so the end may not
      // come.
      while (Pump(50)) {
        if (output_fd_ < 0) break;
        struct pollfd p = {output_fd_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
      }
      break;
    }
    if (Clock::now() >= deadline) {
      // Out of time: the program is killed, and exit_ tells of that end. Later calls return the
      // stored result.
      exit_ = KillAndReap(pid_);
      reaped_ = true;
    }
  }
  return exit_;
}

bool PipeSession::ReturnToBoard(std::chrono::milliseconds timeout) {
  return WaitUntil(AsksForTheReturnKey, timeout) && Type("\r");
}

bool PipeSession::RunsAfter(std::chrono::milliseconds time) {
  Clock::time_point deadline = Clock::now() + time;
  while (Clock::now() < deadline) {
    // Once the output is closed, Pump returns without waiting; the sleep keeps this loop from
    // spinning.
    if (!Pump(std::min(RemainingMs(deadline), 20))) usleep(20000);
  }
  if (reaped_) return false;
  if (!ReapIfEnded(pid_, &exit_)) return true;
  // The status is kept in exit_, so a later WaitForExit returns it without asking for the process
  // again.
  reaped_ = true;
  return false;
}

std::string PipeSession::Describe() const {
  constexpr size_t kTail = 1500;
  // Only the tail is shown: of 4000 bytes, those from 2500 on.
  size_t from = output_.size() > kTail ? output_.size() - kTail : 0;
  return screen_.Dump() +
         "last bytes received: " + EscapeBytes(std::string_view(output_).substr(from)) + "\n";
}
