// Many door sessions at once, each a form on a loopback telnet socket as a board starts it: the
// memory each session takes (its proportional set size) and the echo of a key in ten of them,
// at 10, 100 and 500 sessions, against the C floors that echo on a socket: the plain one (read,
// write), the target's floor, and the one that waits in ppoll as the form does, for reference.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "figures.h"
#include "process_memory.h"
#include "pty_child.h"
#include "round_order.h"

namespace {

constexpr int kFew = 10;  // the sessions whose echo is timed
constexpr int kKeysEach = 20;
constexpr int kReadyTimeoutMs = 10000;
constexpr char kApplyQuestion[] = "[Y/N] ? : ";
constexpr char kFloorReady[] = "> ";
// The caller will not tell its window size, and the form is told its character set (--charset),
// so that it waits for no answer.
constexpr char kWontNaws[] = "\xFF\xFC\x1F";
constexpr char kPssFigure[] = "door PSS per session";
constexpr char kEchoFigure[] = "door echo";
constexpr char kFairFloorSuffix[] = ", against the ppoll floor";

// One session: the program's process and the caller's end of its connection.
struct Session {
  pid_t pid = -1;
  int fd = -1;
  std::string received;
};

std::vector<int> SessionCounts(const Settings& settings) {
  if (settings.quick) return {10, 100};
  return {10, 100, 500};
}

std::string EchoFigure(int count) {
  return std::string(kEchoFigure) + ", " + std::to_string(count) + " sessions";
}

// A listener on 127.0.0.1 with a port of the system's choice; -1 when none could be made.
int Listen(int* port) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1024) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) close(listener);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return listener;
}

// Reads what is there within timeout_ms; false at the end of the connection.
bool Receive(Session* session, int timeout_ms) {
  struct pollfd wait_for = {session->fd, POLLIN, 0};
  if (poll(&wait_for, 1, timeout_ms) <= 0) return true;
  char buffer[8192];
  ssize_t n = recv(session->fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n == 0) return false;
  if (n > 0) session->received.append(buffer, size_t(n));
  return true;
}

bool ReceiveUntil(Session* session, const std::string& marker, size_t from, int timeout_ms) {
  int64_t deadline = NowNanoseconds() + int64_t(timeout_ms) * 1000000;
  while (session->received.find(marker, from) == std::string::npos) {
    if (NowNanoseconds() >= deadline || !Receive(session, 10)) return false;
  }
  return true;
}

