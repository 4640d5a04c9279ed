// qorapp on a real pseudo-terminal as people use terminals today: escape sequences over a slow
// link, Esc and Alt, keys typed before the form is up, a resized window and Ctrl-L, a file name
// from the house glyph, and the shell's prompt after the run.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/application_fixtures.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace {

using std::chrono::milliseconds;
using Runs = std::vector<std::pair<std::string, int>>;

const char kApplyPrompt[] = "[Y/N] ? : ";
const char kAliasPrompt[] = "  ■ Alias : ";
const char kFullNamePrompt[] = "Full Name : ";
constexpr int kDarkGray = 8, kBlue = 1, kCyan = 3, kLightBlue = 9, kLightCyan = 11, kLightRed = 12;

// Starts the form and answers the opening question, up to the alias question.
void StartAtTheAlias(PtySession& session, PtyOptions options = {}) {
  ASSERT_TRUE(session.Start(std::move(options))) << session.error();
  ASSERT_TRUE(session.WaitForText(8, kApplyPrompt)) << session.Describe();
  ASSERT_TRUE(session.Type("y\r"));
  ASSERT_TRUE(session.WaitForText(10, kAliasPrompt)) << session.Describe();
}

// Each piece written on its own, with a pause before the next, as over a slow link.
void TypeSlowly(PtySession& session, const std::vector<std::string>& pieces, milliseconds pause) {
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) session.ReadFor(pause);
    ASSERT_TRUE(session.Type(pieces[i]));
  }
}

// Enter at the alias, then the alias the form took as it stands on the screen, and the run ended.
void ExpectTheAlias(PtySession& session, const std::string& alias, const std::string& file) {
  ASSERT_TRUE(session.Type("\r"));
  ASSERT_TRUE(session.WaitForText(12, kFullNamePrompt)) << session.Describe();
  EXPECT_TRUE(session.screen().RowContains(10, std::string(kAliasPrompt) + alias))
      << session.Describe();
  EXPECT_EQ(session.screen().RowTrimmed(10), std::string(kAliasPrompt) + alias);
  EXPECT_EQ(ListDirectory(session.directory()), std::vector<std::string>{file});
  ASSERT_TRUE(session.Type("\x1c"));
  EXPECT_EQ(session.WaitForExit().status, 255);
}

// ------------------------------------------------------------ Esc, sequences and Alt

// An arrow key whose bytes arrive 150 ms apart is still one key, ignored whole.
TEST(KeysOverASlowLink, AnArrowKeySplitByPausesIsIgnoredWhole) {
  for (const char* arrow : {"\x1b[A", "\x1bOA", "\x1b[1;5C"}) {
    SCOPED_TRACE(EscapeBytes(arrow));
    PtySession session;
    StartAtTheAlias(session);
    ASSERT_TRUE(session.Type("Zed"));
    std::vector<std::string> pieces;
    for (const char* c = arrow; *c != 0; ++c) pieces.push_back(std::string(1, *c));
    TypeSlowly(session, pieces, milliseconds(150));
    session.ReadFor(milliseconds(100));
    ExpectTheAlias(session, "Zed", "Ze-qor.APP");
  }
}

// A lone Esc is the Esc key once the wait is over (it erases the line before the next key
// comes), and a key after it is a key of its own.
TEST(KeysOverASlowLink, ALoneEscActsAfterTheWaitAndTheNextKeyCounts) {
  PtySession session;
  StartAtTheAlias(session);
  ASSERT_TRUE(session.Type("abc"));
  ASSERT_TRUE(session.WaitForText(10, ": abc")) << session.Describe();
  ASSERT_TRUE(session.Type("\x1b"));
  session.ReadFor(milliseconds(300));
  EXPECT_EQ(session.screen().RowTrimmed(10), "  ■ Alias :") << session.Describe();
  ASSERT_TRUE(session.Type("Zo"));
  ExpectTheAlias(session, "Zo", "Zo-qor.APP");
}

