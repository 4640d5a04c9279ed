// The closing screens on the fake system: the credit animation frame by frame, its pacing, its
// course on narrower terminals and its end on Ctrl-Break; the upload notice and the file name it
// shows; the application file as it stands when the credits begin.
#include "form/closing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "form/appfile.h"
#include "form/console.h"
#include "form/cp437.h"
#include "form/keyboard.h"
#include "form/main_flow.h"
#include "form/run_state.h"
#include "form/screen.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/fake_form_system.h"

namespace qor {

namespace {

constexpr std::string_view kCreditLine = "Coded By Dusk Strider /-FoR QOR-\\";
// The colour of each character of the credit line, as a hex digit.
constexpr std::string_view kCreditInks = "788887788fc444fc44444488888888888";
static_assert(kCreditLine.size() == 33 && kCreditInks.size() == 33);

constexpr int64_t kStart = 1'000'000'000;  // the fake clock at the start of a run

char HexDigit(int ink) {
  return "0123456789abcdef"[ink & 15];
}

// The whole model screen as text, one line per row, trailing blanks kept.
std::string ScreenPicture() {
  std::string picture;
  for (int row = 1; row <= Form.screen.rows; ++row) picture += ScreenRowText(row) + "\n";
  return picture;
}

// The colours of the screen, one hex digit per cell that is not a blank, '.' for a blank.
std::string InkPicture() {
  std::string picture;
  for (int row = 1; row <= Form.screen.rows; ++row) {
    for (int column = 1; column <= Form.screen.columns; ++column) {
      const Cell& cell = CellAt(column, row);
      picture += cell.character == ' ' ? '.' : HexDigit(cell.ink);
    }
    picture += "\n";
  }
  return picture;
}

struct Placed {
  std::string text;
  std::string inks;
};

// A blank screen of the model's size with text written into it from (column, row) on, wrapping
// at the right edge as written text does, and where the cursor stands behind it.
struct ExpectedScreen {
  std::string text;
  std::string inks;
  int cursor_column = 1;
  int cursor_row = 1;
};

ExpectedScreen ScreenWith(int column, int row, const Placed& placed) {
  int columns = Form.screen.columns, rows = Form.screen.rows;
  std::vector<std::string> text(rows, std::string(columns, ' '));
  std::vector<std::string> inks(rows, std::string(columns, '.'));
  int at = (row - 1) * columns + (column - 1);
  for (size_t i = 0; i < placed.text.size(); ++i, ++at) {
    text[at / columns][at % columns] = placed.text[i];
    inks[at / columns][at % columns] = placed.text[i] == ' ' ? '.' : placed.inks[i];
  }
  ExpectedScreen expected;
  for (int r = 0; r < rows; ++r) {
    for (char c : text[r]) expected.text += GlyphUtf8(uint8_t(c));
    expected.text += "\n";
    expected.inks += inks[r] + "\n";
  }
  expected.cursor_column = at % columns + 1;
  expected.cursor_row = at / columns + 1;
  return expected;
}

void ExpectScreen(const ExpectedScreen& expected) {
  EXPECT_EQ(ScreenPicture(), expected.text);
  EXPECT_EQ(InkPicture(), expected.inks);
  EXPECT_EQ(Form.screen.cursor_column, expected.cursor_column);
  EXPECT_EQ(Form.screen.cursor_row, expected.cursor_row);
}

struct Piece {
  std::string text;  // code page 437
  int ink;
};

// One row of the model: the pieces from column 1 on, each in its colour (blanks included), and
// nothing but blanks behind them.
void ExpectRow(int row, const std::vector<Piece>& pieces) {
  SCOPED_TRACE("row " + std::to_string(row));
  std::string expected_text;
  int column = 1;
  for (const Piece& piece : pieces) {
    for (char c : piece.text) {
      EXPECT_EQ(InkAt(column, row), piece.ink) << "column " << column;
      expected_text += GlyphUtf8(uint8_t(c));
      ++column;
    }
  }
  for (; column <= Form.screen.columns; ++column) expected_text += ' ';
  EXPECT_EQ(ScreenRowText(row), expected_text);
}

void ExpectBlankRows(int first, int last) {
  for (int row = first; row <= last; ++row) {
    EXPECT_EQ(ScreenRowTrimmed(row), "") << "row " << row;
  }
}

const std::vector<Piece> kCreditRow = {
    {"C", LightGray},
    {"oded", DarkGray},
    {" B", LightGray},
    {"y ", DarkGray},
    {"D", White},
    {"u", LightRed},
    {"sk ", Red},
    {"S", White},
    {"t", LightRed},
    {"rider ", Red},
    {"/-FoR QOR-\\", DarkGray},
};

// An applicant who gives the alias and answers everything else with Enter, one read per question.
void TypeApplicant(FakeFormSystem& fake, const std::string& alias) {
  fake.Type("y\r");
  fake.Type(alias + "\r");
  for (const std::string& keys : EnterApplicantKeysAfterAlias()) fake.Type(keys);
}

// ---- the credit animation

// Every pause shows the one frame just drawn and nothing else of the line: the erase of each
// frame together with the spaces that open the next one wipe the previous copy entirely, also
// where it wrapped into row 4. The 60-column screen wraps many more frames than the 80-column
// one but keeps every move inside the screen, so the same holds there.
class CreditFrames : public testing::TestWithParam<int> {};

TEST_P(CreditFrames, EveryPauseShowsExactlyOneWholeLineAtTheFrameColumn) {
  FakeFormSystem fake;
  fake.columns = GetParam();
  int pause = 0;
  fake.on_sleep = [&] {
    int column = 50 - pause;
    ++pause;
    SCOPED_TRACE("pause " + std::to_string(pause) + ", frame column " + std::to_string(column));
    ExpectScreen(ScreenWith(column, 3, {std::string(kCreditLine), std::string(kCreditInks)}));
    if (fake.columns == 80) {
      // The wrapped end of the first two frames, gone once the third is drawn.
      EXPECT_EQ(ScreenRowTrimmed(4), pause == 1 ? "-\\" : pause == 2 ? "\\" : "");
    }
  };
  RunResult result = RunOnFake(fake, [] {
    PrepareConsole();
    WriteText("left over from the dialogue");
    ShowCredits();
  });
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(pause, 50);
  ExpectRow(3, kCreditRow);
  ExpectBlankRows(1, 2);
  ExpectBlankRows(4, 25);
  EXPECT_EQ(Form.screen.cursor_column, 1);
  EXPECT_EQ(Form.screen.cursor_row, 4);
  EXPECT_EQ(Form.screen.ink, DarkGray);
}

INSTANTIATE_TEST_SUITE_P(Widths, CreditFrames, testing::Values(80, 60));

// Deadlines are absolute: a frame that is drawn late, or a pause that overruns by more than a
// whole frame, neither shifts the later deadlines nor costs a frame.
TEST(ShowCredits, PacesFiftyFramesByAbsoluteDeadlinesFromItsStart) {
  constexpr int64_t kFramePause = 20'000'000;  // 20 ms a frame: the credits take one second
  for (int64_t lateness : {int64_t{0}, int64_t{7'000'000}, 3 * kFramePause / 2}) {
    SCOPED_TRACE("each pause overruns by " + std::to_string(lateness) + " ns");
    FakeFormSystem fake;
    fake.on_sleep = [&] { fake.now += lateness; };
    RunResult result = RunOnFake(fake, [] {
      PrepareConsole();
      ShowCredits();
    });
    EXPECT_EQ(result.status, -1);
    ASSERT_EQ(fake.sleep_deadlines.size(), 50u);
    for (size_t i = 0; i < fake.sleep_deadlines.size(); ++i) {
      EXPECT_EQ(fake.sleep_deadlines[i], kStart + int64_t(i + 1) * kFramePause)
          << "pause " << i + 1;
    }
    EXPECT_EQ(ScreenRowTrimmed(3), kCreditLine);
  }
}

// On a 40-column screen the moves of frames 50 to 41 lie beyond the right edge and do nothing,
// so those frames are drawn wherever the erase left the cursor, down the screen, and their copies
// stay; from frame 40 on the line slides along row 3 as usual.
TEST(ShowCredits, OnAFortyColumnScreenDrawsTheFramesBeyondTheEdgeWhereTheCursorStands) {
  FakeFormSystem fake;
  fake.columns = 40;
  // Where each of the frames 50 to 41 begins (column, row).
  const std::vector<std::pair<int, int>> kStrayStarts = {
      {29, 1}, {38, 3}, {7, 6}, {16, 8}, {25, 10}, {34, 12}, {3, 15}, {12, 17}, {21, 19}, {30, 21},
  };
  int pause = 0;
  fake.on_sleep = [&] {
    int column = 50 - pause;
    ++pause;
    SCOPED_TRACE("pause " + std::to_string(pause) + ", frame column " + std::to_string(column));
    EXPECT_GE(Form.screen.cursor_column, 1);
    EXPECT_LE(Form.screen.cursor_column, 40);
    EXPECT_GE(Form.screen.cursor_row, 1);
    EXPECT_LE(Form.screen.cursor_row, 25);
    auto [start_column, start_row] =
        column > 40 ? kStrayStarts[pause - 1] : std::pair<int, int>{column, 3};
    // The whole line, just drawn, ends right before the cursor.
    int at = (start_row - 1) * 40 + start_column - 1;
    std::string drawn, inks;
    for (int i = 0; i < 33; ++i, ++at) {
      const Cell& cell = CellAt(at % 40 + 1, at / 40 + 1);
      drawn += char(cell.character);
      inks += HexDigit(cell.ink);
    }
    EXPECT_EQ(drawn, kCreditLine);
    EXPECT_EQ(inks, kCreditInks);
    EXPECT_EQ(Form.screen.cursor_column, at % 40 + 1);
    EXPECT_EQ(Form.screen.cursor_row, at / 40 + 1);
  };
  RunResult result = RunOnFake(fake, [] {
    PrepareConsole();
    ShowCredits();
  });
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(pause, 50);
  const char* kFinal[25] = {
      "                            Coded By Dus",  // frame 50
      "k Strider /-FoR QOR-\\",
      "Coded By Dusk Strider /-FoR QOR-\\",  // frame 1; frame 49's copy is wiped by the slide
      "",
      "",
      "      Coded By Dusk Strider /-FoR QOR-\\",  // frame 48
      "",
      "               Coded By Dusk Strider /-F",  // frame 47
      "oR QOR-\\",
      "                        Coded By Dusk St",  // frame 46
      "rider /-FoR QOR-\\",
      "                                 Coded B",  // frame 45
      "y Dusk Strider /-FoR QOR-\\",
      "",
      "  Coded By Dusk Strider /-FoR QOR-\\",  // frame 44
      "",
      "           Coded By Dusk Strider /-FoR Q",  // frame 43
      "OR-\\",
      "                    Coded By Dusk Stride",  // frame 42
      "r /-FoR QOR-\\",
      "                             Coded By Du",  // frame 41
      "sk Strider /-FoR QOR-\\",
      "",
      "",
      "",
  };
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(ScreenRowTrimmed(row), kFinal[row - 1]) << "row " << row;
  }
  ExpectRow(3, kCreditRow);
  EXPECT_EQ(Form.screen.cursor_column, 1);
  EXPECT_EQ(Form.screen.cursor_row, 4);
  EXPECT_EQ(Form.screen.ink, DarkGray);
}

// A user who declines sees the credits on a cleared screen and nothing after them.
TEST(ShowCredits, EndsADeclinedRunWithTheLineAloneOnRowThree) {
  FakeFormSystem fake;
  fake.Type("n\r");
  RunResult result = RunFormOnFake(fake);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(fake.sleep_deadlines.size(), 50u);
  ExpectBlankRows(1, 2);
  ExpectRow(3, kCreditRow);
  ExpectBlankRows(4, 25);
  EXPECT_EQ(Form.screen.cursor_column, 1);
  EXPECT_EQ(Form.screen.cursor_row, 4);
  EXPECT_EQ(Form.screen.ink, DarkGray);
  EXPECT_TRUE(fake.created.empty());
}

// Ctrl-Break typed during a pause ends it at once: the frame before it is the last one, "^C"
// follows it in the line's colour, then a line end, status 255.
TEST(ShowCredits, CtrlBreakDuringAPauseEndsTheRunInThatPause) {
  FakeFormSystem fake;
  fake.on_sleep = [&] {
    if (fake.sleep_deadlines.size() == 3) fake.TypeAhead("\x1c");
  };
  RunResult result = RunOnFake(fake, [] {
    PrepareConsole();
    ShowCredits();
  });
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.report, "");
  EXPECT_EQ(fake.sleep_deadlines.size(), 3u);
  EXPECT_TRUE(fake.input_discarded);
  // Frame 3, in column 48, was the last one drawn; it ends in column 80, and the cursor wrapped.
  EXPECT_EQ(ScreenRowText(3), std::string(47, ' ') + "Coded By Dusk Strider /-FoR QOR-\\");
  EXPECT_EQ(ScreenRowTrimmed(4), "^C");
  EXPECT_EQ(InkAt(1, 4), DarkGray);
  EXPECT_EQ(InkAt(2, 4), DarkGray);
  EXPECT_EQ(Form.screen.cursor_column, 1);
  EXPECT_EQ(Form.screen.cursor_row, 5);
  // Everything on the screen reached the terminal: the frame and "^C" in the last writes.
  EXPECT_NE(fake.terminal_output.rfind("\x1b[3;48H"), std::string::npos);
  EXPECT_EQ(fake.terminal_output.find("\x1b[3;47H"), std::string::npos);
  EXPECT_EQ(fake.terminal_output.substr(fake.terminal_output.size() - 6), "\r\n^C\r\n");
}

