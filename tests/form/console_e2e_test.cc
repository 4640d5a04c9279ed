// qorapp on a real pseudo-terminal, read through a terminal emulator: the opening screen in its
// colours, the ways a run ends, and the state the terminal is left in.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/applicant_dialogue.h"
#include "tests/support/credit_line.h"
#include "tests/support/pty_session.h"

namespace {

using Runs = std::vector<std::pair<std::string, int>>;

constexpr int kDarkGray = 8, kBlue = 1, kCyan = 3, kLightBlue = 9, kLightCyan = 11, kLightRed = 12;

const char kApplyPrompt[] = "[Y/N] ? : ";
const char kCreditLine[] = "Coded By Dusk Strider /-FoR QOR-\\";
// The credits take about a second at the end of every run.
constexpr auto kRunEnd = std::chrono::milliseconds(8000);

// The parameters of the last SGR sequence (ESC [ ... m) in the bytes, or "(none)".
std::string LastSgr(const std::string& bytes) {
  std::string last = "(none)";
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && bytes[end] == 'm') last = bytes.substr(at + 2, end - at - 2);
  }
  return last;
}

// Checks what every way out must leave: the settings of before the run, colours reset, autowrap
// back on.
void ExpectTerminalGivenBack(const PtySession& session) {
  EXPECT_TRUE(SameSettings(session.settings_before(), session.settings_after()))
      << "before: " << DescribeSettings(session.settings_before())
      << "\nafter:  " << DescribeSettings(session.settings_after());
  const std::string& out = session.output();
  EXPECT_NE(out.find("\x1b[?7l"), std::string::npos) << "autowrap was never turned off";
  EXPECT_GT(out.rfind("\x1b[?7h"), out.rfind("\x1b[?7l"))
      << EscapeBytes(out.substr(out.size() - 60));
  std::string sgr = LastSgr(out);
  EXPECT_TRUE(sgr == "0" || sgr.empty()) << "last SGR: " << sgr;
}

// Starts qorapp and waits for the apply question.
void StartAtApplyQuestion(PtySession& session, PtyOptions options = {}) {
  ASSERT_TRUE(session.Start(std::move(options))) << session.error();
  ASSERT_TRUE(session.WaitForText(8, kApplyPrompt)) << session.Describe();
}

void CheckOpeningScreen(const std::string& colour_term) {
  PtySession session;
  StartAtApplyQuestion(session, PtyOptions{.environment = {"COLORTERM=" + colour_term}});
  bool true_colour = !colour_term.empty();
  EXPECT_EQ(session.output().find("\x1b[38;2;") != std::string::npos, true_colour);
  EXPECT_EQ(session.output().find("\x1b[96m") != std::string::npos, !true_colour);
  const VtermScreen& screen = session.screen();
  EXPECT_TRUE(RowsAre(screen, 1,
                      {"", "", "", "", "  QOR Application", "  ───────────────", "",
                       "  ■ Apply To QOR [Y/N] ? :"}));
  EXPECT_EQ(screen.InkRuns(5, 1, 17), (Runs{{"  Q", kLightCyan},
                                            {"O", kLightBlue},
                                            {"R", kDarkGray},
                                            {" A", kLightCyan},
                                            {"p", kLightBlue},
                                            {"plication", kDarkGray}}));
  EXPECT_EQ(screen.InkRuns(6, 1, 17), (Runs{{"  ───────────────", kCyan}}));
  EXPECT_EQ(screen.InkRuns(8, 1, 27), (Runs{{"  ■", kDarkGray},
                                            {" A", kLightCyan},
                                            {"p", kLightBlue},
                                            {"ply To Q", kBlue},
                                            {"O", kLightBlue},
                                            {"R ", kLightCyan},
                                            {kApplyPrompt, kDarkGray}}));
  EXPECT_EQ(screen.CursorColumn(), 28);
  EXPECT_EQ(screen.CursorRow(), 8);

  // The answer echoes in LightRed behind the question.
  ASSERT_TRUE(session.Type("nO"));
  ASSERT_TRUE(session.WaitForText(8, ": nO")) << session.Describe();
  EXPECT_EQ(screen.InkRuns(8, 28, 29), (Runs{{"nO", kLightRed}}));
  EXPECT_EQ(screen.CursorColumn(), 30);
  ASSERT_TRUE(session.Type("\r"));
  EXPECT_EQ(session.WaitForExit(kRunEnd).status, 0);
}

