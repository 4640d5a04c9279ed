// The form's figures: keystroke echo and its system calls, time to the first screen, bytes per
// echoed key, processor time during the credits and instructions to the first screen.
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <string>

#include "figures.h"
#include "pty_child.h"
#include "round_order.h"

double TimeOneEcho(PtyChild* child, char key) {
  size_t from = child->output().size();
  int64_t start = NowNanoseconds();
  if (!Type(child, std::string_view(&key, 1))) return -1;
  if (!ReadUntil(child, std::string_view(&key, 1), from, 2000)) return -1;
  return double(NowNanoseconds() - start) / 1000.0;
}

namespace {

constexpr char kApplyQuestion[] = "[Y/N] ? : ";
constexpr char kCtrlBreak[] = "\x1c";
constexpr int kStartTimeoutMs = 5000;

void Pause(int milliseconds) {
  usleep(useconds_t(milliseconds) * 1000);
}

double Microseconds(int64_t nanoseconds) {
  return double(nanoseconds) / 1000.0;
}

// qorapp, and beside it the build it is compared with (--compare), if any. Targets judge qorapp.
std::vector<Candidate> QorappCandidates(const Settings& settings) {
  std::vector<Candidate> candidates;
  if (!settings.compare.empty()) {
    candidates.push_back({"qorapp (compared build)", {settings.compare}, kApplyQuestion});
  }
  candidates.push_back({"qorapp", {settings.qorapp}, kApplyQuestion});
  return candidates;
}

// ---------------------------------------------------------------------------------------------
// Keystroke echo

struct EchoSamples {
  std::vector<double> back_to_back;
  std::vector<double> spaced;
};

// All candidates run at once, each on its own pty, and take their keys in turn (a new random
// order for every key), so that a slow moment of the machine falls on all of them alike.
bool MeasureEchoRound(const std::vector<Candidate>& candidates, int back_to_back_keys,
                      int spaced_keys, std::vector<EchoSamples>* samples) {
  size_t n = candidates.size();
  // A deque: GCC 12 at -O3 warns falsely (-Wfree-nonheap-object) about a vector of these.
  std::deque<PtyChild> children(n);
  bool ok = true;
  // Started in a random order too, so that no program always starts first or last of a round:
  // which processor a program lands on follows when it starts.
  for (size_t i : RoundOrder(n)) {
    if (!ok) break;
    ok = StartOnPty(candidates[i].argv, &children[i]) &&
         ReadUntil(&children[i], candidates[i].ready, 0, kStartTimeoutMs);
    // A few keys first, so that every program has taken its first key (and set its colour).
    for (int k = 0; ok && k < 3; ++k) ok = TimeOneEcho(&children[i], 'x') >= 0;
  }
  for (PtyChild& child : children) ReadFor(&child, 10);
  for (int spaced = 0; ok && spaced < 2; ++spaced) {
    int keys = spaced ? spaced_keys : back_to_back_keys;
    for (int key = 0; ok && key < keys; ++key) {
      // One pause serves all: each program still gets at least 10 ms between its keys.
      if (spaced) Pause(10);
      for (size_t i : RoundOrder(n)) {
        if (!ok) break;
        double taken = TimeOneEcho(&children[i], char('a' + key % 26));
        ok = taken >= 0;
        (spaced ? (*samples)[i].spaced : (*samples)[i].back_to_back).push_back(taken);
      }
    }
  }
  for (PtyChild& child : children) StopChild(&child);
  return ok;
}

void MeasureEcho(const Settings& settings, Report* report) {
  std::string musl = FloorPath(settings, "floor_echo", "musl", report);
  std::vector<Candidate> candidates = {
      {"C raw echo, static musl (floor)", {musl}, "> "},
      {"  the floor again (noise check)", {musl}, "> "},
      {"C raw echo, static glibc", {FloorPath(settings, "floor_echo", "glibc", report)}, "> "},
      // What holding the ending signals back outside one ppoll wait costs a key (a system
      // call more than the floor), as the form does.
      {"C echo waiting in ppoll, static musl",
       {FloorPath(settings, "floor_echo_ppoll", "musl", report)},
       "> "},
      {"readline (bash read -e)", {"/bin/bash", "--norc", "-c", "read -e x"}, "\x1b[?2004h"},
  };
  for (const Candidate& c : QorappCandidates(settings)) candidates.push_back(c);
  std::vector<EchoSamples> samples(candidates.size());
  // Which processors a round's programs land on biases the whole round, so rounds count more
  // than keys; and a key after the pause meets processors woken from idle or not, which spreads
  // its echo over twice its median: many rounds.
  int rounds = settings.quick ? 6 : settings.rounds * 5;
  for (int round = 0; round < rounds; ++round) {
    std::vector<EchoSamples> this_round(candidates.size());
    if (!MeasureEchoRound(candidates, 20, 20, &this_round)) {
      report->notes.push_back("an echo round failed and was left out");
      continue;
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
      samples[i].back_to_back.insert(samples[i].back_to_back.end(),
                                     this_round[i].back_to_back.begin(),
                                     this_round[i].back_to_back.end());
      samples[i].spaced.insert(samples[i].spaced.end(), this_round[i].spaced.begin(),
                               this_round[i].spaced.end());
    }
  }
  std::vector<std::vector<double>> back_to_back, spaced;
  for (EchoSamples& s : samples) {
    back_to_back.push_back(s.back_to_back);
    spaced.push_back(s.spaced);
  }
  AddRows(report, "echo, back to back", "us", candidates, back_to_back);
  AddRows(report, "echo, 10 ms apart", "us", candidates, spaced);
}

// ---------------------------------------------------------------------------------------------
// Time to the first screen

// The last bytes of what a program draws before it waits for a key: the end of its first screen.
std::string FirstScreenTail(const Candidate& candidate) {
  PtyChild child;
  std::string tail;
  if (StartOnPty(candidate.argv, &child) &&
      ReadUntil(&child, candidate.ready, 0, kStartTimeoutMs)) {
    size_t seen;
    do {
      seen = child.output().size();
      ReadFor(&child, 300);
    } while (child.output().size() != seen);
    // Long enough to be found only at the very end, so that no earlier part passes for it.
    const std::string& all = child.output();
    for (size_t length = 16; length <= all.size(); length += 8) {
      tail = all.substr(all.size() - length);
      if (all.find(tail) == all.size() - length) break;
    }
  }
  StopChild(&child);
  return tail;
}

void MeasureFirstScreen(const Settings& settings, Report* report) {
  std::string glibc = FloorPath(settings, "floor_screen", "glibc", report);
  std::vector<Candidate> candidates = {
      {"C coloured screen, static glibc (floor)", {glibc}, kApplyQuestion},
      {"  the floor again (noise check)", {glibc}, kApplyQuestion},
      {"C coloured screen, static musl",
       {FloorPath(settings, "floor_screen", "musl", report)},
       kApplyQuestion},
      {"dialog --yesno",
       {"/usr/bin/dialog", "--yesno", "Apply To QOR [Y/N] ?", "7", "40"},
       "Apply To QOR"},
      {"whiptail --yesno",
       {"/usr/bin/whiptail", "--yesno", "Apply To QOR [Y/N] ?", "7", "40"},
       "Apply To QOR"},
  };
  for (const Candidate& c : QorappCandidates(settings)) candidates.push_back(c);
  size_t n = candidates.size();
  std::vector<std::string> tails;
  for (Candidate& c : candidates) {
    tails.push_back(FirstScreenTail(c));
    if (tails.back().empty()) report->notes.push_back(c.name + ": no first screen; not measured");
  }
  std::vector<std::vector<double>> samples(n);
  // A start is short, and which processor and which moment it meets moves it by some per cent:
  // many rounds, so that those even out between the candidates.
  int rounds = settings.quick ? 20 : settings.rounds * 12;
  for (int round = 0; round < rounds; ++round) {
    for (size_t i : RoundOrder(n)) {
      if (tails[i].empty()) continue;
      PtyChild child;
      int64_t start = NowNanoseconds();
      if (StartOnPty(candidates[i].argv, &child) &&
          ReadUntil(&child, tails[i], 0, kStartTimeoutMs)) {
        samples[i].push_back(Microseconds(NowNanoseconds() - start));
      }
      StopChild(&child);
    }
  }
  AddRows(report, "first screen", "us", candidates, samples);
}

// ---------------------------------------------------------------------------------------------
// Bytes per echoed key

// Every byte the terminal received for one key, the colour already in force.
int EchoBytes(PtyChild* child, std::string_view key) {
  size_t from = child->output().size();
  if (!Type(child, key) || !ReadUntil(child, key, from, 2000)) return -1;
  ReadFor(child, 15);  // anything sent with the echo, or after it
  return int(child->output().size() - from);
}

void MeasureEchoBytes(const Settings& settings, Report* report) {
  struct Key {
    std::string_view utf8;
    const char* name;
  };
  const Key keys[] = {{"a", "bytes per key 'a'"},
                      {"\xc3\xa9", "bytes per key U+00E9"},
                      {"\xe2\x96\xa0", "bytes per key U+25A0"}};
  for (const Candidate& candidate : QorappCandidates(settings)) {
    PtyChild child;
    bool ok = StartOnPty(candidate.argv, &child) &&
              ReadUntil(&child, candidate.ready, 0, kStartTimeoutMs) && EchoBytes(&child, "x") > 0;
    for (const Key& key : keys) {
      std::vector<double> counts;
      for (int i = 0; ok && i < 12; ++i) {
        int count = EchoBytes(&child, key.utf8);
        ok = count > 0;
        counts.push_back(count);
      }
      if (!ok) break;
      Row row;
      row.group = "bytes per key";
      row.figure = key.name;
      row.candidate = candidate.name;
      row.summary = Summarize(counts);
      row.unit = "bytes";
      row.ratio = row.summary.median / double(key.utf8.size());
      report->rows.push_back(row);
      bool all_equal = true;
      for (double c : counts) all_equal = all_equal && c == double(key.utf8.size());
      if (candidate.name == "qorapp") {
        report->verdicts.push_back({std::string(key.name) + ": equal to its UTF-8 length " +
                                        std::to_string(key.utf8.size()),
                                    all_equal, "max " + std::to_string(int(row.summary.p99))});
      }
    }
    if (!ok) report->notes.push_back(candidate.name + ": echo bytes could not be measured");
    StopChild(&child);
  }
}

// ---------------------------------------------------------------------------------------------
// Processor time during the credits

// Processor time the process has used, in nanoseconds (the scheduler's own count).
int64_t ProcessorNanoseconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  long long on_cpu = -1;
  schedstat >> on_cpu;
  return on_cpu;
}

