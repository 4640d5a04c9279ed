// The system calls of a running program as strace sees them once it is attached: for counting
// what each typed key costs after the program has started.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class CallTrace {
 public:
  explicit CallTrace(std::string log_path) : log_path_(std::move(log_path)) {}
  ~CallTrace();  // a trace still running is stopped
  CallTrace(const CallTrace&) = delete;
  CallTrace& operator=(const CallTrace&) = delete;

  // Attaches strace to the process and waits until it traces; false when it cannot.
  bool Attach(pid_t pid);
  // strace follows the calls a moment after it has attached, later on a loaded machine: types the
  // keys one at a time (type_key types one and waits for its echo) until the trace shows the read
  // of one. False when it shows none of them, or type_key fails.
  bool TypeUntilFollowed(const std::string& keys, const std::function<bool(char)>& type_key);
  // Detaches and returns the calls made meanwhile, one a line as strace wrote them.
  std::vector<std::string> Stop();

 private:
  std::string log_path_;
  pid_t tracer_ = -1;
};

// The calls from the first read(2) that took the key to the read that took the last key, which
// is left out: the calls of every key but the last. Empty when either read is not there.
std::vector<std::string> CallsOfKeys(const std::vector<std::string>& calls, char first_key,
                                     char last_key);

// Empty when the calls of keys b to i (those from the read of b to the read of j) are each the
// key's read, its echo (a call that begins with echo, such as "write(") and the wait for the next
// key; else what is wrong, with the calls.
std::string KeysNotWaitReadAndEcho(const std::vector<std::string>& calls, const std::string& echo);

// The calls one a line, for a failure message.
std::string Listed(const std::vector<std::string>& calls);