// The same screen in the 16 ANSI colours and, where the terminal says it takes them, in the
// exact VGA colours.
TEST(ConsoleEndToEnd, OpeningScreenCellByCell) {
  for (const char* colour_term : {"", "truecolor", "24bit"}) {
    SCOPED_TRACE(std::string("COLORTERM=") + colour_term);
    CheckOpeningScreen(colour_term);
  }
}

TEST(ConsoleEndToEnd, RawModeWhileTheFormRuns) {
  PtySession session;
  StartAtApplyQuestion(session);
  termios raw = session.CurrentSettings();
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u) << DescribeSettings(raw);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR | IGNCR), 0u) << DescribeSettings(raw);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u) << DescribeSettings(raw);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  // Ctrl-S and Ctrl-Q reach the form (no flow control) and change nothing there.
  ASSERT_TRUE(session.Type("\x13\x11n"));
  ASSERT_TRUE(session.WaitForText(8, ": n")) << session.Describe();
  ASSERT_TRUE(session.Type("\r"));
  EXPECT_EQ(session.WaitForExit(kRunEnd).status, 0);
}

TEST(ConsoleEndToEnd, DeclineShowsOnlyTheCreditsAndCreatesNoFile) {
  PtySession session;
  StartAtApplyQuestion(session, PtyOptions{.arguments = {"-apply", "y"}});  // not options: ignored
  ASSERT_TRUE(session.Type("no thanks\r"));
  ExitResult end = session.WaitForExit(kRunEnd);
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << session.Describe();
  EXPECT_EQ(ListDirectory(session.directory()), std::vector<std::string>{});
  const VtermScreen& screen = session.screen();
  std::vector<std::string> expected(25, "");
  expected[2] = kCreditLine;
  EXPECT_TRUE(RowsAre(screen, 1, expected));
  EXPECT_EQ(screen.InkRuns(3, 1, 33), CreditLineRuns());
  ExpectTerminalGivenBack(session);
}

TEST(ConsoleEndToEnd, CtrlBackslashIsCtrlBreak) {
  PtySession session;
  StartAtApplyQuestion(session);
  ASSERT_TRUE(session.Type("ab"));
  ASSERT_TRUE(session.WaitForText(8, ": ab")) << session.Describe();
  ASSERT_TRUE(session.Type("\x1c"));
  ExitResult end = session.WaitForExit(kRunEnd);
  EXPECT_EQ(end.status, 255) << Describe(end) << "\n" << session.Describe();
  const VtermScreen& screen = session.screen();
  // "^C" at the cursor in the answer's colour, then a line end; no report, no credits.
  EXPECT_EQ(screen.InkRuns(8, 28, 31), (Runs{{"ab^C", kLightRed}})) << session.Describe();
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 9);
  EXPECT_TRUE(RowsAre(screen, 8, {"  ■ Apply To QOR [Y/N] ? : ab^C", "", "", ""}));
  EXPECT_EQ(ListDirectory(session.directory()), std::vector<std::string>{});
  ExpectTerminalGivenBack(session);
}

TEST(ConsoleEndToEnd, SignalsFromOutsideEndWith255) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    PtySession session;
    StartAtApplyQuestion(session);
    ASSERT_TRUE(session.Type("y"));
    ASSERT_TRUE(session.WaitForText(8, ": y")) << session.Describe();
    session.SendSignal(signal_number);
    ExitResult end = session.WaitForExit(kRunEnd);
    EXPECT_EQ(end.status, 255) << Describe(end);
    // Nothing drawn on the way out: no "^C", no report, no credits.
    EXPECT_TRUE(RowsAre(session.screen(), 8, {"  ■ Apply To QOR [Y/N] ? : y", "", "", ""}));
    // Only the line end that puts the shell's prompt on a line of its own.
    EXPECT_EQ(session.screen().CursorColumn(), 1);
    EXPECT_EQ(session.screen().CursorRow(), 9);
    ExpectTerminalGivenBack(session);
  }
}

