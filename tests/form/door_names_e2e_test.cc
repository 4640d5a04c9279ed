// The names of door callers' files in one directory: two callers on standard I/O with the same
// first two letters get a file each, and with thousands of files of the prefix present the next
// file is still made at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/applicant_dialogue.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/door_host.h"
#include "tests/support/pipe_session.h"
#include "tests/support/temp_dir.h"

namespace {

using std::chrono_literals::operator""s;
using Clock = std::chrono::steady_clock;

bool ShowsOpeningQuestion(const VtermScreen& screen) {
  return screen.RowContains(8, "[Y/N] ? : ");
}

// The first caller has its file open (the alias given) when the second comes, and finishes after
// the second is gone: each file holds its own caller's answers.
TEST(DoorNames, TwoCallersOnStandardIoWithTheSameLettersGetTwoFiles) {
  TempDir work;
  PipeSession first, second;
  ASSERT_TRUE(first.Start({QORAPP_PATH, "--stdio"}, work.path));
  ASSERT_TRUE(second.Start({QORAPP_PATH, "--stdio"}, work.path));
  ASSERT_TRUE(first.WaitUntil(ShowsOpeningQuestion)) << first.Describe();
  ASSERT_TRUE(second.WaitUntil(ShowsOpeningQuestion)) << second.Describe();
  std::vector<std::string> first_lines = ShortApplicantLines("Zed");
  ASSERT_TRUE(first.Type("y\rZed\r"));
  ASSERT_TRUE(first.WaitUntil([](const VtermScreen& s) { return ScreenShows(s, "Full Name"); }))
      << first.Describe();
  ASSERT_TRUE(second.Type(Keys(ShortApplicantLines("Zelda"))));
  ASSERT_TRUE(second.WaitUntil(AsksForTheReturnKey, 20s)) << second.Describe();
  ASSERT_TRUE(second.Type("\r"));  // the key that returns to the board
  EXPECT_EQ(second.WaitForExit().status, 0) << second.Describe();
  first_lines.erase(first_lines.begin(), first_lines.begin() + 2);
  ASSERT_TRUE(first.Type(Keys(first_lines)));
  ASSERT_TRUE(first.WaitUntil(AsksForTheReturnKey, 20s)) << first.Describe();
  ASSERT_TRUE(first.Type("\r"));
  EXPECT_EQ(first.WaitForExit().status, 0) << first.Describe();
  EXPECT_EQ(EscapeBytes(ReadFile(work.path + "/Ze-qor.APP")),
            EscapeBytes(ShortApplicantFile("Zed")));
  EXPECT_EQ(EscapeBytes(ReadFile(work.path + "/Ze-qor2.APP")),
            EscapeBytes(ShortApplicantFile("Zelda")));
  EXPECT_EQ(ListDirectory(work.path).size(), 2u);
}

// One caller's whole short run on standard I/O, typed at once; the seconds from the start to the
// end, or a negative number when it went wrong.
double TimedRun(const std::string& directory) {
  Clock::time_point start = Clock::now();
  PipeSession form;
  if (!form.Start({QORAPP_PATH, "--stdio", "--charset", "cp437", "--pause", "0"}, directory))
    return -1;
  if (!form.Type(Keys(ShortApplicantLines("Zed")))) return -1;
  if (form.WaitForExit(20s).status != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

TEST(DoorNames, TenThousandFilesOfThePrefixCostNoMoreThanTwiceAnEmptyDirectory) {
  TempDir crowded;
  for (int n = 1; n <= 10000; ++n) {
    std::string name = n == 1 ? "Ze-qor.APP" : "Ze-qor" + std::to_string(n) + ".APP";
    int fd = open((crowded.path + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << name;
    close(fd);
  }
  std::vector<double> empty_runs, crowded_runs;
  for (int round = 0; round < 5; ++round) {
    TempDir empty;
    empty_runs.push_back(TimedRun(empty.path));
    crowded_runs.push_back(TimedRun(crowded.path));
    ASSERT_GT(empty_runs.back(), 0);
    ASSERT_GT(crowded_runs.back(), 0);
    // The run's file is taken away again, so that every round finds the same 10,000.
    ASSERT_EQ(ReadFile(crowded.path + "/Ze-qor10001.APP"), ShortApplicantFile("Zed"));
    ASSERT_EQ(unlink((crowded.path + "/Ze-qor10001.APP").c_str()), 0);
  }
  EXPECT_LE(Median(crowded_runs), 2 * Median(empty_runs))
      << "empty " << Median(empty_runs) << " s, crowded " << Median(crowded_runs) << " s";
}

}  // namespace