// Calls the listener, accepts, and starts the program with the accepted socket inherited
// ("{fd}" in argv becomes its number); false when a step fails.
bool StartSession(int listener, int port, const std::vector<std::string>& argv, bool telnet,
                  const std::string& directory, Session* session) {
  session->fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  if (session->fd < 0 ||
      connect(session->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return false;
  }
  int one = 1;
  setsockopt(session->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  int form_end = accept4(listener, nullptr, nullptr, 0);  // inherited: not close-on-exec
  if (form_end < 0) return false;
  std::vector<std::string> words = argv;
  for (std::string& word : words) {
    if (word == "{fd}") word = std::to_string(form_end);
  }
  std::vector<char*> args;
  for (std::string& word : words) args.push_back(word.data());
  args.push_back(nullptr);
  std::string term = "TERM=ansi";
  char* envp[] = {term.data(), nullptr};
  session->pid = fork();
  if (session->pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(directory.c_str()) != 0) _exit(127);
    dup2(null, 0), dup2(null, 1), dup2(null, 2);
    execve(args[0], args.data(), envp);
    _exit(127);
  }
  close(form_end);
  if (session->pid < 0) return false;
  if (telnet && send(session->fd, kWontNaws, 3, MSG_NOSIGNAL) != 3) return false;
  return true;
}

void StopSessions(std::vector<Session>* sessions) {
  for (Session& session : *sessions) {
    if (session.pid > 0) kill(session.pid, SIGKILL);
  }
  for (Session& session : *sessions) {
    if (session.fd >= 0) close(session.fd);
    if (session.pid > 0) {
      int status;
      while (waitpid(session.pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  sessions->clear();
}

// One key to the session until it comes back, in microseconds (or -1); then an untimed
// Backspace, so that the line never fills.
double TimeOneEcho(Session* session, char key) {
  size_t from = session->received.size();
  int64_t start = NowNanoseconds();
  if (send(session->fd, &key, 1, MSG_NOSIGNAL) != 1) return -1;
  if (!ReceiveUntil(session, std::string(1, key), from, 2000)) return -1;
  double taken = double(NowNanoseconds() - start) / 1000.0;
  from = session->received.size();
  if (send(session->fd, "\b", 1, MSG_NOSIGNAL) != 1) return -1;
  // The form erases with BS, blank, BS; the floor sends the BS back.
  if (!ReceiveUntil(session, "\b", from, 2000)) return -1;
  Receive(session, 1);
  return taken;
}

struct Program {
  std::string name;
  std::vector<std::string> argv;
  std::string ready;
  bool telnet;
};

// Starts `count` sessions of every program at once, waits for each to be ready, then measures:
// kKeysEach echoes in each of the first kFew sessions of every program, all of them taking their
// keys in one random order, so that a slow moment of the machine falls on every program alike;
// then the PSS of every session. False (with the program that failed) when a step fails.
bool MeasurePhase(const std::vector<Program>& programs, int count, const std::string& directory,
                  std::vector<std::vector<double>>* pss, std::vector<std::vector<double>>* echo,
                  std::string* failed) {
  size_t n = programs.size();
  pss->assign(n, {});
  echo->assign(n, {});
  int port = 0;
  int listener = Listen(&port);
  if (listener < 0) return false;
  std::vector<std::vector<Session>> sessions(n, std::vector<Session>(size_t(count)));
  bool ok = true;
  for (size_t i = 0; ok && i < size_t(count); ++i) {
    for (size_t p : RoundOrder(n)) {
      Session* session = &sessions[p][i];
      ok = StartSession(listener, port, programs[p].argv, programs[p].telnet, directory, session) &&
           ReceiveUntil(session, programs[p].ready, 0, kReadyTimeoutMs);
      if (!ok) {
        *failed = programs[p].name;
        break;
      }
    }
  }
  close(listener);
  // A first key each, so that every timed form has set its colour.
  for (size_t p = 0; ok && p < n; ++p) {
    for (size_t i = 0; ok && i < size_t(kFew); ++i) ok = TimeOneEcho(&sessions[p][i], 'x') >= 0;
    if (!ok) *failed = programs[p].name;
  }
  for (int key = 0; ok && key < kKeysEach; ++key) {
    for (size_t k : RoundOrder(n * kFew)) {
      size_t p = k / kFew;
      double taken = TimeOneEcho(&sessions[p][k % kFew], char('a' + key % 26));
      if (taken < 0) {
        ok = false;
        *failed = programs[p].name;
        break;
      }
      (*echo)[p].push_back(taken);
    }
  }
  for (size_t p = 0; ok && p < n; ++p) {
    for (Session& session : sessions[p]) {
      double kilobytes = ProportionalKilobytes(session.pid);
      if (kilobytes > 0) (*pss)[p].push_back(kilobytes);
    }
  }
  for (std::vector<Session>& of_program : sessions) StopSessions(&of_program);
  return ok;
}

}  // namespace

void MeasureDoorFigures(const Settings& settings, Report* report) {
  // Hundreds of sockets and processes: no SIGPIPE from a session that went away.
  signal(SIGPIPE, SIG_IGN);
  std::vector<Program> programs = {
      {"C socket echo, static glibc (floor)",
       {FloorPath(settings, "floor_socket_echo", "glibc", report), "{fd}"},
       kFloorReady,
       false},
      // What holding the ending signals back outside one ppoll wait costs a key, as the form
      // does: ppoll, read, write.
      {"C socket echo waiting in ppoll, static glibc",
       {FloorPath(settings, "floor_socket_echo_ppoll", "glibc", report), "{fd}"},
       kFloorReady,
       false},
  };
  if (!settings.compare.empty()) {
    programs.push_back({"qorapp --socket (compared build)",
                        {settings.compare, "--socket", "{fd}", "--charset", "cp437"},
                        kApplyQuestion,
                        true});
  }
  // Last: the one the targets judge.
  programs.push_back({"qorapp --socket",
                      {settings.qorapp, "--socket", "{fd}", "--charset", "cp437"},
                      kApplyQuestion,
                      true});
  const std::vector<int> counts = SessionCounts(settings);
  // samples[program][count]
  std::vector<std::vector<std::vector<double>>> pss(programs.size()), echo(programs.size());
  for (size_t p = 0; p < programs.size(); ++p) {
    pss[p].resize(counts.size());
    echo[p].resize(counts.size());
  }
  const std::string directory = settings.work;
  int rounds = settings.quick ? 2 : 3;
  for (int round = 0; round < rounds; ++round) {
    for (size_t c : RoundOrder(counts.size())) {
      std::vector<std::vector<double>> round_pss, round_echo;
      std::string failed = "the listener";
      if (!MeasurePhase(programs, counts[c], directory, &round_pss, &round_echo, &failed)) {
        report->notes.push_back(failed + ": a round of " + std::to_string(counts[c]) +
                                " door sessions failed and was left out");
        continue;
      }
      for (size_t p = 0; p < programs.size(); ++p) {
        pss[p][c].insert(pss[p][c].end(), round_pss[p].begin(), round_pss[p].end());
        echo[p][c].insert(echo[p][c].end(), round_echo[p].begin(), round_echo[p].end());
      }
    }
  }
  const size_t form = programs.size() - 1;
  // Against each floor at each count: the plain one first, then the one that waits in ppoll.
  for (size_t c = 0; c < counts.size(); ++c) {
    for (size_t first : {size_t{0}, size_t{1}}) {
      std::vector<Candidate> candidates;
      std::vector<std::vector<double>> samples;
      for (size_t p = first; p < programs.size(); ++p) {
        candidates.push_back({programs[p].name, programs[p].argv, programs[p].ready});
        samples.push_back(echo[p][c]);
      }
      AddRows(report, EchoFigure(counts[c]) + (first == 0 ? "" : kFairFloorSuffix), "us",
              candidates, samples);
    }
  }
  // The form's own figures across the counts, each against its value at the fewest sessions.
  std::vector<Candidate> across;
  for (int count : counts) {
    across.push_back({"qorapp, " + std::to_string(count) + " sessions", {}, ""});
  }
  AddRows(report, std::string(kEchoFigure) + " across sessions", "us", across, echo[form]);
  AddRows(report, kPssFigure, "kB", across, pss[form]);
  std::vector<Candidate> memory = {{programs[0].name, {}, ""}, {programs[form].name, {}, ""}};
  AddRows(report, std::string(kPssFigure) + ", " + std::to_string(counts.back()) + " sessions",
          "kB", memory, {pss[0].back(), pss[form].back()});
  JudgeRatio(report, EchoFigure(counts.front()), programs[form].name,
             "at most 1.05 times the plain floor", 1.05);
  const std::string most = "qorapp, " + std::to_string(counts.back()) + " sessions";
  JudgeRatio(report, std::string(kEchoFigure) + " across sessions", most,
             "echo median flat, at most 1.2", 1.2);
  JudgeRatio(report, kPssFigure, most, "memory proportional to the sessions, at most 1.1", 1.1);
}
