// qorbench: measures qorapp and qorrun against their floors and their peers and prints one
// table, with a line per target. bench/run_bench.sh builds everything and runs it.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "figures.h"
#include "round_order.h"

void AddRows(Report* report, const std::string& figure, const std::string& unit,
             const std::vector<Candidate>& candidates,
             const std::vector<std::vector<double>>& samples) {
  double baseline = -1;
  for (size_t i = 0; i < candidates.size(); ++i) {
    Row row;
    row.group = figure;
    row.figure = figure;
    row.candidate = candidates[i].name;
    row.summary = Summarize(samples[i]);
    row.unit = unit;
    if (i == 0 && row.summary.count > 0) baseline = row.summary.median;
    if (baseline > 0 && row.summary.count > 0) row.ratio = row.summary.median / baseline;
    report->rows.push_back(row);
  }
}

const Row* FindRow(const Report& report, const std::string& figure, const std::string& candidate) {
  for (const Row& row : report.rows) {
    if (row.figure == figure && row.candidate == candidate) return &row;
  }
  return nullptr;
}

void JudgeRatio(Report* report, const std::string& figure, const std::string& candidate,
                const std::string& target_text, double limit) {
  const Row* row = FindRow(*report, figure, candidate);
  Verdict verdict{figure + ": " + target_text, false, "not measured"};
  if (row != nullptr && row->ratio > 0) {
    char detail[64];
    std::snprintf(detail, sizeof detail, "%.2f", row->ratio);
    verdict.met = row->ratio <= limit;
    verdict.detail = detail;
  }
  report->verdicts.push_back(verdict);
}

std::string FloorPath(const Settings& settings, const std::string& floor, const std::string& libc,
                      Report* report) {
  std::string path = settings.tools + "/" + floor + "_" + libc;
  if (libc == "musl" && access(path.c_str(), X_OK) != 0) {
    report->notes.push_back(floor + ": no musl build (musl-tools missing); static glibc instead");
    path = settings.tools + "/" + floor + "_glibc";
  }
  return path;
}

namespace {

// The three load averages of /proc/loadavg, as one text.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

void PrintHeader(FILE* out, const std::string& date, bool quick, uint64_t seed,
                 const std::string& load_before, const std::string& load_after) {
  std::fprintf(out, "qorbench, %s, %s, order seed %llu\n", date.c_str(), quick ? "quick" : "full",
               static_cast<unsigned long long>(seed));
  std::fprintf(out,
               "load average (1, 5, 15 min) %s at the start, %s at the end, %ld processors\n\n",
               load_before.c_str(), load_after.c_str(), sysconf(_SC_NPROCESSORS_ONLN));
}

void PrintReport(const Report& report, FILE* out) {
  std::fprintf(out, "%-30s %-42s %12s %12s %-6s %6s %7s\n", "figure", "candidate", "median", "p99",
               "unit", "n", "ratio");
  std::string last_group;
  for (const Row& row : report.rows) {
    if (row.group != last_group && !last_group.empty()) std::fprintf(out, "\n");
    last_group = row.group;
    char ratio[16] = "-";
    if (row.ratio > 0) std::snprintf(ratio, sizeof ratio, "%.2f", row.ratio);
    if (row.summary.count == 0) {
      std::fprintf(out, "%-30s %-42s %12s %12s %-6s %6d %7s\n", row.figure.c_str(),
                   row.candidate.c_str(), "failed", "-", row.unit.c_str(), 0, "-");
      continue;
    }
    int decimals = row.unit == "%" ? 3 : row.unit == "us" || row.unit == "calls" ? 1 : 0;
    std::fprintf(out, "%-30s %-42s %12.*f %12.*f %-6s %6d %7s\n", row.figure.c_str(),
                 row.candidate.c_str(), decimals, row.summary.median, decimals, row.summary.p99,
                 row.unit.c_str(), row.summary.count, ratio);
  }
  std::fprintf(out, "\n");
  for (const Verdict& verdict : report.verdicts) {
    std::fprintf(out, "%-7s %s (%s)\n", verdict.met ? "met" : "MISSED", verdict.target.c_str(),
                 verdict.detail.c_str());
  }
  // The same note from many rounds is printed once, with its count.
  std::vector<std::string> printed;
  for (const std::string& note : report.notes) {
    bool seen = false;
    for (const std::string& p : printed) seen = seen || p == note;
    if (seen) continue;
    printed.push_back(note);
    int count = 0;
    for (const std::string& other : report.notes) count += other == note;
    if (count > 1) {
      std::fprintf(out, "note: %s (%d times)\n", note.c_str(), count);
    } else {
      std::fprintf(out, "note: %s\n", note.c_str());
    }
  }
}

// Copies an executable file; false when it cannot be read or written.
bool CopyProgram(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!in || !out) return false;
  out << in.rdbuf();
  out.close();
  return bool(out) && chmod(to.c_str(), 0755) == 0;
}

