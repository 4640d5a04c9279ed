// A child process runner that never hangs a test.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

bool ChildResult::ExitedWith(int code) const {
  return !timed_out && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == code;
}

namespace {

std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& string : strings) pointers.push_back(const_cast<char*>(string.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

int64_t NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

ChildResult RunChild(const ChildOptions& options) {
  ChildResult result;
  TempDir output_directory;  // outside the program's directory, so its listing stays clean
  std::string output_path = output_directory.path + "/output";
  std::string errors_path = output_directory.path + "/errors";
  // Everything the child needs is made before fork: the test binary may have threads.
  std::vector<char*> arguments = Pointers(options.arguments);
  std::vector<char*> environment = Pointers(options.environment);
  int output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int errors = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (output < 0 || errors < 0) std::abort();

  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    if (chdir(options.directory.c_str()) != 0) _exit(126);
    dup2(output, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    // Dispositions survive exec: set the ones the test means, whatever the test runner had.
    signal(SIGINT, options.ignore_interrupts ? SIG_IGN : SIG_DFL);
    signal(SIGQUIT, options.ignore_interrupts ? SIG_IGN : SIG_DFL);
    signal(SIGHUP, options.ignore_hangups ? SIG_IGN : SIG_DFL);
    signal(SIGTERM, options.ignore_hangups ? SIG_IGN : SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    struct rlimit no_core = {0, 0};  // a program ended by SIGQUIT leaves no core file
    setrlimit(RLIMIT_CORE, &no_core);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (options.process_limit != 0) {
      struct rlimit processes = {rlim_t(options.process_limit), rlim_t(options.process_limit)};
      if (setrlimit(RLIMIT_NPROC, &processes) != 0) _exit(125);
    }
    if (options.uid != -1 && (setgroups(0, nullptr) != 0 || setgid(gid_t(options.uid)) != 0 ||
                              setuid(uid_t(options.uid)) != 0)) {
      _exit(125);
    }
    execve(arguments[0], arguments.data(), environment.data());
    _exit(127);
  }
  close(output);
  close(errors);
  if (child < 0) std::abort();
  setpgid(child, child);  // also here, so the group exists before while_running sends to it

  int64_t deadline = NowMs() + options.timeout_ms;
  while (true) {
    pid_t ended = waitpid(child, &result.wait_status, WNOHANG);
    if (ended == child) break;
    if (NowMs() > deadline) {
      kill(-child, SIGKILL);
      waitpid(child, &result.wait_status, 0);
      result.timed_out = true;
      break;
    }
    if (options.while_running) options.while_running(child);
    usleep(2000);
  }
  kill(-child, SIGKILL);  // anything the program left running in its group
  result.output = ReadFile(output_path);
  result.errors = ReadFile(errors_path);
  return result;
}