// One program's credits as they are watched: the clock and its processor time at the cleared
// screen that starts them and at the frame in column 1 that ends them.
struct CreditsWatch {
  PtyChild child;
  size_t from = 0;  // where the output after the answer begins
  int64_t wall_start = -1, cpu_start = -1, wall_end = -1, cpu_end = -1;
  bool failed = false;
};

// Notes the start and the end of the credits as the output shows them; true once it has ended.
bool WatchCredits(CreditsWatch* watch) {
  if (watch->failed || watch->wall_end >= 0) return true;
  if (watch->child.Pump(0) == PtyChild::kClosed) {
    watch->failed = true;
    return true;
  }
  const std::string& output = watch->child.output();
  if (watch->wall_start < 0 && output.find("\x1b[2J", watch->from) != std::string::npos) {
    watch->wall_start = NowNanoseconds();
    watch->cpu_start = ProcessorNanoseconds(watch->child.pid());
  }
  if (watch->wall_start >= 0 && output.find("\x1b[3;1H", watch->from) != std::string::npos) {
    watch->wall_end = NowNanoseconds();
    watch->cpu_end = ProcessorNanoseconds(watch->child.pid());
  }
  return watch->wall_end >= 0;
}

// The credits of every candidate at once, each on its own pty, so that a slow moment of the
// machine falls on all of them alike: each one's processor time over its wall time, in per
// cent, or -1 where it could not be measured. The watch looks at every pty in turn, some
// 0.2 ms apart, which is short beside the credits' second.
std::vector<double> CreditsCpuShares(const std::vector<Candidate>& candidates) {
  size_t n = candidates.size();
  std::deque<CreditsWatch> watches(n);
  for (size_t i : RoundOrder(n)) {
    CreditsWatch& watch = watches[i];
    watch.failed = !StartOnPty(candidates[i].argv, &watch.child) ||
                   !ReadUntil(&watch.child, candidates[i].ready, 0, kStartTimeoutMs);
  }
  for (size_t i : RoundOrder(n)) {
    CreditsWatch& watch = watches[i];
    watch.from = watch.child.output().size();
    watch.failed = watch.failed || !Type(&watch.child, "n\r");
  }
  int64_t give_up = NowNanoseconds() + int64_t(kStartTimeoutMs) * 2 * 1'000'000;
  for (bool all_ended = false; !all_ended && NowNanoseconds() < give_up;) {
    all_ended = true;
    for (CreditsWatch& watch : watches) all_ended = WatchCredits(&watch) && all_ended;
    if (!all_ended) usleep(200);
  }
  std::vector<double> shares(n, -1);
  for (size_t i = 0; i < n; ++i) {
    CreditsWatch& watch = watches[i];
    bool ok = !watch.failed && watch.wall_end > watch.wall_start && watch.cpu_start >= 0 &&
              watch.cpu_end >= watch.cpu_start && WaitForExit(&watch.child, 5000) == 0;
    if (ok) {
      shares[i] = 100.0 * double(watch.cpu_end - watch.cpu_start) /
                  double(watch.wall_end - watch.wall_start);
    }
    StopChild(&watch.child);
  }
  return shares;
}

