// The launcher's figures: its whole job, its peak resident size while QORPLY runs, and its search
// along a PATH of thousands of entries.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "figures.h"
#include "pty_child.h"
#include "round_order.h"

namespace {

constexpr char kQorrunName[] = "qorrun (COMSPEC=qorcmd)";
constexpr char kShellJob[] =
    "mv qorply.dat qorply.exe; ./qorply.exe qordisk.dat; mv qorply.exe qorply.dat";

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The directory the job runs in: qorply.dat (a QORPLY that ends at once) and qordisk.dat.
bool PrepareJobDirectory(const Settings& settings, const std::string& directory) {
  mkdir(directory.c_str(), 0755);
  std::remove((directory + "/qorply.exe").c_str());
  std::ifstream stub(settings.tools + "/qorply_stub", std::ios::binary);
  std::ofstream program(directory + "/qorply.dat", std::ios::binary | std::ios::trunc);
  program << stub.rdbuf();
  program.close();
  std::ofstream disk(directory + "/qordisk.dat");
  disk.close();
  return stub && program && chmod((directory + "/qorply.dat").c_str(), 0755) == 0;
}

// After a job, the program must be back under its stored name.
bool JobLeftFilesRight(const std::string& directory) {
  return Exists(directory + "/qorply.dat") && !Exists(directory + "/qorply.exe");
}

// A directory for the search figure: entries p/0 ... p/(count-1), short and relative so that a
// PATH of 10,000 of them stays within the size of one environment string, and QORPLY.EXE (the
// stub) in the last one. Gives the PATH value.
std::string PreparePathDirectory(const Settings& settings, const std::string& directory,
                                 int count) {
  mkdir(directory.c_str(), 0755);
  mkdir((directory + "/p").c_str(), 0755);
  std::string path;
  for (int i = 0; i < count; ++i) {
    std::string entry = "p/" + std::to_string(i);
    mkdir((directory + "/" + entry).c_str(), 0755);
    path += (i == 0 ? "" : ":") + entry;
  }
  std::string program = directory + "/p/" + std::to_string(count - 1) + "/QORPLY.EXE";
  std::ifstream stub(settings.tools + "/qorply_stub", std::ios::binary);
  std::ofstream copy(program, std::ios::binary | std::ios::trunc);
  copy << stub.rdbuf();
  copy.close();
  chmod(program.c_str(), 0755);
  return path;
}

long ReadKilobytes(const std::string& path) {
  std::ifstream in(path);
  long kilobytes = -1;
  in >> kilobytes;
  return kilobytes;
}

}  // namespace

