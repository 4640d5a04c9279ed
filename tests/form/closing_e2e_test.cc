// qorapp's last screens on a real pseudo-terminal, read through a terminal emulator: the credit
// line of a declined run and of an applicant's, the upload notice with the name of the file
// that is really on disk, and the same on terminals narrower than 80 columns.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "form/closing.h"
#include "form/screen.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/credit_line.h"
#include "tests/support/fake_form_system.h"
#include "tests/support/pty_session.h"

namespace qor {

namespace {

using Runs = std::vector<std::pair<std::string, int>>;

constexpr int kBlue = 1, kDarkGray = 8, kLightBlue = 9, kLightCyan = 11;

// The credits take about a second at the end of every run.
constexpr auto kRunEnd = std::chrono::milliseconds(10000);

// The keys after the alias of an applicant who answers everything else with Enter, in one paste.
std::string ApplicantKeysAfterAlias() {
  std::string keys;
  for (const std::string& question : EnterApplicantKeysAfterAlias()) keys += question;
  return keys;
}

// Runs qorapp to its end: a decline, or an applicant with the alias.
ExitResult RunToTheEnd(PtySession& session, PtyOptions options, bool applicant,
                       const std::string& alias = "") {
  EXPECT_TRUE(session.Start(std::move(options))) << session.error();
  EXPECT_TRUE(session.WaitForText(8, "[Y/N] ? : ")) << session.Describe();
  if (!applicant) {
    EXPECT_TRUE(session.Type("n\r"));
  } else {
    EXPECT_TRUE(session.Type("y\r"));
    EXPECT_TRUE(session.WaitForText(10, "Alias : ")) << session.Describe();
    EXPECT_TRUE(session.Type(alias + "\r" + ApplicantKeysAfterAlias()));
  }
  return session.WaitForExit(kRunEnd);
}

std::string Phone(size_t from, size_t count) {
  return std::string(BoardPhone).substr(from, count);
}

// Rows 3 and 6 to 11 of an applicant's last screen, cell by cell with their colours, the rest
// blank, and the cursor right behind the file name.
void ExpectApplicantEnd(const PtySession& session, const std::string& name_characters) {
  const VtermScreen& screen = session.screen();
  size_t n = std::string(BoardPhone).size();
  std::string phone_row = "    " + std::string(BoardPhone);
  std::vector<std::string> rows(screen.rows(), "");
  rows[2] = "Coded By Dusk Strider /-FoR QOR-\\";
  rows[5] = "  ■ End, read this,";
  rows[6] = "    Now you have to UpLoad This on";
  rows[7] = "    Ravelnook bbs / QOR WHQ.";
  rows[8] = phone_row;
  rows[10] = "  ■ The name of the file is : " + name_characters + "-qor.APP";
  EXPECT_TRUE(RowsAre(screen, 1, rows));
  EXPECT_EQ(screen.InkRuns(3, 1, 33), CreditLineRuns());
  EXPECT_EQ(screen.InkRuns(6, 1, 20), (Runs{{"  ■", kDarkGray},
                                            {" E", kLightCyan},
                                            {"n", kLightBlue},
                                            {"d, read th", kBlue},
                                            {"i", kLightBlue},
                                            {"s", kLightCyan},
                                            {", ", kDarkGray}}));
  EXPECT_EQ(screen.InkRuns(7, 1, 34), (Runs{{"    N", kLightCyan},
                                            {"o", kLightBlue},
                                            {"w you have to UpLoad This ", kBlue},
                                            {"o", kLightBlue},
                                            {"n", kLightCyan}}));
  EXPECT_EQ(screen.InkRuns(8, 1, 28), (Runs{{"    R", kLightCyan},
                                            {"a", kLightBlue},
                                            {"velnook bbs / QOR WH", kBlue},
                                            {"Q", kLightBlue},
                                            {".", kLightCyan}}));
  EXPECT_EQ(screen.InkRuns(9, 1, int(n) + 4), (Runs{{"    " + Phone(0, 1), kLightCyan},
                                                    {Phone(1, 1), kLightBlue},
                                                    {Phone(2, n - 4), kBlue},
                                                    {Phone(n - 2, 1), kLightBlue},
                                                    {Phone(n - 1, 1), kLightCyan}}));
  EXPECT_EQ(screen.InkRuns(11, 1, 40),
            (Runs{{"  ■", kDarkGray},
                  {" T", kLightCyan},
                  {"h", kLightBlue},
                  {"e name of the file is : " + name_characters + "-qor.A", kBlue},
                  {"P", kLightBlue},
                  {"P", kLightCyan}}));
  // The notice ends right after the name; the shell's prompt then starts on a line of its own.
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 12);
}

// An applicant at 80 columns, and at 60, where every line of the closing screens still fits
// and every move stays inside the screen, so the last screen is the same.
TEST(ClosingEndToEnd, AnApplicantEndsWithTheNoticeAndTheNameOfTheFileOnDisk) {
  for (int columns : {80, 60}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    PtySession session;
    ExitResult end = RunToTheEnd(session, PtyOptions{.columns = columns}, true, "ze");
    EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << session.Describe();
    ExpectApplicantEnd(session, "ze");
    EXPECT_EQ(ListDirectory(session.directory()), std::vector<std::string>{"ze-qor.APP"});
    std::string file = ReadFile(session.directory() + "/ze-qor.APP");
    EXPECT_EQ(file.substr(0, 2), "\r\n");
    EXPECT_NE(file.find("Alias : ze\r\n"), std::string::npos);
    EXPECT_EQ(file.substr(file.size() - 31), "Cracking / Scanning : Nope!\r\n\r\n");
  }
}

// A short alias: the name's second character is '_' in the file system and on screen.
TEST(ClosingEndToEnd, AOneCharacterAliasShowsTheUnderscoreOfTheFileName) {
  PtySession session;
  ExitResult end = RunToTheEnd(session, PtyOptions{}, true, "Q");
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << session.Describe();
  ExpectApplicantEnd(session, "Q_");
  EXPECT_EQ(ListDirectory(session.directory()), std::vector<std::string>{"Q_-qor.APP"});
}

TEST(ClosingEndToEnd, ADeclineEndsWithTheCreditLineAlone) {
  PtySession session;
  ExitResult end = RunToTheEnd(session, PtyOptions{}, false);
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << session.Describe();
  std::vector<std::string> rows(25, "");
  rows[2] = "Coded By Dusk Strider /-FoR QOR-\\";
  EXPECT_TRUE(RowsAre(session.screen(), 1, rows));
  EXPECT_EQ(session.screen().InkRuns(3, 1, 33), CreditLineRuns());
  EXPECT_EQ(session.screen().CursorColumn(), 1);
  EXPECT_EQ(session.screen().CursorRow(), 4);
  EXPECT_EQ(ListDirectory(session.directory()), std::vector<std::string>{});
}

// At 40 columns the first ten frames' moves lie beyond the edge and do nothing, so those frames
// stay wherever the cursor stood. The terminal must show exactly what the form's own screen
// holds after the same run, cell by cell, with the cursor in the same place.
TEST(ClosingEndToEnd, AFortyColumnTerminalShowsWhatTheConsoleRulesGive) {
  PtySession session;
  ExitResult end = RunToTheEnd(session, PtyOptions{.columns = 40}, false);
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << session.Describe();

  FakeFormSystem fake;
  fake.columns = 40;
  fake.Type("n\r");
  ASSERT_EQ(RunFormOnFake(fake).status, 0);

  const VtermScreen& screen = session.screen();
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(ScreenRowTrimmed(row));
  EXPECT_TRUE(RowsAre(screen, 1, rows));
  EXPECT_EQ(rows[2], "Coded By Dusk Strider /-FoR QOR-\\");
  int copies = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 40; ++column) {
      if (CellAt(column, row).character == ' ') continue;
      if (CellAt(column, row).character == 'C') ++copies;
      EXPECT_EQ(screen.InkAt(column, row), InkAt(column, row))
          << "column " << column << ", row " << row;
    }
  }
  EXPECT_EQ(copies, 10);  // frames 50 and 48 to 41 left copies; frame 1 stands on row 3
  EXPECT_EQ(screen.CursorColumn(), Form.screen.cursor_column);
  EXPECT_EQ(screen.CursorRow(), Form.screen.cursor_row);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 4);
}

}  // namespace

}  // namespace qor
