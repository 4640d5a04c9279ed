// Starting the benchmark's programs on a pty or without one.
#include "pty_child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

// Only differences between two calls mean anything; a change of the wall clock does not disturb
// them.
int64_t NowNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

namespace {

// The pointers lead into the strings of words, so words must outlive them unchanged. The null at
// the end is how posix_spawn finds the end of each list.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

bool StartOnPty(const std::vector<std::string>& argv, PtyChild* child) {
  PtyLaunch launch{.argv = argv,
                   .environment = {"TERM=xterm-256color", "LC_ALL=C.UTF-8",
                                   "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/tmp"}};
  *child = PtyChild();
  return child->Start(launch);
}

int RunPlain(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::string& directory) {
  // Copies, because posix_spawn wants char* without const; they live until the program has been
  // waited for.
  std::vector<std::string> words = argv;
  std::vector<std::string> variables_text = environment;
  std::vector<char*> arguments = Pointers(words);
  std::vector<char*> variables = Pointers(variables_text);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard error is not redirected, so a program's complaints still show up where the
  // benchmark's own do.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid;
  int error =
      posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(), variables.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error instead of setting errno.
  if (error != 0) return -1;
  int status = 0;
  // A signal handled here can interrupt the wait, which then starts again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
