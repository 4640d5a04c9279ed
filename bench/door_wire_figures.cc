// The door's wire: the bytes that come back on the caller's telnet socket for each key typed in
// code page 437, once the answer's colour is set (one for every character; 0xFF, telnet's IAC,
// doubled); and the time from the connection to the whole first screen for three callers (one
// that answers the window size and the position requests, one that refuses the window size and
// answers the requests, one that answers nothing), against a floor that sends the negotiation
// and draws at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

#include "figures.h"
#include "pty_child.h"
#include "round_order.h"

namespace {

constexpr char kBytesGroup[] = "bytes on the wire per key, cp437";
constexpr char kFirstScreenGroup[] = "door first screen";
constexpr char kApplyQuestion[] = "[Y/N] ? : ";
constexpr int kTimeoutMs = 5000;

// A program on one end of a loopback connection; the driver holds the other end.
struct SocketChild {
  pid_t pid = -1;
  int fd = -1;
  std::string received;
};

// A connected pair on 127.0.0.1: *near for the driver, *far (not close-on-exec) for the child.
bool LoopbackPair(int* near, int* far) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bool ok = listener >= 0 &&
            bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  *near = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  ok = ok && *near >= 0 &&
       connect(*near, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  *far = ok ? accept4(listener, nullptr, nullptr, 0) : -1;
  if (listener >= 0) close(listener);
  if (*far < 0) {
    if (*near >= 0) close(*near);
    return false;
  }
  int on = 1;
  setsockopt(*near, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return true;
}

// Starts the program with "{fd}" in its arguments replaced by the far end's number.
bool StartOnSocket(const std::vector<std::string>& argv_words, const std::string& work,
                   SocketChild* child) {
  int near = -1, far = -1;
  if (!LoopbackPair(&near, &far)) return false;
  std::vector<std::string> words = argv_words;
  for (std::string& w : words) {
    if (w == "{fd}") w = std::to_string(far);
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(work.c_str()) != 0) _exit(127);
    signal(SIGPIPE, SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(far);
  if (pid < 0) {
    close(near);
    return false;
  }
  child->pid = pid;
  child->fd = near;
  return true;
}

// Reads until the text has come after byte `from`; false on timeout or the end.
bool ReadUntil(SocketChild* child, std::string_view text, size_t from, int timeout_ms) {
  int64_t deadline = NowNanoseconds() + int64_t(timeout_ms) * 1'000'000;
  while (child->received.find(text, from) == std::string::npos) {
    int left = int((deadline - NowNanoseconds()) / 1'000'000);
    if (left <= 0) return false;
    struct pollfd p = {child->fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buffer[4096];
    ssize_t count = read(child->fd, buffer, sizeof buffer);
    if (count <= 0) return false;
    child->received.append(buffer, size_t(count));
  }
  return true;
}

// Reads what comes until the connection is quiet for quiet_ms.
void ReadQuiet(SocketChild* child, int quiet_ms) {
  for (;;) {
    struct pollfd p = {child->fd, POLLIN, 0};
    if (poll(&p, 1, quiet_ms) <= 0) return;
    char buffer[4096];
    ssize_t count = read(child->fd, buffer, sizeof buffer);
    if (count <= 0) return;
    child->received.append(buffer, size_t(count));
  }
}

void Stop(SocketChild* child) {
  if (child->fd >= 0) close(child->fd);  // the caller hangs up
  if (child->pid > 0) {
    int status;
    for (int i = 0; i < 200 && waitpid(child->pid, &status, WNOHANG) == 0; ++i) usleep(5000);
    if (waitpid(child->pid, &status, WNOHANG) == 0) {
      kill(child->pid, SIGKILL);
      while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  *child = SocketChild{};
}

// One key sent, until its echo has come back; microseconds, or -1.
double TimeSocketEcho(SocketChild* child, char key) {
  size_t from = child->received.size();
  int64_t start = NowNanoseconds();
  if (write(child->fd, &key, 1) != 1) return -1;
  if (!ReadUntil(child, std::string_view(&key, 1), from, 2000)) return -1;
  return double(NowNanoseconds() - start) / 1000.0;
}

// The bytes that come back for one key at the form's alias question, after its colour is set.
void MeasureBytesPerKey(const Settings& settings, Report* report) {
  struct Key {
    const char* name;
    char byte;
  };
  const Key keys[] = {{"'a'", 'a'},
                      {"e acute (0x82)", '\x82'},
                      {"square (0xFE)", '\xFE'},
                      {"no-break blank (0xFF, sent as IAC IAC)", '\xFF'}};
  std::vector<Candidate> candidates;
  std::vector<std::vector<double>> samples;
  for (const Key& key : keys) {
    SocketChild child;
    std::vector<double> counts;
    if (StartOnSocket({settings.qorapp, "--socket", "{fd}", "--charset", "cp437"}, settings.work,
                      &child) &&
        ReadUntil(&child, "[Y/N] ? : ", 0, kTimeoutMs) && TimeSocketEcho(&child, 'x') >= 0) {
      for (int i = 0; i < 20; ++i) {
        ReadQuiet(&child, 20);
        size_t before = child.received.size();
        // A 0xFF goes to the form as IAC IAC, as a telnet client sends it.
        std::string sent = key.byte == '\xFF' ? std::string("\xFF\xFF") : std::string(1, key.byte);
        if (write(child.fd, sent.data(), sent.size()) != ssize_t(sent.size())) break;
        ReadQuiet(&child, 50);
        counts.push_back(double(child.received.size() - before));
      }
    }
    Stop(&child);
    if (counts.empty()) {
      report->notes.push_back(std::string("bytes per key: no figure for ") + key.name);
      continue;
    }
    candidates.push_back({std::string("qorapp, key ") + key.name, {}, ""});
    samples.push_back(counts);
  }
  // Each key is its own row: no baseline among them.
  for (size_t i = 0; i < candidates.size(); ++i) {
    AddRows(report, kBytesGroup, "bytes", {candidates[i]}, {samples[i]});
    const Row* row = FindRow(*report, kBytesGroup, candidates[i].name);
    // 0xFF is one character too, but telnet doubles it on the wire.
    double due = candidates[i].name.find("0xFF") != std::string::npos ? 2 : 1;
    bool met = row != nullptr && row->summary.median == due;
    report->verdicts.push_back(
        {"bytes per key in cp437, " + candidates[i].name + ": " + std::to_string(int(due)), met,
         row ? std::to_string(row->summary.median) : "no figure"});
  }
}

// How the caller at the other end answers what the door sends.
struct Answering {
  const char* name;
  bool window_size;  // answers DO NAWS with its size; otherwise refuses it
  bool reports;      // answers position requests (a UTF-8 terminal of 80x25)
  bool silent;       // answers nothing at all
};

// Reads and answers until the first screen's question has come; microseconds from the start, or
// -1.
double TimeFirstScreen(SocketChild* child, const Answering& answering, int64_t start) {
  static const std::string kDoNaws = "\xFF\xFD\x1F";
  // NAWS 80x25; the zero bytes kept by the literal's length.
  static const std::string kWillNaws("\xFF\xFB\x1F\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0", 12);
  static const std::string kWontNaws = "\xFF\xFC\x1F";
  static const std::string kRequest = "\x1b[6n";
  const std::string reports[2] = {"\x1b[1;1R", "\x1b[25;80R"};
  size_t looked = 0;  // what has been answered so far
  int requests = 0;
  int64_t deadline = start + int64_t(kTimeoutMs) * 1'000'000;
  while (child->received.find(kApplyQuestion) == std::string::npos) {
    int left = int((deadline - NowNanoseconds()) / 1'000'000);
    if (left <= 0) return -1;
    struct pollfd p = {child->fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buffer[4096];
    ssize_t count = read(child->fd, buffer, sizeof buffer);
    if (count <= 0) return -1;
    child->received.append(buffer, size_t(count));
    if (answering.silent) continue;
    std::string answer;
    size_t answered = looked;  // the end of the last command or request answered
    for (size_t at = looked; at < child->received.size(); ++at) {
      if (child->received.compare(at, kDoNaws.size(), kDoNaws) == 0) {
        answer += answering.window_size ? kWillNaws : kWontNaws;
        answered = at + kDoNaws.size();
      } else if (child->received.compare(at, kRequest.size(), kRequest) == 0) {
        if (answering.reports && requests < 2) answer += reports[requests];
        ++requests;
        answered = at + kRequest.size();
      }
      if (answered > at) at = answered - 1;
    }
    // A command or a request cut by the end of a read is looked at again with the rest.
    size_t tail = child->received.size() - std::min(child->received.size(), kRequest.size() - 1);
    looked = std::max(answered, tail);
    if (!answer.empty() && write(child->fd, answer.data(), answer.size()) != ssize_t(answer.size()))
      return -1;
  }
  return double(NowNanoseconds() - start) / 1e3;
}

void MeasureFirstScreen(const Settings& settings, Report* report) {
  const Answering callers[] = {
      {"a caller answering NAWS and the position requests", true, true, false},
      {"a caller refusing NAWS, answering the position requests", false, true, false},
      {"a caller answering nothing", false, false, true},
  };
  const Candidate programs[] = {
      {"C floor: the negotiation, then the screen",
       {FloorPath(settings, "floor_first_screen", "glibc", report), "{fd}"},
       kApplyQuestion},
      {"qorapp --socket", {settings.qorapp, "--socket", "{fd}"}, kApplyQuestion},
  };
  int rounds = settings.quick ? 5 : std::max(10, settings.rounds / 2);
  // samples[caller][program]
  std::vector<std::vector<std::vector<double>>> samples(
      std::size(callers), std::vector<std::vector<double>>(std::size(programs)));
  for (int round = 0; round < rounds; ++round) {
    for (size_t c : RoundOrder(std::size(callers))) {
      for (size_t p : RoundOrder(std::size(programs))) {
        SocketChild child;
        int64_t start = NowNanoseconds();
        double taken = StartOnSocket(programs[p].argv, settings.work, &child)
                           ? TimeFirstScreen(&child, callers[c], start)
                           : -1;
        Stop(&child);
        if (taken >= 0) samples[c][p].push_back(taken);
      }
    }
  }
  for (size_t c = 0; c < std::size(callers); ++c) {
    std::string group = std::string(kFirstScreenGroup) + ", " + callers[c].name;
    std::vector<Candidate> candidates(std::begin(programs), std::end(programs));
    AddRows(report, group, "us", candidates, samples[c]);
    const Row* floor = FindRow(*report, group, programs[0].name);
    const Row* form = FindRow(*report, group, programs[1].name);
    if (floor == nullptr || form == nullptr || form->summary.count == 0) {
      report->notes.push_back(group + ": no figure");
      continue;
    }
    if (callers[c].silent) {
      double taken_ms = form->summary.median / 1e3;
      report->verdicts.push_back(
          {group + ": at most 550 ms", taken_ms <= 550, std::to_string(taken_ms) + " ms"});
    } else {
      double behind = (form->summary.median - floor->summary.median) / 1e3;
      report->verdicts.push_back({group + ": at most 20 ms after the floor", behind <= 20,
                                  std::to_string(behind) + " ms after"});
    }
  }
}

}  // namespace

void MeasureDoorWireFigures(const Settings& settings, Report* report) {
  MeasureBytesPerKey(settings, report);
  MeasureFirstScreen(settings, report);
}