void MeasureLauncherFigures(const Settings& settings, Report* report) {
  if (access(settings.qorrun.c_str(), X_OK) != 0 || access(settings.qorcmd.c_str(), X_OK) != 0) {
    report->notes.push_back("qorrun or qorcmd not built: the launcher's figures are not measured");
    report->verdicts.push_back({"launcher job: at most 1.10", false, "not measured"});
    report->verdicts.push_back({"launcher VmHWM: at most 3", false, "not measured"});
    return;
  }
  std::string directory = settings.work + "/launch";
  if (!PrepareJobDirectory(settings, directory)) {
    report->notes.push_back("could not prepare " + directory);
    return;
  }
  // The baseline starts the same four programs as the launcher's job, each as small as it can
  // be; the floor of two starts shows what the job's shape costs. Both are musl, as qorrun is.
  std::string four_starts = FloorPath(settings, "floor_launch4", "musl", report);
  std::string renamer = FloorPath(settings, "floor_rename", "musl", report);
  std::vector<Candidate> candidates = {
      {"C four starts, static musl (floor)", {four_starts, renamer}, ""},
      {"  the floor again (noise check)", {four_starts, renamer}, ""},
      {"C rename/spawn/rename, static musl",
       {FloorPath(settings, "floor_launch", "musl", report)},
       ""},
      {"sh -c \"mv; run; mv\"", {"/bin/sh", "-c", kShellJob}, ""},
      {kQorrunName, {settings.qorrun}, ""},
  };
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "COMSPEC=" + settings.qorcmd};
  size_t n = candidates.size();

  std::vector<std::vector<double>> times(n);
  int rounds = settings.quick ? 50 : settings.rounds * 10;
  for (int round = 0; round < rounds; ++round) {
    for (size_t i : RoundOrder(n)) {
      int64_t start = NowNanoseconds();
      int status = RunPlain(candidates[i].argv, environment, directory);
      double taken = double(NowNanoseconds() - start) / 1000.0;
      if (status == 0 && JobLeftFilesRight(directory)) {
        times[i].push_back(taken);
      } else {
        report->notes.push_back(candidates[i].name + ": a job failed (status " +
                                std::to_string(status) + ")");
        PrepareJobDirectory(settings, directory);
      }
    }
  }
  AddRows(report, "launcher job", "us", candidates, times);

  std::string hwm_file = directory + "/hwm.txt";
  std::vector<std::string> reporting = environment;
  reporting.push_back("QORBENCH_HWM_FILE=" + hwm_file);
  std::vector<std::vector<double>> peaks(n);
  int peak_rounds = settings.quick ? 5 : 20;
  for (int round = 0; round < peak_rounds; ++round) {
    for (size_t i : RoundOrder(n)) {
      std::remove(hwm_file.c_str());
      int status = RunPlain(candidates[i].argv, reporting, directory);
      long kilobytes = ReadKilobytes(hwm_file);
      if (status == 0 && kilobytes > 0 && JobLeftFilesRight(directory)) {
        peaks[i].push_back(double(kilobytes));
      } else {
        report->notes.push_back(candidates[i].name + ": QORPLY did not report the peak");
        PrepareJobDirectory(settings, directory);
      }
    }
  }
  AddRows(report, "launcher VmHWM", "kB", candidates, peaks);

  JudgeRatio(report, "launcher job", kQorrunName, "at most 1.10", 1.10);
  JudgeRatio(report, "launcher VmHWM", kQorrunName, "at most 3", 3.0);
  MeasurePathSearchFigures(settings, report);
}

// The search along PATH grows with PATH, not with its square: qorrun, with no COMSPEC (so it
// renames nothing), finds QORPLY in the last of 1,000 and of 10,000 PATH entries, against a C
// floor that makes one pass and lists each directory once.
void MeasurePathSearchFigures(const Settings& settings, Report* report) {
  constexpr char kSearchName[] = "qorrun, no COMSPEC";
  std::string floor = FloorPath(settings, "floor_path_search", "musl", report);
  std::vector<Candidate> candidates = {
      {"C one pass, static musl (floor)", {floor}, ""},
      {"  the floor again (noise check)", {floor}, ""},
      {kSearchName, {settings.qorrun}, ""},
  };
  size_t n = candidates.size();
  double medians[2] = {0, 0};
  const int kEntries[2] = {1000, 10000};
  for (int size = 0; size < 2; ++size) {
    std::string directory = settings.work + "/search" + std::to_string(kEntries[size]);
    std::vector<std::string> environment = {
        "PATH=" + PreparePathDirectory(settings, directory, kEntries[size])};
    std::vector<std::vector<double>> times(n);
    int rounds = settings.quick ? 10 : settings.rounds;
    if (kEntries[size] == 1000) rounds *= 5;
    for (int round = 0; round < rounds; ++round) {
      for (size_t i : RoundOrder(n)) {
        int64_t start = NowNanoseconds();
        int status = RunPlain(candidates[i].argv, environment, directory);
        double taken = double(NowNanoseconds() - start) / 1000.0;
        if (status == 0) {
          times[i].push_back(taken);
        } else {
          report->notes.push_back(candidates[i].name + ": a search failed (status " +
                                  std::to_string(status) + ")");
        }
      }
    }
    std::string figure = "PATH search, " + std::to_string(kEntries[size]) + " entries";
    AddRows(report, figure, "us", candidates, times);
    JudgeRatio(report, figure, kSearchName, "at most 1.5", 1.5);
    const Row* row = FindRow(*report, figure, kSearchName);
    if (row != nullptr) medians[size] = row->summary.median;
  }
  Verdict growth{"PATH search, 10,000 entries over 1,000: at most 11", false, "not measured"};
  if (medians[0] > 0 && medians[1] > 0) {
    char detail[64];
    std::snprintf(detail, sizeof detail, "%.2f", medians[1] / medians[0]);
    growth.met = medians[1] / medians[0] <= 11;
    growth.detail = detail;
  }
  report->verdicts.push_back(growth);
}