void MeasureCreditsCpu(const Settings& settings, Report* report) {
  std::string floor = FloorPath(settings, "floor_credits", "glibc", report);
  std::vector<Candidate> candidates = {
      {"C one write a frame, static glibc (floor)", {floor}, kApplyQuestion},
      {"  the floor again (noise check)", {floor}, kApplyQuestion},
  };
  for (const Candidate& c : QorappCandidates(settings)) candidates.push_back(c);
  std::vector<std::vector<double>> samples(candidates.size());
  // A round takes the credits' second whatever the number of candidates; each share is a small
  // count of processor time, so it takes many rounds to settle.
  int rounds = settings.quick ? 6 : 30;
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> shares = CreditsCpuShares(candidates);
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (shares[i] >= 0) samples[i].push_back(shares[i]);
    }
  }
  AddRows(report, "credits: cpu / wall", "%", candidates, samples);
}

// ---------------------------------------------------------------------------------------------
// System calls per echoed key

// System calls per key over twenty echoed keys, counted by strace from the read of the first of
// them to the read of the Ctrl-Break that follows the last; -1 when it cannot be counted. A key
// typed before them is not counted, as in the echo figures: what a program sets up once, at its
// first key, is not the cost of a key.
double SystemCallsPerKey(const Candidate& candidate, const std::string& log) {
  constexpr int kKeys = 20;
  std::remove(log.c_str());
  std::vector<std::string> argv = {"/usr/bin/strace", "-o", log, "--"};
  argv.insert(argv.end(), candidate.argv.begin(), candidate.argv.end());
  PtyChild child;
  bool ok = StartOnPty(argv, &child) && ReadUntil(&child, candidate.ready, 0, kStartTimeoutMs);
  ReadFor(&child, 50);
  ok = ok && TimeOneEcho(&child, 'x') >= 0;
  ReadFor(&child, 50);
  for (int key = 0; ok && key < kKeys; ++key) {
    ok = TimeOneEcho(&child, char('a' + key)) >= 0;
    ReadFor(&child, 2);
  }
  ok = ok && Type(&child, kCtrlBreak);
  WaitForExit(&child, 5000);
  StopChild(&child);
  if (!ok) return -1;
  std::ifstream in(log);
  std::string line;
  long calls = -1;
  while (std::getline(in, line)) {
    if (line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0) continue;  // signals, the end
    bool read = line.rfind("read(", 0) == 0;
    if (calls < 0) {
      if (read && line.find(", \"a\",") != std::string::npos) calls = 0;
    } else if (read && line.find("\\34") != std::string::npos) {
      return double(calls) / kKeys;
    }
    if (calls >= 0) ++calls;
  }
  return -1;
}