TEST(ConsoleEndToEnd, SignalDuringTheCreditsEndsWith255) {
  PtySession session;
  StartAtApplyQuestion(session);
  ASSERT_TRUE(session.Type("n\r"));
  // The first frames stand far right on row 3; the line reaches column 1 only after a second.
  ASSERT_TRUE(session.WaitForText(3, "Coded")) << session.Describe();
  ASSERT_NE(session.screen().CharAt(1, 3), "C") << "the credits had already ended";
  session.SendSignal(SIGTERM);
  ExitResult end = session.WaitForExit(kRunEnd);
  EXPECT_EQ(end.status, 255) << Describe(end);
  ExpectTerminalGivenBack(session);
}

TEST(ConsoleEndToEnd, FatalSignalsRestoreTheTerminalAndStillKill) {
  for (int signal_number : {SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(strsignal(signal_number));
    PtySession session;
    StartAtApplyQuestion(session);
    session.SendSignal(signal_number);
    ExitResult end = session.WaitForExit(kRunEnd);
    EXPECT_EQ(end.signal_number, signal_number) << Describe(end);
    EXPECT_FALSE(end.timed_out);
    ExpectTerminalGivenBack(session);
  }
}

// A stop and a continue, before the first key and after it.
TEST(ConsoleEndToEnd, StopAndContinueGiveTheTerminalBackAndRedraw) {
  for (std::string typed : {"", "ye"}) {
    SCOPED_TRACE("typed before the stop: \"" + typed + "\"");
    PtySession session;
    StartAtApplyQuestion(session);
    if (!typed.empty()) {
      ASSERT_TRUE(session.Type(typed));
      ASSERT_TRUE(session.WaitForText(8, ": " + typed)) << session.Describe();
    }
    session.SendSignal(SIGTSTP);
    ASSERT_TRUE(session.WaitForStop()) << session.Describe();
    // While stopped the terminal is the shell's again.
    EXPECT_TRUE(SameSettings(session.CurrentSettings(), session.settings_before()))
        << DescribeSettings(session.CurrentSettings());
    EXPECT_GT(session.output().rfind("\x1b[?7h"), session.output().rfind("\x1b[?7l"));
    // The shell clears the screen meanwhile; on continue the form draws it all again.
    session.FeedScreen("\x1b[0m\x1b[2J\x1b[H$ fg\r\n");
    session.SendSignal(SIGCONT);
    // Drawn row by row, then the cursor goes back behind the answer.
    const std::string question = "  ■ Apply To QOR [Y/N] ? : " + typed;
    ASSERT_TRUE(session.WaitUntil([&](const VtermScreen& s) {
      return s.RowContains(8, question) && s.CursorRow() == 8;
    })) << session.Describe();
    const std::string row = typed.empty() ? "  ■ Apply To QOR [Y/N] ? :" : question;
    EXPECT_TRUE(RowsAre(session.screen(), 1,
                        {"", "", "", "", "  QOR Application", "  ───────────────", "", row}));
    if (!typed.empty()) {
      EXPECT_EQ(session.screen().InkRuns(8, 27, 29), (Runs{{" ", kDarkGray}, {"ye", kLightRed}}));
    }
    EXPECT_EQ(session.screen().CursorColumn(), 28 + int(typed.size()));
    termios raw = session.CurrentSettings();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u) << DescribeSettings(raw);
    // The line typed before the stop is still being entered.
    ASSERT_TRUE(session.Type(typed.empty() ? "y\r" : "s\r"));
    EXPECT_TRUE(session.WaitForText(10, "Alias : ")) << session.Describe();
    ASSERT_TRUE(session.Type("\x1c"));
    EXPECT_EQ(session.WaitForExit(kRunEnd).status, 255);
    ExpectTerminalGivenBack(session);
  }
}