// Another key typed during a pause wakes it and waits in the queue; the pause goes on to the same
// deadline, so the frames keep their pace and none is lost.
TEST(ShowCredits, AnotherKeyDuringAPauseIsKeptAndThePauseGoesOnToItsDeadline) {
  constexpr int64_t kFramePause = 20'000'000;
  FakeFormSystem fake;
  fake.on_sleep = [&] {
    if (fake.sleep_deadlines.size() == 3) fake.TypeAhead("x");
  };
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    ShowCredits();
    EXPECT_TRUE(KeysQueued());
    EXPECT_EQ(ReadKey(), 'x');
  });
  EXPECT_EQ(result.status, -1);
  std::vector<int64_t> expected;
  for (int frame = 1; frame <= 50; ++frame) {
    expected.push_back(kStart + frame * kFramePause);
    if (frame == 3) expected.push_back(kStart + frame * kFramePause);  // woken by the key
  }
  EXPECT_EQ(fake.sleep_deadlines, expected);
  EXPECT_EQ(ScreenRowTrimmed(3), kCreditLine);
}

// A caller who floods during the credits, when no key is taken: the queue holds 64 KiB of it and
// no more, and a Ctrl-Break at the end of the flood still ends the run at once.
TEST(ShowCredits, AFloodDuringAPauseIsHeldUpToTheQueuesSizeAndACtrlBreakAfterItStillEndsTheRun) {
  FakeFormSystem fake;
  size_t most_held = 0;
  fake.on_sleep = [&] {
    most_held = std::max(most_held, Form.keys.queue.size());
    if (fake.sleep_deadlines.size() == 3) {
      for (int read = 0; read < 4096; ++read) fake.TypeAhead(std::string(256, 'a'));  // 1 MiB
      fake.TypeAhead("\x1c");
    }
  };
  RunResult result = RunOnFake(fake, [] {
    PrepareConsole();
    ShowCredits();
  });
  EXPECT_EQ(result.status, 255);
  EXPECT_TRUE(fake.input_discarded);
  EXPECT_TRUE(fake.input.empty()) << "the flood was not all read";
  EXPECT_EQ(most_held, 64u * 1024);
}

