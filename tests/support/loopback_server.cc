// Servers on 127.0.0.1 for the end-to-end tests: started with their own configuration, watched
// through /proc and their log, and stopped by their process id.
#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace {

// The inodes of the sockets the process holds open.
std::set<std::string> SocketInodes(pid_t pid) {
  std::set<std::string> inodes;
  std::string directory = "/proc/" + std::to_string(pid) + "/fd";
  DIR* fds = opendir(directory.c_str());
  // A process that has ended, or whose descriptors may not be read, gives an empty set.
  if (fds == nullptr) return inodes;
  while (struct dirent* entry = readdir(fds)) {
    char target[128];
    // readlink adds no terminator, so the string below is built from the length.
    ssize_t length = readlink((directory + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    std::string link(target, size_t(length));
    // In "socket:[12345]", 14 characters long, 8 are skipped and 14 - 9 = 5 are kept, which gives
    // "12345".
    if (link.rfind("socket:[", 0) == 0) inodes.insert(link.substr(8, link.size() - 9));
  }
  closedir(fds);
  return inodes;
}

}  // namespace

struct sockaddr_in Loopback(int port) {
  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  return address;
}

int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  struct sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  int port = 0;
  // Binding to port 0 makes the system choose; getsockname then tells which port it took. If
  // either call fails, the result is 0.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

bool AcceptsConnections(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  struct sockaddr_in address = Loopback(port);
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

bool ProcessListensOn(pid_t pid, int port) {
  std::set<std::string> inodes = SocketInodes(pid);
  if (inodes.empty()) return false;
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", unsigned(port));
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    // State 0A is a listening socket. The inode ties the row to this process, so another server on
    // the same port is not taken for it.
    if (address == local && state == "0A" && inodes.count(inode) != 0) return true;
  }
  return false;
}

size_t CountOccurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search goes on one character after each hit, so overlapping ones count: "aa" occurs twice
  // in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool LoopbackServer::Start(const std::vector<std::string>& argv, const std::string& log_path) {
  // The server's children may outlive it; as a subreaper this process can reap them.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  log_path_ = log_path;
  // execv wants writable strings, hence the copy. It is built before the fork, so the child need
  // not allocate memory.
  std::vector<std::string> words = argv;
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    int null = open("/dev/null", O_RDWR);
    // Truncated, so that WaitForLog does not count lines of an earlier run.
    int log_fd = open(log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null < 0 || log_fd < 0) _exit(127);
    dup2(null, STDIN_FILENO);
    dup2(log_fd, STDOUT_FILENO);
    dup2(log_fd, STDERR_FILENO);  // its log stays out of the test's output
    // Ignored signals and the blocked mask survive execv. Both are put back, or the server might
    // not react to the SIGTERM that stops it.
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  // True means only that the fork worked. A program that cannot be run exits with 127, which
  // WaitUntilListening notices.
  return true;
}

bool LoopbackServer::WaitUntilListening(int port, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  ExitResult end;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ProcessListensOn(pid_, port)) return true;
    if (ReapIfEnded(pid_, &end)) {
      // The process is reaped and its id may be given to another, so the destructor must not
      // signal it.
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // On a timeout the server still runs and pid_ is kept, so the destructor stops it.
  return false;
}

bool LoopbackServer::WaitForLog(const std::string& text, size_t count,
                                std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The whole log is read again each round. It is looked at before the clock, so even a zero
  // timeout gets one look, and more than count occurrences also satisfy the wait.
  while (CountOccurrences(Log(), text) < count) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

LoopbackServer::~LoopbackServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    ReapBefore(pid_, std::chrono::steady_clock::now() + std::chrono::seconds(2));  // then SIGKILL
  }
  // What it started and left running came to this process (a subreaper): reap it.
  int status;
  // At most 100 rounds, about two seconds if each one sleeps, so a program that stays on cannot
  // hang the test.
  for (int i = 0; i < 100; ++i) {
    // The -1 takes in every child of the test process, not just the server's. A child the test
    // started by other means is reaped here too, and its exit status is lost to its owner.
    pid_t done = waitpid(-1, &status, WNOHANG);
    if (done < 0) break;  // no child left
    if (done == 0) usleep(20000);
  }
}