// Every program measured runs from a copy made here, at the start of the run, in the same way. A
// program's start depends on how its file came into the page cache: one just written by the
// linker started 5 to 8 % slower than a copy of it, which had put a freshly built qorapp behind
// floors built earlier. Paths that cannot be copied are left as they are.
void RunFromCopies(Settings* settings) {
  std::string programs = settings->work + "/programs";
  std::string tools = programs + "/tools";
  mkdir(programs.c_str(), 0755);
  mkdir(tools.c_str(), 0755);
  int index = 0;
  for (std::string* path : {&settings->qorapp, &settings->compare, &settings->qorrun,
                            &settings->qorcmd, &settings->qorread}) {
    if (path->empty()) continue;
    // A directory of its own for each, so that every program keeps its name.
    std::string directory = programs + "/" + std::to_string(index++);
    std::string copy = directory + "/" + path->substr(path->rfind('/') + 1);
    if (mkdir(directory.c_str(), 0755) == 0 && CopyProgram(*path, copy)) *path = copy;
  }
  DIR* listing = opendir(settings->tools.c_str());
  if (listing == nullptr) return;
  bool all_copied = true;
  while (dirent* entry = readdir(listing)) {
    std::string from = settings->tools + "/" + entry->d_name;
    struct stat file;
    if (stat(from.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || !(file.st_mode & S_IXUSR)) {
      continue;
    }
    all_copied = CopyProgram(from, tools + "/" + entry->d_name) && all_copied;
  }
  closedir(listing);
  if (all_copied) settings->tools = tools;
}

void Usage() {
  std::fprintf(
      stderr,
      "usage: qorbench --qorapp PATH --qorrun PATH --qorcmd PATH --qorread PATH\n"
      "                --tools DIR --work DIR\n"
      "                [--rounds N] [--quick] [--only form|echo|launcher|reader|crowd|names|door]\n"
      "                [--compare PATH] [--seed N] [--out FILE]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  std::string only, out_path;
  uint64_t seed = uint64_t(std::time(nullptr)) ^ (uint64_t(getpid()) << 20);
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--quick") {
      settings.quick = true;
      continue;
    }
    if (i + 1 >= argc) Usage();
    std::string value = argv[++i];
    if (option == "--qorapp")
      settings.qorapp = value;
    else if (option == "--compare")
      settings.compare = value;
    else if (option == "--qorrun")
      settings.qorrun = value;
    else if (option == "--qorcmd")
      settings.qorcmd = value;
    else if (option == "--qorread")
      settings.qorread = value;
    else if (option == "--tools")
      settings.tools = value;
    else if (option == "--work")
      settings.work = value;
    else if (option == "--rounds")
      settings.rounds = std::atoi(value.c_str());
    else if (option == "--only")
      only = value;
    else if (option == "--out")
      out_path = value;
    else if (option == "--seed")
      seed = std::strtoull(value.c_str(), nullptr, 10);
    else
      Usage();
  }
  if (settings.qorapp.empty() || settings.tools.empty() || settings.work.empty() ||
      settings.rounds < 1) {
    Usage();
  }
  mkdir(settings.work.c_str(), 0755);
  // The launcher's jobs run in another directory: every path must hold from anywhere.
  for (std::string* path : {&settings.qorapp, &settings.compare, &settings.qorrun, &settings.qorcmd,
                            &settings.qorread, &settings.tools, &settings.work}) {
    if (path->empty()) continue;
    char* absolute = realpath(path->c_str(), nullptr);
    if (absolute != nullptr) {
      *path = absolute;
      std::free(absolute);
    }
  }

  RunFromCopies(&settings);

  // Hundreds of ptys at once need as many descriptors.
  struct rlimit files;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  SeedRoundOrder(seed);
  std::string load_before = LoadAverage();

  Report report;
  // The launcher's figures first: for a while after the form's figures, which start and end
  // hundreds of programs on ptys, every program start is slower, and a job of four starts (the
  // launcher's) more so than one of two (its floor's).
  if (only.empty() || only == "launcher") MeasureLauncherFigures(settings, &report);
  // Two programs over the same files: no pty, few starts, nothing left running.
  if (only.empty() || only == "reader") MeasureReaderFigures(settings, &report);
  if (only.empty() || only == "form") MeasureFormFigures(settings, &report);
  if (only == "echo") MeasureEchoFigures(settings, &report);
  // Last: hundreds of forms at once load the machine for a while after they end.
  if (only.empty() || only == "crowd") MeasureCrowdFigures(settings, &report);
  if (only == "names") MeasureNameFigures(settings, &report);
  if (only.empty() || only == "door") MeasureDoorWireFigures(settings, &report);
  if (only.empty() || only == "door") MeasureDoorFigures(settings, &report);

  char date[32];
  std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  std::string load_after = LoadAverage();
  PrintHeader(stdout, date, settings.quick, seed, load_before, load_after);
  PrintReport(report, stdout);
  if (!out_path.empty()) {
    FILE* out = std::fopen(out_path.c_str(), "w");
    if (out != nullptr) {
      PrintHeader(out, date, settings.quick, seed, load_before, load_after);
      PrintReport(report, out);
      std::fclose(out);
    }
  }
  return 0;
}
