// qorread's figure: --json over 10,000 application files in one process, against iconv
// converting the same files from code page 437 in one process.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "figures.h"
#include "pty_child.h"
#include "round_order.h"

namespace {

constexpr int kFiles = 10000;
constexpr char kIconv[] = "/usr/bin/iconv";

// A whole application as the form writes it, code page 437 with CR LF; every third applicant
// runs no board and every fifth has no voice-mail box, so that the files differ in shape.
std::string ApplicationFile(int number) {
  const std::string n = std::to_string(number);
  // The escapes are single code page 437 bytes: \x82 is an e with acute accent, \xFE a small
  // square. A hex escape swallows every hex digit after it, so the blank before "Dupont" also
  // keeps its D out of the escape.
  std::string lines[] = {
      "",
      "                  \xC4\xC4\xC4\xC4\xC4\xCD QOR Application \xCD\xC4\xC4\xC4\xC4\xC4",
      "",
      "\xFE Personal Info \xFE",
      "Alias : Applicant " + n,
      "FullName : Ren\x82 Dupont the " + n + "th",
      "Birth Date : 1970-01-01",
      "Voice Phone : 555-0100",
      "Data Phone : 555-0199",
      number % 5 == 0 ? "I Don't Have a VMB." : "Voice Mail Box : " + n,
      "Modem Spec. : USR 14.4 ",
      "",
      "",
      "\xFE Sysop Info \xFE",
  };
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  // Number 3 gets no board, 5 no voice-mail box, and 0 and 15 neither.
  if (number % 3 == 0) {
    file += "Im not a Sysop.\r\n";
  } else {
    // The std::string wrappers give the list one element type; mixed with bare literals it could
    // not be deduced.
    for (const std::string& row :
         {"Bbs Name : Northern Lights BBS, open all night, node " + n, std::string("Node : 3"),
          std::string("Node 1 : 555-0111"), std::string("Board Net : QorNet"),
          std::string("Mailer : Hermes"), "NUP : s3cret" + n, std::string("Distro : yes, WHQ"),
          std::string("Number of users : 250"), std::string("HD Space : 540 Megz.")}) {
      file += row + "\r\n";
    }
  }
  file +=
      "\r\n\r\n\xFE Other Info \xFE\r\nProgrammer in : C and Pascal\r\n"
      "Im not affiliate with any group.\r\n\r\n\r\n\xFE Doing for QOR \xFE\r\n"
      "Courier LD : Yah!\r\nDistribution Site : Nope!\r\nLoaders / Coder : Yah!\r\n"
      "ANSi  : Nope!\r\nVGA/GiF  : Yah!\r\nCracking / Scanning : Nope!\r\n\r\n";
  return file;
}

bool WriteFiles(const std::string& directory, std::vector<std::string>* names) {
  // The result is not checked: the directory may remain from an earlier run, whose files are then
  // overwritten. If it could not be made, opening the first file fails below.
  mkdir(directory.c_str(), 0755);
  for (int i = 0; i < kFiles; ++i) {
    // Names run from A00000-qor.APP to A09999-qor.APP and are kept without the directory, because
    // the programs are started inside it.
    char name[32];
    std::snprintf(name, sizeof name, "A%05d-qor.APP", i);
    std::ofstream out(directory + "/" + name, std::ios::binary | std::ios::trunc);
    out << ApplicationFile(i);
    if (!out) return false;
    names->push_back(name);
  }
  return true;
}

}  // namespace

void MeasureReaderFigures(const Settings& settings, Report* report) {
  const char* figure = "qorread --json, 10000 files";
  const char* target = "at most 2";
  if (access(settings.qorread.c_str(), X_OK) != 0 || access(kIconv, X_OK) != 0) {
    report->notes.push_back("qorread or iconv missing: the reader's figure is not measured");
    // A missing tool is entered as a target not met, so the figure does not silently drop out of
    // the verdicts.
    report->verdicts.push_back({std::string(figure) + ": " + target, false, "not measured"});
    return;
  }
  std::string directory = settings.work + "/reader";
  std::vector<std::string> names;
  if (!WriteFiles(directory, &names)) {
    report->notes.push_back("could not write the application files in " + directory);
    return;
  }
  std::vector<std::string> iconv = {kIconv, "-f", "CP437", "-t", "UTF-8"};
  std::vector<std::string> qorread = {settings.qorread, "--json"};
  // Both programs get the same names in the same order, all on one command line: 10,000 names of
  // 14 characters, about 150 kB with their terminators.
  iconv.insert(iconv.end(), names.begin(), names.end());
  qorread.insert(qorread.end(), names.begin(), names.end());
  // The same command is listed twice, so the gap between the first two rows shows how much of a
  // difference is mere noise.
  std::vector<Candidate> candidates = {
      {"iconv -f CP437 -t UTF-8 (floor)", iconv, ""},
      {"  the floor again (noise check)", iconv, ""},
      {"qorread --json", qorread, ""},
  };
  size_t n = candidates.size();
  std::vector<std::vector<double>> times(n);
  // A third of the usual rounds, but never under five: 30 gives 10, while 9 gives 5.
  int rounds = settings.quick ? 5 : std::max(5, settings.rounds / 3);
  for (int round = 0; round < rounds; ++round) {
    for (size_t i : RoundOrder(n)) {
      int64_t start = NowNanoseconds();
      // The time covers starting the process, all the files and its exit. Output goes to
      // /dev/null, so no disk or terminal writes for it are counted.
      int status = RunPlain(candidates[i].argv, {"LC_ALL=C.UTF-8"}, directory);
      // Nanoseconds to milliseconds, the unit given to AddRows: 2,500,000 becomes 2.5.
      double taken = double(NowNanoseconds() - start) / 1e6;
      // A failed run leaves a note and no time, so a candidate may end with fewer times than there
      // were rounds.
      if (status == 0) {
        times[i].push_back(taken);
      } else {
        report->notes.push_back(candidates[i].name + ": ended with status " +
                                std::to_string(status));
      }
    }
  }
  AddRows(report, figure, "ms", candidates, times);
  // The name repeats the candidate's text from the list above; change both together.
  JudgeRatio(report, figure, "qorread --json", target, 2.0);
}
