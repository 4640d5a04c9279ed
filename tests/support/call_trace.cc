/*
 * Runs strace on a process that has already started, with the trace going to a log file, and picks
 * out of that log the calls made between two typed keys. Attach comes first, TypeUntilFollowed
 * then shows that the log is filling, and Stop ends strace before it reads back the lines that
 * CallsOfKeys cuts. tracer_ is above 0 just while a strace child is still to be reaped.
 */
#include "tests/support/call_trace.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

// The tracer's pid from the process's status, 0 when it is not traced.
long TracerOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10));
  }
  return 0;
}

bool IsReadOf(const std::string& line, char key) {
  // strace writes a read of one key as read(0, "b", 1) = 1, so the quotes on both sides match b
  // alone and not a read that took "bc".
  return line.rfind("read(", 0) == 0 &&
         line.find(std::string(", \"") + key + "\",") != std::string::npos;
}

}  // namespace

CallTrace::~CallTrace() {
  if (tracer_ > 0) Stop();
}

bool CallTrace::Attach(pid_t pid) {
  std::string target = std::to_string(pid);
  tracer_ = fork();
  if (tracer_ < 0) return false;
  if (tracer_ == 0) {
    execl("/usr/bin/strace", "strace", "-qq", "-o", log_path_.c_str(), "-p", target.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int tries = 0; tries < 500; ++tries) {
    if (TracerOf(pid) == tracer_) return true;
    int status;
    // A strace that ends early, with 127 if it could not be executed, is reaped here; -1 then
    // keeps Stop from signalling a pid that is no longer ours.
    if (waitpid(tracer_, &status, WNOHANG) == tracer_) {
      tracer_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Stop();
  return false;
}

bool CallTrace::TypeUntilFollowed(const std::string& keys,
                                  const std::function<bool(char)>& type_key) {
  for (char key : keys) {
    if (!type_key(key)) return false;
    // The read's line is complete once the read has returned, before the key's echo is written.
    std::ifstream log(log_path_);
    for (std::string line; std::getline(log, line);) {
      if (IsReadOf(line, key)) return true;
    }
  }
  return false;
}

std::vector<std::string> CallTrace::Stop() {
  if (tracer_ > 0) {
    kill(tracer_, SIGINT);  // strace detaches and ends
    int status;
    waitpid(tracer_, &status, 0);
    tracer_ = -1;
  }
  std::vector<std::string> calls;
  std::ifstream log(log_path_);
  for (std::string line; std::getline(log, line);) calls.push_back(line);
  return calls;
}

std::vector<std::string> CallsOfKeys(const std::vector<std::string>& calls, char first_key,
                                     char last_key) {
  size_t first = 0;
  while (first < calls.size() && !IsReadOf(calls[first], first_key)) ++first;
  // Without a read of first_key, first equals the size and this loop does not run.
  for (size_t last = first + 1; last < calls.size(); ++last) {
    if (IsReadOf(calls[last], last_key)) {
      return {calls.begin() + long(first), calls.begin() + long(last)};
    }
  }
  return {};
}

std::string Listed(const std::vector<std::string>& calls) {
  std::string all;
  for (const std::string& line : calls) all += line + "\n";
  return all;
}

std::string KeysNotWaitReadAndEcho(const std::vector<std::string>& calls, const std::string& echo) {
  std::vector<std::string> keys = CallsOfKeys(calls, 'b', 'j');
  const std::string expected[] = {"read(", echo, "ppoll("};
  bool each = keys.size() == 8 * 3;
  for (size_t i = 0; each && i < keys.size(); ++i) each = keys[i].rfind(expected[i % 3], 0) == 0;
  if (each) return "";
  return "the calls of keys b to i, not each a read, " + echo + " and ppoll(:\n" +
         Listed(keys.empty() ? calls : keys);
}