TEST(ConsoleEndToEnd, StopAndContinueDuringTheCreditsRedrawToo) {
  PtySession session;
  StartAtApplyQuestion(session);
  ASSERT_TRUE(session.Type("n\r"));
  ASSERT_TRUE(session.WaitForText(3, "Coded")) << session.Describe();
  session.SendSignal(SIGTSTP);
  ASSERT_TRUE(session.WaitForStop()) << session.Describe();
  EXPECT_TRUE(SameSettings(session.CurrentSettings(), session.settings_before()))
      << DescribeSettings(session.CurrentSettings());
  session.FeedScreen("\x1b[0m\r\n\r\n[1]+  Stopped    qorapp\r\n$ fg\r\n");
  session.SendSignal(SIGCONT);
  ExitResult end = session.WaitForExit(kRunEnd);
  EXPECT_EQ(end.status, 0) << Describe(end);
  std::vector<std::string> expected(25, "");
  expected[2] = kCreditLine;
  EXPECT_TRUE(RowsAre(session.screen(), 1, expected));
  ExpectTerminalGivenBack(session);
}

TEST(ConsoleEndToEnd, TheTerminalsOwnSizeIsUsed) {
  PtySession session;
  StartAtApplyQuestion(session, PtyOptions{.columns = 100, .rows = 30});
  // 80 characters from column 28 wrap at column 100, not 80.
  ASSERT_TRUE(session.Type(std::string(80, 'x')));
  ASSERT_TRUE(session.WaitForText(9, "xxxxxxx")) << session.Describe();
  EXPECT_TRUE(RowsAre(session.screen(), 8,
                      {"  ■ Apply To QOR [Y/N] ? : " + std::string(73, 'x'), std::string(7, 'x')}));
  EXPECT_EQ(session.screen().CursorColumn(), 8);
  EXPECT_EQ(session.screen().CursorRow(), 9);
  ASSERT_TRUE(session.Type("\r"));
  EXPECT_EQ(session.WaitForExit(kRunEnd).status, 0);
}

// Takes the session through the personal questions with answers long enough to wrap and to
// scroll the screen, up to the modem question; then stops and continues it, so that the form
// draws its whole screen again from what it holds, at the size it took the terminal for.
void AnswerUpToTheModemQuestionAndRedraw(PtySession& session) {
  const std::string long_answer(120, 'w');
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"■ Apply To QOR [Y/N] ? : ", "y"},      {"■ Alias : ", "Zed"},
      {"■ Full Name : ", long_answer},         {"■ Birth Date : ", long_answer},
      {"■ Voice Phone : ", long_answer},       {"■ Data Phone : ", long_answer},
      {"■ Do you have a VMB [Y/N] ? : ", "y"}, {"■ VMB Number : ", long_answer},
  };
  for (const auto& [prompt, answer] : steps) {
    ASSERT_TRUE(WaitForQuestion(session, DialogueStep{"", prompt, "", "", ""}))
        << prompt << "\n"
        << session.Describe();
    ASSERT_TRUE(session.Type(answer + "\r"));
  }
  const DialogueStep modem{"", "■ Modem Spec. : ", "", "", ""};
  ASSERT_TRUE(WaitForQuestion(session, modem)) << session.Describe();
  session.SendSignal(SIGTSTP);
  ASSERT_TRUE(session.WaitForStop()) << session.Describe();
  session.FeedScreen("\x1b[0m\x1b[2J\x1b[H");
  session.SendSignal(SIGCONT);
  ASSERT_TRUE(WaitForQuestion(session, modem)) << session.Describe();
}