// Each frame goes to the terminal in one write, just before its pause.
TEST(ShowCredits, EachFrameIsOneWriteBeforeItsPause) {
  FakeFormSystem fake;
  std::vector<size_t> writes_at_sleep;
  fake.on_sleep = [&] { writes_at_sleep.push_back(fake.write_sizes.size()); };
  RunResult result = RunOnFake(fake, [] {
    PrepareConsole();
    ShowCredits();
    SendBeforeEnd();
  });
  ASSERT_EQ(result.status, -1);
  ASSERT_EQ(writes_at_sleep.size(), 50u);
  for (size_t frame = 0; frame < 50; ++frame) EXPECT_EQ(writes_at_sleep[frame], frame + 1);
  EXPECT_EQ(fake.write_sizes.size(), 51u);  // and the line end after the last frame
}

// ---- the upload notice

std::vector<Piece> BoardPhoneRow() {
  std::string phone = BoardPhone;
  size_t n = phone.size();
  return {{"    " + phone.substr(0, 1), LightCyan},
          {phone.substr(1, 1), LightBlue},
          {phone.substr(2, n - 4), Blue},
          {phone.substr(n - 2, 1), LightBlue},
          {phone.substr(n - 1, 1), LightCyan}};
}

std::vector<Piece> FileNameRow(const std::string& name_characters) {
  return {{"  \xFE", DarkGray}, {" T", LightCyan},
          {"h", LightBlue},     {"e name of the file is : " + name_characters + "-qor.A", Blue},
          {"P", LightBlue},     {"P", LightCyan}};
}