void MeasureSystemCalls(const Settings& settings, Report* report) {
  if (access("/usr/bin/strace", X_OK) != 0) {
    report->notes.push_back("strace is missing: system calls per key not measured");
    return;
  }
  std::vector<Candidate> candidates = {{"C raw echo, static musl (floor)",
                                        {FloorPath(settings, "floor_echo", "musl", report)},
                                        "> "},
                                       {"C echo waiting in ppoll, static musl",
                                        {FloorPath(settings, "floor_echo_ppoll", "musl", report)},
                                        "> "}};
  for (const Candidate& c : QorappCandidates(settings)) candidates.push_back(c);
  std::vector<std::vector<double>> samples(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) {
    double calls = SystemCallsPerKey(candidates[i], settings.work + "/strace." + std::to_string(i));
    if (calls > 0) samples[i].push_back(calls);
  }
  AddRows(report, "system calls per key", "calls", candidates, samples);
}

// ---------------------------------------------------------------------------------------------
// Instructions to the first screen

// Instructions from the start until the first read of a key (the C library's read).
long long InstructionsToFirstKey(const Candidate& candidate, const std::string& out_file) {
  std::remove(out_file.c_str());
  std::string first_part = out_file + ".1";
  std::remove(first_part.c_str());
  std::vector<std::string> argv = {"/usr/bin/valgrind", "--tool=callgrind", "-q",
                                   "--callgrind-out-file=" + out_file, "--dump-before=read"};
  argv.insert(argv.end(), candidate.argv.begin(), candidate.argv.end());
  PtyChild child;
  bool ok = StartOnPty(argv, &child) && ReadUntil(&child, candidate.ready, 0, 60000);
  ReadFor(&child, 200);
  ok = ok && Type(&child, kCtrlBreak);
  WaitForExit(&child, 30000);
  StopChild(&child);
  if (!ok) return -1;
  std::ifstream dump(first_part);
  std::string line;
  while (std::getline(dump, line)) {
    if (line.rfind("summary:", 0) == 0) return std::stoll(line.substr(8));
  }
  return -1;
}