// A terminal that reports no size (0x0) is taken for 80x25: the screens are those of a terminal
// that says it is 80x25, where lines wrap at column 80 and the screen scrolls at row 25.
TEST(ConsoleEndToEnd, ATerminalOfUnknownSizeIsTakenFor80By25) {
  PtySession reference;
  ASSERT_TRUE(reference.Start(PtyOptions{.columns = 80, .rows = 25})) << reference.error();
  AnswerUpToTheModemQuestionAndRedraw(reference);
  PtySession unknown;
  ASSERT_TRUE(unknown.Start(PtyOptions{.columns = 80, .rows = 25, .size_known = false}))
      << unknown.error();
  AnswerUpToTheModemQuestionAndRedraw(unknown);

  const VtermScreen& expected = reference.screen();
  const VtermScreen& screen = unknown.screen();
  ASSERT_TRUE(expected.RowContains(25, "Modem Spec.")) << "the answers did not scroll the screen";
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(expected.RowTrimmed(row));
  EXPECT_TRUE(RowsAre(screen, 1, rows));
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(screen.InkRuns(row, 1, 80), expected.InkRuns(row, 1, 80)) << "row " << row;
  }
  EXPECT_EQ(screen.CursorColumn(), expected.CursorColumn());
  EXPECT_EQ(screen.CursorRow(), expected.CursorRow());
}

TEST(ConsoleEndToEnd, HangupEndsWith255) {
  PtySession session;
  StartAtApplyQuestion(session);
  session.CloseMaster();
  ExitResult end = session.WaitForExit(kRunEnd);
  EXPECT_EQ(end.status, 255) << Describe(end);
  EXPECT_FALSE(end.timed_out);
}

TEST(ConsoleEndToEnd, RedirectedStandardInputAndOutputKeepTheDialogueOnTheTerminal) {
  TempDir elsewhere;
  std::string out_path = elsewhere.path + "/out.txt";
  {
    PtySession session;
    StartAtApplyQuestion(session, PtyOptions{.stdin_path = "/dev/null", .stdout_path = out_path});
    EXPECT_TRUE(RowsAre(session.screen(), 5, {"  QOR Application"}));
    ASSERT_TRUE(session.Type("n\r"));
    EXPECT_EQ(session.WaitForExit(kRunEnd).status, 0);
    EXPECT_TRUE(session.screen().RowContains(3, kCreditLine)) << session.Describe();
    ExpectTerminalGivenBack(session);
  }
  EXPECT_TRUE(Exists(out_path));
  EXPECT_EQ(ReadFile(out_path), "");
}

TEST(ConsoleEndToEnd, NoControllingTerminalGivesError152) {
  TempDir directory;
  std::string out;
  ExitResult end = RunWithoutTerminal(PtyOptions{.directory = directory.path}, &out);
  EXPECT_EQ(end.status, 152) << Describe(end);
  EXPECT_EQ(out, "Runtime error 152 at 0001:0010.\r\n") << EscapeBytes(out);
  EXPECT_EQ(ListDirectory(directory.path), std::vector<std::string>{});
}