TEST(ShowUploadNotice, EndsAnApplicantsRunBelowTheCreditsWithTheFileName) {
  FakeFormSystem fake;
  TypeApplicant(fake, "zed");
  std::string file_at_first_pause;
  bool open_at_first_pause = true;
  int buffered_at_first_pause = -1;
  fake.on_sleep = [&] {
    if (fake.sleep_deadlines.size() != 1) return;
    ASSERT_EQ(fake.created.size(), 1u);
    const FakeFormSystem::File& file = fake.files[fake.created[0]];
    open_at_first_pause = file.open;
    file_at_first_pause = file.bytes;
    buffered_at_first_pause = AppFile.buffered;
  };
  RunResult result = RunFormOnFake(fake);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(fake.input.empty());
  EXPECT_EQ(fake.sleep_deadlines.size(), 50u);
  ASSERT_EQ(fake.created, std::vector<std::string>{"ze-qor.APP"});

  // The file was closed and complete before the first frame, and nothing came after.
  EXPECT_FALSE(open_at_first_pause);
  EXPECT_EQ(buffered_at_first_pause, 0);
  // Enter everywhere gives the rows of the shortest applicant.
  EXPECT_EQ(file_at_first_pause, ShortApplicantFile("zed"));
  EXPECT_EQ(fake.files["ze-qor.APP"].bytes, file_at_first_pause);

  ExpectBlankRows(1, 2);
  ExpectRow(3, kCreditRow);
  ExpectBlankRows(4, 5);
  ExpectRow(6, {{"  \xFE", DarkGray},
                {" E", LightCyan},
                {"n", LightBlue},
                {"d, read th", Blue},
                {"i", LightBlue},
                {"s", LightCyan},
                {", ", DarkGray}});
  ExpectRow(7, {{"    N", LightCyan},
                {"o", LightBlue},
                {"w you have to UpLoad This ", Blue},
                {"o", LightBlue},
                {"n", LightCyan}});
  ExpectRow(8, {{"    R", LightCyan},
                {"a", LightBlue},
                {"velnook bbs / QOR WH", Blue},
                {"Q", LightBlue},
                {".", LightCyan}});
  ExpectRow(9, BoardPhoneRow());
  ExpectBlankRows(10, 10);
  ExpectRow(11, FileNameRow("ze"));
  ExpectBlankRows(12, 25);
  // No line end behind the name: the cursor stands right behind the last "P".
  EXPECT_EQ(Form.screen.cursor_column, 41);
  EXPECT_EQ(Form.screen.cursor_row, 11);
  EXPECT_EQ(Form.screen.ink, LightCyan);
}

