// qorapp on terminals and in processes that are not what it expects: closed standard descriptors,
// a terminal that refuses raw mode, a terminal that reports an absurd size, and a user who asks
// for no colour (NO_COLOR).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/application_fixtures.h"
#include "tests/support/fault_injection.h"
#include "tests/support/pty_session.h"

namespace {

using std::chrono::milliseconds;

const char kApplyPrompt[] = "[Y/N] ? : ";

// A field of /proc/PID/status in kB ("VmHWM:", "VmRSS:"), or -1.
long StatusKilobytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, field.size(), field) == 0) return std::atol(line.c_str() + field.size());
  }
  return -1;
}

// ------------------------------------------------------------ closed standard descriptors

// With 0, 1 and 2 closed the terminal and the file would take their numbers, and a failure report
// written to "standard output" would land in the application file. A write fault is injected to
// make the form report.
TEST(ClosedStandardDescriptors, TheReportNeverLandsInTheApplicationFile) {
  if (!StraceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  TempDir dir;
  PtyOptions options;
  options.directory = dir.path;
  InjectUnderStrace(&options, {"Ze-qor.APP", dir.path + "/Ze-qor.APP"}, "write:error=EIO:when=3",
                    {"/bin/sh", "-c", std::string("exec ") + QORAPP_PATH + " <&- >&- 2>&-"});
  PtySession session;
  ASSERT_TRUE(session.Start(options)) << session.error();
  ASSERT_TRUE(session.WaitForText(8, kApplyPrompt)) << session.Describe();
  ASSERT_TRUE(session.Type(Keys(YesApplicantLines())));
  ExitResult end = session.WaitForExit(milliseconds(10000));
  EXPECT_EQ(end.status, 160) << Describe(end) << "\n" << session.Describe();
  EXPECT_EQ(EscapeBytes(ReadFile(dir.path + "/Ze-qor.APP")),
            EscapeBytes(YesApplicantFile().substr(0, 256)));
  EXPECT_TRUE(SameSettings(session.settings_before(), session.settings_after()));
}

// ------------------------------------------------------------ raw mode refused

// The terminal's settings are read (the first ioctl) but cannot be set (every later one fails with
// EIO): a cooked terminal would echo every key twice and never pass Enter, so the terminal
// counts as not opened.
TEST(RawModeRefused, EndsWithTheReportOfTheTerminalsOpen) {
  if (!StraceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  TempDir out;
  PtyOptions options;
  options.stdout_path = out.path + "/stdout";
  InjectUnderStrace(&options, {"/dev/tty"}, "ioctl:error=EIO:when=2+", {QORAPP_PATH});
  PtySession session;
  ASSERT_TRUE(session.Start(options)) << session.error();
  ExitResult end = session.WaitForExit(milliseconds(3000));
  EXPECT_FALSE(end.timed_out) << "the form ran on a cooked terminal\n" << session.Describe();
  EXPECT_EQ(end.status, 160) << Describe(end);
  EXPECT_EQ(ReadFile(options.stdout_path), RuntimeErrorReport(160, "0001:0010"));
  EXPECT_EQ(session.output().find(kApplyPrompt), std::string::npos) << "the dialogue began";
  EXPECT_TRUE(SameSettings(session.settings_before(), session.settings_after()))
      << DescribeSettings(session.settings_after());
}

// ------------------------------------------------------------ an absurd terminal size

// A terminal that says it is 65535x65535: the model is made at most 255x255, the run works, and
// the program stays small (a model of the reported size would take gigabytes).
TEST(AbsurdTerminalSize, TheModelIsCappedAndTheRunWorks) {
  PtyOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", std::string("stty cols 65535 rows 65535 && exec ") + QORAPP_PATH};
  PtySession session;
  ASSERT_TRUE(session.Start(options)) << session.error();
  ASSERT_TRUE(session.WaitForText(8, kApplyPrompt, milliseconds(10000))) << session.Describe();
  long peak_kb = StatusKilobytes(session.pid(), "VmHWM:");
  ASSERT_GT(peak_kb, 0);
  // Far below the gigabytes of an uncapped model; room enough for a sanitizer build's runtime.
  EXPECT_LT(peak_kb, 128 * 1024) << "peak resident size " << peak_kb << " kB";
  ASSERT_TRUE(session.Type("n\r"));
  ExitResult end = session.WaitForExit(milliseconds(10000));
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << session.Describe();
}

// ------------------------------------------------------------ NO_COLOR

// The opening screen with NO_COLOR set: the same text in the same places, no colour sent at all,
// and the bright colours (everything but the Cyan rule and the Blue middle of the label) bold.
TEST(NoColour, TheOpeningScreenHasNoColourAndBrightIsBold) {
  for (const char* colour_term : {"", "truecolor"}) {
    SCOPED_TRACE(std::string("COLORTERM=") + colour_term);
    PtySession session;
    ASSERT_TRUE(
        session.Start({.environment = {"NO_COLOR=1", std::string("COLORTERM=") + colour_term}}))
        << session.error();
    ASSERT_TRUE(session.WaitForText(8, kApplyPrompt)) << session.Describe();
    ASSERT_TRUE(session.Type("nO"));
    ASSERT_TRUE(session.WaitForText(8, ": nO")) << session.Describe();
    const VtermScreen& screen = session.screen();
    EXPECT_TRUE(RowsAre(screen, 1,
                        {"", "", "", "", "  QOR Application", "  ───────────────", "",
                         "  ■ Apply To QOR [Y/N] ? : nO"}));
    std::string bold_of_row_8, bold_of_row_5, bold_of_row_6;
    for (int column = 1; column <= 29; ++column) {
      for (int row : {5, 6, 8}) EXPECT_EQ(screen.InkAt(column, row), -1) << column << "," << row;
      bold_of_row_5 += screen.BoldAt(column, 5) ? 'B' : '.';
      bold_of_row_6 += screen.BoldAt(column, 6) ? 'B' : '.';
      bold_of_row_8 += screen.BoldAt(column, 8) ? 'B' : '.';
    }
    EXPECT_EQ(bold_of_row_5.substr(0, 17), std::string(17, 'B'));
    EXPECT_EQ(bold_of_row_6, std::string(29, '.'));
    // "  ■ Ap" bright, "ply To Q" Blue, "OR [Y/N] ? : " bright, the answer LightRed.
    EXPECT_EQ(bold_of_row_8, "BBBBBB........BBBBBBBBBBBBBBB");
    const std::string& out = session.output();
    for (const char* colour : {"\x1b[3", "\x1b[9", "\x1b[38;"}) {
      EXPECT_EQ(out.find(colour), std::string::npos) << colour << " in " << EscapeBytes(out);
    }
    ASSERT_TRUE(session.Type("\r"));
    EXPECT_EQ(session.WaitForExit(milliseconds(8000)).status, 0);
  }
}

// An empty NO_COLOR asks for nothing: the colours are sent as always.
TEST(NoColour, AnEmptyValueKeepsTheColours) {
  PtySession session;
  ASSERT_TRUE(session.Start({.environment = {"NO_COLOR="}})) << session.error();
  ASSERT_TRUE(session.WaitForText(8, kApplyPrompt)) << session.Describe();
  EXPECT_EQ(session.screen().InkAt(3, 5), 11) << "LightCyan";
  EXPECT_NE(session.output().find("\x1b[96m"), std::string::npos);
  ASSERT_TRUE(session.Type("n\r"));
  EXPECT_EQ(session.WaitForExit(milliseconds(8000)).status, 0);
}

}  // namespace
