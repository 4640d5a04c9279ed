// What the benchmark measures: the programs under test, the rows of the table and the targets.
#pragma once

#include <string>
#include <vector>

#include "stats.h"

// A program as the benchmark starts it.
struct Candidate {
  std::string name;               // as shown in the table
  std::vector<std::string> argv;  // argv[0] is a path
  std::string ready;              // what it draws once it takes keys (echo figures)
};

// One line of the table: a candidate's samples for a figure, and its ratio to the baseline.
struct Row {
  std::string group;  // rows of one group are printed together
  std::string figure;
  std::string candidate;
  Summary summary;
  std::string unit;
  double ratio = -1;  // median over the baseline's median; -1 where there is no baseline
};

struct Verdict {
  std::string target;  // e.g. "keystroke echo, back to back: at most 1.05"
  bool met = false;
  std::string detail;  // the measured value it was judged on
};

struct Report {
  std::vector<Row> rows;
  std::vector<Verdict> verdicts;
  std::vector<std::string> notes;  // candidates that failed to run, and the like
};

struct Settings {
  std::string qorapp;   // the project's build
  std::string compare;  // another build of qorapp, measured beside it in the echo figures; or none
  std::string qorrun;
  std::string qorcmd;
  std::string qorread;
  std::string tools;  // the floors and the stub QORPLY
  std::string work;   // a scratch directory
  int rounds = 30;    // scaled down per figure where a round is slow
  bool quick = false;
};

// Adds rows and a ratio to the first row of the group (the baseline).
void AddRows(Report* report, const std::string& figure, const std::string& unit,
             const std::vector<Candidate>& candidates,
             const std::vector<std::vector<double>>& samples);

const Row* FindRow(const Report& report, const std::string& figure, const std::string& candidate);

// A verdict on the candidate's ratio in the figure: met when it is at most limit.
void JudgeRatio(Report* report, const std::string& figure, const std::string& candidate,
                const std::string& target_text, double limit);

// The path of a floor as built against libc ("glibc" or "musl"), both linked statically. Where
// the musl build is missing, the glibc one, with a note saying so.
std::string FloorPath(const Settings& settings, const std::string& floor, const std::string& libc,
                      Report* report);

class PtyProcess;
using PtyChild = PtyProcess;
// One key typed, until its echo has been read; microseconds, or -1.
double TimeOneEcho(PtyChild* child, char key);

void MeasureFormFigures(const Settings& settings, Report* report);
// The keystroke echo alone (part of the form's figures), for a quicker look at one change.
void MeasureEchoFigures(const Settings& settings, Report* report);
void MeasureLauncherFigures(const Settings& settings, Report* report);
// The launcher's search along PATHs of 1,000 and 10,000 entries (part of the launcher's figures).
void MeasurePathSearchFigures(const Settings& settings, Report* report);
// qorread --json over many application files, against iconv over the same files.
void MeasureReaderFigures(const Settings& settings, Report* report);
// Hundreds of forms waiting at once: their memory, and the echo of a few among them.
void MeasureCrowdFigures(const Settings& settings, Report* report);
// Door callers of one alias prefix: the echo while thousands make their files at once, and one
// file made with 10,000 of the prefix present (part of the crowd's figures).
void MeasureNameFigures(const Settings& settings, Report* report);
// Door sessions on loopback telnet sockets, 10 to 500 at once: their memory and their echo.
void MeasureDoorFigures(const Settings& settings, Report* report);
// The bytes on a door's socket for each key typed, in code page 437.
void MeasureDoorWireFigures(const Settings& settings, Report* report);