// A failure report goes to standard output after the terminal is given back: on the terminal at
// the cursor, or into the file that standard output was redirected to.
TEST(ConsoleEndToEnd, FailureReportAtTheCursorOrInTheRedirectedOutput) {
  const std::string kFullName(40, 'x');
  struct Case {
    const char* fault;
    bool directory_in_the_way;  // a directory of the file's name: EISDIR on create
    long file_size_limit;       // a short write: a full disk
    bool redirected;
    std::string keys;                   // after the apply answer
    std::vector<std::string> expected;  // rows from 10 on
    const char* report;
    int status;
  };
  const Case kCases[] = {
      {"directory of the name",
       true,
       -1,
       false,
       "Zed\r",
       {"  ■ Alias : Zed", "Runtime error 005 at 0002:0010.", ""},
       "Runtime error 005 at 0002:0010.",
       5},
      {"directory, redirected",
       true,
       -1,
       true,
       "Zed\r",
       {"  ■ Alias : Zed", "", ""},
       "Runtime error 005 at 0002:0010.",
       5},
      // The file is written in pieces: the first one goes out with the full name.
      {"file size limit",
       false,
       10,
       false,
       "Zed\r" + kFullName + "\r",
       {"  ■ Alias : Zed", "", "  ■ Full Name : " + kFullName, "Runtime error 101 at 0002:0020.",
        ""},
       "Runtime error 101 at 0002:0020.",
       101},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fault);
    TempDir directory, elsewhere;
    if (c.directory_in_the_way) {
      ASSERT_TRUE(std::filesystem::create_directory(directory.path + "/Ze-qor.APP"));
    }
    std::string out_path = c.redirected ? elsewhere.path + "/out.txt" : "";
    {
      PtySession session;
      StartAtApplyQuestion(session, PtyOptions{.directory = directory.path,
                                               .stdout_path = out_path,
                                               .file_size_limit = c.file_size_limit});
      ASSERT_TRUE(session.Type("y\r"));
      ASSERT_TRUE(session.WaitForText(10, "Alias : ")) << session.Describe();
      ASSERT_TRUE(session.Type(c.keys));
      ExitResult end = session.WaitForExit(kRunEnd);
      EXPECT_EQ(end.status, c.status) << Describe(end) << "\n" << session.Describe();
      EXPECT_TRUE(RowsAre(session.screen(), 10, c.expected));
      if (c.redirected) {
        EXPECT_EQ(ReadFile(out_path), std::string(c.report) + "\r\n");
      } else {
        // Written after the closing sequence, and before the terminal's own output processing
        // is back, so its CR LF arrives as it is.
        const std::string& out = session.output();
        size_t report_at = out.find(std::string(c.report) + "\r\n");
        EXPECT_NE(report_at, std::string::npos) << EscapeBytes(out.substr(out.size() - 80));
        EXPECT_GT(report_at, out.rfind("\x1b[?7h")) << EscapeBytes(out.substr(out.size() - 80));
      }
      ExpectTerminalGivenBack(session);
    }
  }
}

TEST(ConsoleEndToEnd, KeysTypedAheadAreKept) {
  // Typed while the terminal is still cooked: the line discipline echoes them before the form
  // clears the screen, so only the answer they give is checked. A CR typed then would have become
  // LF, hence Enter comes later.
  PtySession session;
  StartAtApplyQuestion(session, PtyOptions{.typed_ahead = "y"});
  ASSERT_TRUE(session.WaitForText(8, ": y")) << session.Describe();
  EXPECT_EQ(session.screen().InkAt(28, 8), kLightRed);
  ASSERT_TRUE(session.Type("\r"));
  EXPECT_TRUE(session.WaitForText(10, "Alias : ")) << session.Describe();
}

TEST(ConsoleEndToEnd, ApplicantReachesTheFullNameQuestion) {
  PtySession session;
  StartAtApplyQuestion(session);
  ASSERT_TRUE(session.Type("Yes\r"));
  ASSERT_TRUE(session.WaitForText(10, "  ■ Alias : ")) << session.Describe();
  EXPECT_EQ(session.screen().InkRuns(10, 1, 12), (Runs{{"  ■", kDarkGray},
                                                       {" A", kLightCyan},
                                                       {"l", kLightBlue},
                                                       {"i", kBlue},
                                                       {"a", kLightBlue},
                                                       {"s", kLightCyan},
                                                       {" : ", kDarkGray}}));
  ASSERT_TRUE(session.Type("Zed\r"));
  ASSERT_TRUE(session.WaitForText(12, "  ■ Full Name : ")) << session.Describe();
  EXPECT_TRUE(
      RowsAre(session.screen(), 8,
              {"  ■ Apply To QOR [Y/N] ? : Yes", "", "  ■ Alias : Zed", "", "  ■ Full Name :"}));
  EXPECT_EQ(session.screen().CursorColumn(), 17);
  EXPECT_EQ(session.screen().CursorRow(), 12);
  EXPECT_EQ(ListDirectory(session.directory()), std::vector<std::string>{"Ze-qor.APP"});
  // Ctrl-Break here leaves the file as far as it was written.
  ASSERT_TRUE(session.Type("\x1c"));
  EXPECT_EQ(session.WaitForExit(kRunEnd).status, 255);
  EXPECT_NE(ReadFile(session.directory() + "/Ze-qor.APP").find("Zed"), std::string::npos);
  ExpectTerminalGivenBack(session);
}

}  // namespace