// Esc Esc in one write (Alt with Esc) is the Esc key; Esc with a letter in one write is an Alt
// chord, ignored with its Esc.
TEST(KeysOverASlowLink, EscEscIsTheEscKeyAndEscWithALetterIsIgnored) {
  {
    PtySession session;
    StartAtTheAlias(session);
    ASSERT_TRUE(session.Type("abc"));
    ASSERT_TRUE(session.WaitForText(10, ": abc")) << session.Describe();
    // The next key soon after, in a read of its own: it must not make an Alt chord.
    ASSERT_TRUE(session.Type("\x1b\x1b"));
    session.ReadFor(milliseconds(20));
    ASSERT_TRUE(session.Type("d"));
    ExpectTheAlias(session, "d", "d_-qor.APP");
  }
  {
    PtySession session;
    StartAtTheAlias(session);
    ASSERT_TRUE(session.Type("Ze"));
    ASSERT_TRUE(session.Type("\x1bx"));
    session.ReadFor(milliseconds(100));
    ASSERT_TRUE(session.Type("d"));
    ExpectTheAlias(session, "Zed", "Ze-qor.APP");
  }
}

// ------------------------------------------------------------ the file's name

// The house glyph (code page 437's 127) names the file in UTF-8, never as a raw DEL byte.
TEST(HouseGlyphAlias, NamesTheFileInUtf8) {
  PtySession session;
  StartAtTheAlias(session);
  ASSERT_TRUE(session.Type("⌂Z"));
  ExpectTheAlias(session, "⌂Z", "⌂Z-qor.APP");
}

// ------------------------------------------------------------ keys typed ahead

// Typed while the form starts, under the terminal's cooked settings, which turn each Enter into
// LF: the answers are taken as typed, Enter included.
TEST(TypedAheadEndToEnd, AnswersTypedBeforeTheFormIsUpAreTakenWithTheirEnters) {
  PtySession session;
  ASSERT_TRUE(session.Start({.typed_ahead = "y\rZed\r"})) << session.error();
  ASSERT_TRUE(session.WaitForText(12, kFullNamePrompt)) << session.Describe();
  EXPECT_EQ(session.screen().RowTrimmed(8), "  ■ Apply To QOR [Y/N] ? : y");
  EXPECT_EQ(session.screen().RowTrimmed(10), "  ■ Alias : Zed");
  // After those bytes LF is an ignored control again.
  ASSERT_TRUE(session.Type("Ren\n"));
  session.ReadFor(milliseconds(200));
  EXPECT_EQ(session.screen().RowTrimmed(12), "  ■ Full Name : Ren") << session.Describe();
  ASSERT_TRUE(session.Type("\x1c"));
  EXPECT_EQ(session.WaitForExit().status, 255);
}

// ------------------------------------------------------------ resize and Ctrl-L

// The opening screen with "ye" typed, as the model holds it: text and colours.
void ExpectOpeningScreen(const VtermScreen& screen, int columns) {
  std::vector<std::string> rows = {"",
                                   "",
                                   "",
                                   "",
                                   "  QOR Application",
                                   "  ───────────────",
                                   "",
                                   "  ■ Apply To QOR [Y/N] ? : ye"};
  // A terminal narrower than the model shows the left part of each row.
  for (std::string& row : rows) {
    size_t at = 0;
    for (int column = 0; column < columns && at < row.size(); ++column) {
      at += (row[at] & 0x80) == 0 ? 1 : (row[at] & 0xE0) == 0xC0 ? 2 : 3;
    }
    row.resize(at);
  }
  EXPECT_TRUE(RowsAre(screen, 1, rows));
  if (columns >= 29) {
    EXPECT_EQ(screen.InkRuns(5, 1, 17), (Runs{{"  Q", kLightCyan},
                                              {"O", kLightBlue},
                                              {"R", kDarkGray},
                                              {" A", kLightCyan},
                                              {"p", kLightBlue},
                                              {"plication", kDarkGray}}));
    EXPECT_EQ(screen.InkRuns(6, 1, 17), (Runs{{"  ───────────────", kCyan}}));
    EXPECT_EQ(screen.InkRuns(8, 1, 29), (Runs{{"  ■", kDarkGray},
                                              {" A", kLightCyan},
                                              {"p", kLightBlue},
                                              {"ply To Q", kBlue},
                                              {"O", kLightBlue},
                                              {"R ", kLightCyan},
                                              {kApplyPrompt, kDarkGray},
                                              {"ye", kLightRed}}));
    EXPECT_EQ(screen.CursorColumn(), 30);
    EXPECT_EQ(screen.CursorRow(), 8);
  }
}

