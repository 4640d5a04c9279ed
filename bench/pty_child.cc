// Starting programs on a pty or without one, and reading what they draw.
#include "pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

int64_t NowNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

namespace {

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads once, waiting at most timeout_ms; false when the child is gone.
bool ReadOnce(PtyChild* child, int timeout_ms) {
  struct pollfd wait_for {
    child->master, POLLIN, 0
  };
  int ready = poll(&wait_for, 1, timeout_ms);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char buffer[65536];
  ssize_t count = read(child->master, buffer, sizeof buffer);
  if (count > 0) {
    child->output.append(buffer, size_t(count));
    return true;
  }
  return count < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace

bool StartOnPty(const std::vector<std::string>& argv, PtyChild* child) {
  // Everything the child needs is built before the fork.
  std::vector<std::string> words = argv;
  std::vector<std::string> environment = {"TERM=xterm-256color", "LC_ALL=C.UTF-8",
                                          "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/tmp"};
  std::vector<char*> arguments = Pointers(words);
  std::vector<char*> variables = Pointers(environment);
  struct winsize size {};
  size.ws_col = 80;
  size.ws_row = 25;
  child->output.clear();
  child->pid = forkpty(&child->master, nullptr, nullptr, &size);
  if (child->pid < 0) return false;
  if (child->pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    execve(arguments[0], arguments.data(), variables.data());
    _exit(127);
  }
  fcntl(child->master, F_SETFD, FD_CLOEXEC);
  return true;
}

bool ReadUntil(PtyChild* child, std::string_view marker, size_t from, int timeout_ms) {
  int64_t deadline = NowNanoseconds() + int64_t(timeout_ms) * 1'000'000;
  for (;;) {
    if (child->output.size() >= from && child->output.find(marker, from) != std::string::npos) {
      return true;
    }
    int64_t left = deadline - NowNanoseconds();
    if (left <= 0) return false;
    if (!ReadOnce(child, int(left / 1'000'000) + 1)) return false;
  }
}

void ReadFor(PtyChild* child, int timeout_ms) {
  int64_t deadline = NowNanoseconds() + int64_t(timeout_ms) * 1'000'000;
  for (;;) {
    int64_t left = deadline - NowNanoseconds();
    if (left <= 0) return;
    if (!ReadOnce(child, int(left / 1'000'000) + 1)) return;
  }
}

bool Type(PtyChild* child, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(child->master, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(size_t(written));
  }
  return true;
}

int WaitForExit(PtyChild* child, int timeout_ms) {
  int64_t deadline = NowNanoseconds() + int64_t(timeout_ms) * 1'000'000;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(child->pid, &status, WNOHANG);
    if (done == child->pid) break;
    if (done < 0) return -1;
    if (NowNanoseconds() > deadline) {
      kill(child->pid, SIGKILL);
      waitpid(child->pid, &status, 0);
      break;
    }
    // Keep the pty drained, or a child with output left would block on it.
    if (!ReadOnce(child, 5)) {
      struct timespec pause {
        0, 1'000'000
      };
      nanosleep(&pause, nullptr);
    }
  }
  child->pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void StopChild(PtyChild* child) {
  if (child->pid > 0) {
    kill(child->pid, SIGKILL);
    waitpid(child->pid, nullptr, 0);
    child->pid = -1;
  }
  if (child->master >= 0) {
    close(child->master);
    child->master = -1;
  }
}

int RunPlain(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::string& directory) {
  std::vector<std::string> words = argv;
  std::vector<std::string> variables_text = environment;
  std::vector<char*> arguments = Pointers(words);
  std::vector<char*> variables = Pointers(variables_text);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid;
  int error =
      posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(), variables.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
