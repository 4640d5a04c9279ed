// Door callers whose aliases all begin alike, so that every file is XY-qorN.APP in one directory:
// the echo of ten forms while thousands of callers create their files at once, against the same
// ten alone (the 99th percentile), and the time one caller's file takes to make with 10,000 of
// the prefix present, against an empty directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "figures.h"
#include "pty_child.h"
#include "round_order.h"

namespace {

constexpr char kApplyQuestion[] = "[Y/N] ? : ";
// A question's suffix: the words before it are drawn in shaded pieces, each with its colour.
constexpr char kQuestionEnd[] = ": ";
constexpr int kFew = 10;
constexpr int kTimeoutMs = 10000;
constexpr char kCrowdEchoFigure[] = "echo while callers of one prefix make their files";
constexpr char kCreateFigure[] = "door file made, alias to next question";
constexpr int kPresent = 10000;

int Callers(const Settings& settings) {
  return settings.quick ? 500 : 5000;
}

std::string NumberedName(int number) {
  return number == 1 ? "Ze-qor.APP" : "Ze-qor" + std::to_string(number) + ".APP";
}

// A door caller without a terminal: the form on standard I/O, its input the write end kept here,
// its output thrown away (the caller's screen is not what is measured).
struct PipeCaller {
  pid_t pid = -1;
  int keys = -1;
};

bool StartPipeCaller(const std::string& program, const std::string& directory, PipeCaller* caller) {
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0) return false;
  caller->pid = fork();
  if (caller->pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(127);
    dup2(input[0], 0), dup2(null, 1), dup2(null, 2);
    execl(program.c_str(), program.c_str(), "--stdio", "--charset", "cp437", "--idle", "0",
          "--pause", "0", "--dir", directory.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  caller->keys = input[1];
  return caller->pid > 0;
}

void StopPipeCallers(std::vector<PipeCaller>* callers) {
  for (PipeCaller& caller : *callers) {
    if (caller.pid > 0) kill(caller.pid, SIGKILL);
  }
  for (PipeCaller& caller : *callers) {
    if (caller.keys >= 0) close(caller.keys);
    int status;
    while (caller.pid > 0 && waitpid(caller.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  callers->clear();
}

bool StartFew(const std::string& program, std::vector<PtyChild>* few) {
  for (int i = 0; i < kFew; ++i) {
    few->emplace_back();
    if (!StartOnPty({program}, &few->back()) ||
        !ReadUntil(&few->back(), kApplyQuestion, 0, kTimeoutMs) ||
        TimeOneEcho(&few->back(), 'x') < 0) {
      return false;
    }
  }
  return true;
}

void StopFew(std::vector<PtyChild>* few) {
  for (PtyChild& child : *few) StopChild(&child);
  few->clear();
}

// A key to each of the few, in a new random order each time, then an untimed Backspace, so that
// the answer's line never fills.
bool EchoOnce(std::vector<PtyChild>* few, int key, std::vector<double>* samples) {
  for (size_t i : RoundOrder(few->size())) {
    PtyChild* child = &(*few)[i];
    double taken = TimeOneEcho(child, char('a' + key % 26));
    if (taken < 0) return false;
    samples->push_back(taken);
    size_t from = child->output().size();
    if (!Type(child, "\x7f") || !ReadUntil(child, "\b", from, kTimeoutMs)) return false;
  }
  return true;
}

// One round: the few echo alone, then while the callers, all started and waiting at the apply
// question, are given "y", an alias beginning with Ze and Enter one after another, so that their
// creates in the one directory overlap the echoes.
bool CrowdRound(const Settings& settings, int round, std::vector<double>* alone,
                std::vector<double>* crowded, Report* report) {
  std::string directory = settings.work + "/one-prefix-" + std::to_string(round);
  mkdir(directory.c_str(), 0700);
  std::vector<PtyChild> few;
  std::vector<PipeCaller> callers(size_t(Callers(settings)));
  bool ok = StartFew(settings.qorapp, &few);
  for (int key = 0; ok && key < 50; ++key) ok = EchoOnce(&few, key, alone);
  for (size_t i = 0; ok && i < callers.size(); ++i) {
    ok = StartPipeCaller(settings.qorapp, directory, &callers[i]);
  }
  usleep(500 * 1000);  // the callers' first screens drawn and the machine quiet again
  int key = 0;
  for (size_t i = 0; ok && i < callers.size(); ++i) {
    std::string keys = "y\rZe" + std::to_string(i) + "\r";
    ok = write(callers[i].keys, keys.data(), keys.size()) == ssize_t(keys.size());
    if (ok && i % 10 == 0) ok = EchoOnce(&few, key++, crowded);
  }
  // The callers' files, once their creates are through: what the round made them do.
  size_t made = 0;
  for (int wait = 0; ok && wait < 100 && made < callers.size(); ++wait) {
    usleep(50 * 1000);
    std::error_code error;
    made = size_t(std::distance(std::filesystem::directory_iterator(directory, error),
                                std::filesystem::directory_iterator()));
  }
  if (ok) {
    report->notes.push_back("callers of one prefix: " + std::to_string(made) + " of " +
                            std::to_string(callers.size()) + " files made");
  }
  StopPipeCallers(&callers);
  StopFew(&few);
  std::error_code error;
  std::filesystem::remove_all(directory, error);
  return ok && !error;
}

void MeasureCrowdOfOnePrefix(const Settings& settings, Report* report) {
  std::vector<Candidate> phases = {
      {"qorapp, 10 forms alone", {settings.qorapp}, kApplyQuestion},
      {"qorapp, 10 forms while " + std::to_string(Callers(settings)) + " callers make Ze files",
       {settings.qorapp},
       kApplyQuestion},
  };
  std::vector<std::vector<double>> samples(phases.size());
  int rounds = settings.quick ? 1 : 3;
  for (int round = 0; round < rounds; ++round) {
    if (!CrowdRound(settings, round, &samples[0], &samples[1], report)) {
      report->notes.push_back("a round of callers of one prefix failed and was left out");
    }
  }
  AddRows(report, kCrowdEchoFigure, "us", phases, samples);
  Summary alone = Summarize(samples[0]), crowded = Summarize(samples[1]);
  Verdict verdict{std::string(kCrowdEchoFigure) + ": p99 at most 1.2 of the forms alone", false,
                  "not measured"};
  if (alone.p99 > 0 && crowded.count > 0) {
    char detail[64];
    std::snprintf(detail, sizeof detail, "%.2f", crowded.p99 / alone.p99);
    verdict.met = crowded.p99 <= 1.2 * alone.p99;
    verdict.detail = detail;
  }
  report->verdicts.push_back(verdict);
}

// From the Enter behind the alias to the next question: the file's create is in it.
double TimeCreate(const std::string& program, const std::string& directory) {
  PtyChild door;
  double taken = -1;
  if (StartOnPty({program, "--stdio", "--charset", "cp437", "--pause", "0", "--dir", directory},
                 &door) &&
      ReadUntil(&door, kApplyQuestion, 0, kTimeoutMs)) {
    // The alias question, then the full name's, each the next question end drawn.
    size_t from = door.output().size();
    bool asked = Type(&door, "y\r") && ReadUntil(&door, kQuestionEnd, from, kTimeoutMs);
    from = door.output().size();
    int64_t start = NowNanoseconds();
    if (asked && Type(&door, "Zed\r") && ReadUntil(&door, kQuestionEnd, from, kTimeoutMs)) {
      taken = double(NowNanoseconds() - start) / 1000.0;
    }
  }
  StopChild(&door);
  return taken;
}

void MeasureCreateAmongMany(const Settings& settings, Report* report) {
  std::string empty = settings.work + "/create-empty", full = settings.work + "/create-10000";
  mkdir(empty.c_str(), 0700);
  mkdir(full.c_str(), 0700);
  bool ok = true;
  for (int n = 1; ok && n <= kPresent; ++n) {
    int fd = open((full + "/" + NumberedName(n)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ok = fd >= 0;
    if (ok) close(fd);
  }
  std::vector<Candidate> candidates = {
      {"qorapp --stdio, empty directory", {settings.qorapp}, kApplyQuestion},
      {"qorapp --stdio, 10,000 Ze files present", {settings.qorapp}, kApplyQuestion},
  };
  const std::string directories[] = {empty, full};
  const std::string made[] = {empty + "/Ze-qor.APP", full + "/" + NumberedName(kPresent + 1)};
  std::vector<std::vector<double>> samples(2);
  int rounds = settings.quick ? 10 : 40;
  for (int round = 0; ok && round < rounds; ++round) {
    for (size_t i : RoundOrder(2)) {
      double taken = TimeCreate(settings.qorapp, directories[i]);
      // The file made is taken away again, so that every round finds the same directory.
      ok = taken >= 0 && unlink(made[i].c_str()) == 0;
      if (ok) samples[i].push_back(taken);
    }
  }
  if (!ok) report->notes.push_back("the timing of a file made among 10,000 failed");
  AddRows(report, kCreateFigure, "us", candidates, samples);
  JudgeRatio(report, kCreateFigure, candidates[1].name, "at most 2.0", 2.0);
  std::error_code error;
  std::filesystem::remove_all(empty, error);
  std::filesystem::remove_all(full, error);
}

}  // namespace

void MeasureNameFigures(const Settings& settings, Report* report) {
  signal(SIGPIPE, SIG_IGN);
  MeasureCreateAmongMany(settings, report);
  MeasureCrowdOfOnePrefix(settings, report);
}