// The emulator loses what it showed (as a terminal may on a resize), then the action, and the
// screen must come back from the form.
bool RedrawsAfter(PtySession& session, const std::function<void()>& action) {
  session.ReadFor(milliseconds(50));
  session.FeedScreen("\x1b[0m\x1b[2J\x1b[H");
  action();
  bool back = session.WaitUntil([](const VtermScreen& screen) {
    return screen.RowContains(5, "  QOR") && screen.RowContains(8, "  ■ Apply");
  });
  session.ReadFor(milliseconds(100));  // the rest of the redraw
  return back;
}

TEST(RedrawEndToEnd, AResizeAndCtrlLDrawTheScreenAgainFromTheModel) {
  PtySession session;
  ASSERT_TRUE(session.Start({})) << session.error();
  ASSERT_TRUE(session.WaitForText(8, kApplyPrompt)) << session.Describe();
  ASSERT_TRUE(session.Type("ye"));
  ASSERT_TRUE(session.WaitForText(8, ": ye")) << session.Describe();

  // Smaller: the model keeps its 80x25 and the terminal shows its top-left part, the last row
  // and column holding what the model has there.
  ASSERT_TRUE(RedrawsAfter(session, [&] { session.Resize(20, 10); }))
      << "no redraw after a resize\n"
      << session.Describe();
  ExpectOpeningScreen(session.screen(), 20);
  EXPECT_EQ(session.screen().RowText(10), std::string(20, ' '));

  // Back to the size of the start, then Ctrl-L.
  ASSERT_TRUE(RedrawsAfter(session, [&] { session.Resize(80, 25); }))
      << "no redraw after a resize\n"
      << session.Describe();
  ExpectOpeningScreen(session.screen(), 80);
  ASSERT_TRUE(RedrawsAfter(session, [&] { ASSERT_TRUE(session.Type("\x0c")); }))
      << "no redraw on Ctrl-L\n"
      << session.Describe();
  ExpectOpeningScreen(session.screen(), 80);

  // The answer goes on as typed before.
  ASSERT_TRUE(session.Type("s\r"));
  EXPECT_TRUE(session.WaitForText(10, "Alias : ")) << session.Describe();
  ASSERT_TRUE(session.Type("\x1c"));
  EXPECT_EQ(session.WaitForExit().status, 255);
}

// ------------------------------------------------------------ the prompt after the run

// An applicant's run ends right after the file's name; what the shell prints next starts in
// column 1 of the next row. Nothing changes in the file.
TEST(PromptAfterTheRun, StartsOnALineOfItsOwn) {
  PtyOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", std::string(QORAPP_PATH) + "; echo MARK"};
  PtySession session;
  ASSERT_TRUE(session.Start(options)) << session.error();
  ASSERT_TRUE(session.WaitForText(8, kApplyPrompt)) << session.Describe();
  ASSERT_TRUE(session.Type(Keys(YesApplicantLines())));
  ExitResult end = session.WaitForExit(milliseconds(20000));
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << session.Describe();
  const VtermScreen& screen = session.screen();
  int name_row = 0;
  for (int row = 1; row <= screen.rows(); ++row) {
    if (screen.RowContains(row, "The name of the file is : Ze-qor.APP")) name_row = row;
  }
  ASSERT_GT(name_row, 0) << session.Describe();
  EXPECT_EQ(screen.RowTrimmed(name_row), "  ■ The name of the file is : Ze-qor.APP");
  EXPECT_EQ(screen.RowTrimmed(name_row + 1), "MARK") << session.Describe();
  EXPECT_EQ(EscapeBytes(ReadFile(session.directory() + "/Ze-qor.APP")),
            EscapeBytes(YesApplicantFile()));
}

}  // namespace