// The notice names the file exactly as it was created, for every kind of alias the name rule
// treats apart.
TEST(ShowUploadNotice, ShowsTheNameOfTheFileThatWasCreated) {
  struct Case {
    std::string alias;
    std::string shown;    // the two name characters on screen, code page 437
    std::string created;  // the name the file system got
  };
  const Case kCases[] = {
      {"Zed", "Ze", "Ze-qor.APP"},
      {"ab", "ab", "ab-qor.APP"},               // small letters stay small
      {"Z", "Z_", "Z_-qor.APP"},                // a position beyond the alias
      {"", "__", "__-qor.APP"},                 // an empty alias
      {"/x", "_x", "_x-qor.APP"},               // a separator in the name
      {"\x81u", "\x81u", "\xC3\xBCu-qor.APP"},  // a code page 437 letter, in UTF-8 for the name
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("alias \"" + c.alias + "\"");
    FakeFormSystem fake;
    RunResult result = RunOnFake(fake, [&] {
      PrepareConsole();
      Alias = c.alias;
      OpenAppFile();
      WriteAppHeader();
      CloseAppFile();
      ShowCredits();
      ShowUploadNotice();
    });
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(fake.created, std::vector<std::string>{c.created});
    ExpectRow(11, FileNameRow(c.shown));
    EXPECT_EQ(Form.screen.cursor_column, 41);
    EXPECT_EQ(Form.screen.cursor_row, 11);
  }
}