void MeasureInstructions(const Settings& settings, Report* report) {
  if (access("/usr/bin/valgrind", X_OK) != 0) {
    report->notes.push_back("valgrind is missing: instructions not measured");
    return;
  }
  std::vector<Candidate> candidates = {
      {"C coloured screen, static glibc (floor)",
       {FloorPath(settings, "floor_screen", "glibc", report)},
       kApplyQuestion},
      {"C coloured screen, static musl",
       {FloorPath(settings, "floor_screen", "musl", report)},
       kApplyQuestion},
  };
  for (const Candidate& c : QorappCandidates(settings)) candidates.push_back(c);
  std::vector<std::vector<double>> samples(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) {
    long long count =
        InstructionsToFirstKey(candidates[i], settings.work + "/callgrind." + std::to_string(i));
    if (count > 0) samples[i].push_back(double(count));
  }
  AddRows(report, "instructions to first screen", "Ir", candidates, samples);
}

void JudgeEcho(Report* report) {
  JudgeRatio(report, "echo, back to back", "qorapp", "at most 1.05", 1.05);
  JudgeRatio(report, "echo, 10 ms apart", "qorapp", "at most 1.15", 1.15);
}

}  // namespace

void MeasureEchoFigures(const Settings& settings, Report* report) {
  MeasureEcho(settings, report);
  JudgeEcho(report);
}

void MeasureFormFigures(const Settings& settings, Report* report) {
  MeasureEcho(settings, report);
  MeasureFirstScreen(settings, report);
  MeasureEchoBytes(settings, report);
  MeasureCreditsCpu(settings, report);
  MeasureInstructions(settings, report);
  MeasureSystemCalls(settings, report);

  JudgeEcho(report);
  const Row* calls = FindRow(*report, "system calls per key", "qorapp");
  Verdict verdict{"system calls per key: at most 3", false, "not measured"};
  if (calls != nullptr && calls->summary.count > 0) {
    char detail[64];
    std::snprintf(detail, sizeof detail, "%.2f", calls->summary.median);
    verdict.met = calls->summary.median <= 3.0;
    verdict.detail = detail;
  }
  report->verdicts.push_back(verdict);
  JudgeRatio(report, "first screen", "qorapp", "at most 1.10", 1.10);
  JudgeRatio(report, "instructions to first screen", "qorapp", "at most 1.8", 1.8);
  JudgeRatio(report, "credits: cpu / wall", "qorapp", "at most 1.4", 1.4);
}