// ---- a door's end

const std::vector<Piece> kReturnRow = {
    {"  \xFE", DarkGray}, {" P", LightCyan},
    {"r", LightBlue},     {"ess a key to return to the boar", Blue},
    {"d", LightBlue},     {".", LightCyan}};

// A door's last line stands two rows below the notice (below the credits for a decliner), and the
// wait for its key is the pause, cut to the idle limit; the local form (no pause) ends at the
// notice as before. A key, or the end of the pause, ends the run with 0.
TEST(AwaitReturnToBoard, ADoorAsksForAKeyInTheFormsStyleAndWaitsAtMostThePause) {
  struct Case {
    const char* what;
    bool applicant;
    int pause_seconds, idle_seconds;
    std::string key;  // typed after the last answer; "" lets the pause run out
    int row;          // of the line; 0 for none
    int wait_ms;      // the last read's timeout
  };
  const std::vector<Case> cases = {
      {"the local form", true, 0, 0, "", 0, 0},
      {"a key", true, 60, 0, "x", 13, 60000},
      {"the pause runs out", true, 60, 0, "", 13, 60000},
      {"the idle limit is shorter", true, 60, 5, "", 13, 5000},
      {"the idle limit is longer", true, 10, 300, "\x1B[A", 13, 10000},
      {"a decliner", false, 30, 0, "", 5, 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFormSystem fake;
    fake.pause_seconds = c.pause_seconds;
    fake.idle_seconds = c.idle_seconds;
    if (c.applicant) {
      TypeApplicant(fake, "Zed");
    } else {
      fake.Type("n\r");
    }
    if (!c.key.empty()) fake.Type(c.key);
    RunResult result = RunFormOnFake(fake);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(fake.input.empty());
    if (c.row == 0) {
      ExpectBlankRows(12, 25);
      EXPECT_FALSE(fake.input_discarded);
      for (int timeout : fake.read_timeouts) EXPECT_LE(timeout, 0);
      continue;
    }
    ExpectBlankRows(c.row - 1, c.row - 1);
    ExpectRow(c.row, kReturnRow);
    ExpectBlankRows(c.row + 1, 25);
    // Keys typed before the line was shown are thrown away; the line is on the screen before
    // the wait, which is the last read but the look for Ctrl-Break at the end.
    EXPECT_TRUE(fake.input_discarded);
    ASSERT_GE(fake.reads.size(), 2u);
    const FakeFormSystem::ReadCall& wait = fake.reads[fake.reads.size() - 2];
    EXPECT_EQ(wait.timeout_ms, c.wait_ms);
    EXPECT_EQ(wait.writes_before, fake.write_sizes.size());
    EXPECT_NE(fake.terminal_output.find("ess a key to return to the boar"), std::string::npos);
  }
}

}  // namespace

}  // namespace qor
