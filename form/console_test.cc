// The console operations on the fake terminal: shaded text, the question line, one write per
// wait, and the ends of a run that the console itself sees (Ctrl-Break where output is handed
// over, a terminal that is gone, no terminal at all).
#include "form/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "form/appfile.h"
#include "form/keyboard.h"
#include "form/line_entry.h"
#include "form/questions.h"
#include "form/run_state.h"
#include "form/screen.h"
#include "tests/support/fake_form_system.h"

namespace qor {

namespace {

TEST(WriteShaded, WritesFivePiecesInTheShadesAndLeavesLightCyan) {
  FakeFormSystem fake;
  RunResult result = RunOnFake(fake, [] {
    PrepareConsole();
    WriteShaded("Ab", "c", "Def", "gh", "I");
  });
  ASSERT_EQ(result.status, -1);
  EXPECT_EQ(ScreenRowTrimmed(1), "AbcDefghI");
  const int expected[] = {LightCyan, LightCyan, LightBlue, Blue,     Blue,
                          Blue,      LightBlue, LightBlue, LightCyan};
  for (int column = 1; column <= 9; ++column) {
    EXPECT_EQ(InkAt(column, 1), expected[column - 1]) << "column " << column;
  }
  EXPECT_EQ(Form.screen.ink, LightCyan);
  EXPECT_EQ(Form.screen.cursor_row, 1);  // no line end
  EXPECT_EQ(Form.screen.cursor_column, 10);
}

TEST(QuestionLine, BulletLabelSuffixThenTheAnswerInLightRed) {
  FakeFormSystem fake;
  fake.Type("Zed\r");
  std::string answer;
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    MoveCursor(1, 3);
    answer = AskAnswer({" A", "l", "ia", "s", " "}, ": ", 30);
  });
  ASSERT_EQ(result.status, -1);
  EXPECT_EQ(answer, "Zed");
  EXPECT_EQ(ScreenRowTrimmed(2), "");  // no line end before the question
  EXPECT_EQ(ScreenRowTrimmed(3), "  ■ Alias : Zed");
  // "  ■" DarkGray; " A" "l" "ia" "s" " " shaded; ": " DarkGray; the answer LightRed.
  const int expected[] = {DarkGray,  DarkGray, DarkGray, LightCyan, LightCyan,
                          LightBlue, Blue,     Blue,     LightBlue, LightCyan,
                          DarkGray,  DarkGray, LightRed, LightRed,  LightRed};
  for (int column = 1; column <= 15; ++column) {
    EXPECT_EQ(InkAt(column, 3), expected[column - 1]) << "column " << column;
  }
  EXPECT_EQ(CellAt(3, 3).character, 0xFE);
  // Enter took the cursor to the start of the next row, and nothing more was written.
  EXPECT_EQ(Form.screen.cursor_row, 4);
  EXPECT_EQ(Form.screen.cursor_column, 1);
  EXPECT_EQ(ScreenRowTrimmed(4), "");
}

TEST(QuestionLine, YesNoAndMaskedForms) {
  FakeFormSystem fake;
  fake.Type("yes\r");
  fake.Type("hidden\r");
  uint8_t yes = 0;
  std::string secret;
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    yes = AskYesNo({" A", "p", "ply", "O", "R "}, "[Y/N] ? : ");
    secret = AskMaskedAnswer({" P", "a", "ss", "w", "ord "}, ": ", 60);
  });
  ASSERT_EQ(result.status, -1);
  EXPECT_EQ(yes, 'Y');
  EXPECT_EQ(secret, "hidden");
  EXPECT_EQ(ScreenRowTrimmed(1), "  ■ ApplyOR [Y/N] ? : yes");
  EXPECT_EQ(ScreenRowTrimmed(2), "  ■ Password : ******");
  EXPECT_EQ(InkAt(16, 2), LightRed);
}

// The console operations only draw into the model; everything drawn since the last wait goes to
// the terminal in one write just before the next wait for a key, and nothing is written when
// nothing was drawn.
TEST(ConsoleOutput, OneWritePerWait) {
  FakeFormSystem fake;
  fake.Type("k");
  fake.Type("l");
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    struct Step {
      const char* name;
      void (*run)();
    };
    const Step steps[] = {
        {"ClearScreen", [] { ClearScreen(); }},
        {"SetColour", [] { SetColour(LightRed); }},
        {"WriteText", [] { WriteText("Hello, world\xFE\x07"); }},
        {"WriteLineEnd", [] { WriteLineEnd(); }},
        {"MoveCursor", [] { MoveCursor(70, 25); }},
        {"MoveCursorOutside", [] { MoveCursor(81, 1); }},
        {"WriteTextThatWrapsAndScrolls", [] { WriteText(std::string(30, 'w')); }},
        {"WriteTextEmpty", [] { WriteText(""); }},
        // Longer than a screen's usual output.
        {"WriteTextOfManyBytes", [] { WriteText(std::string(4096, 'x')); }},
    };
    for (const Step& step : steps) {
      step.run();
      EXPECT_TRUE(fake.write_sizes.empty()) << step.name << ": written before a wait";
    }
    std::string drawn(Form.screen.output);
    EXPECT_EQ(ReadKey(), 'k');
    ASSERT_EQ(fake.write_sizes.size(), 1u);
    EXPECT_EQ(fake.terminal_output, drawn);
    ASSERT_EQ(fake.reads.size(), 1u);
    EXPECT_EQ(fake.reads[0].writes_before, 1u) << "the write came after the read";
    EXPECT_EQ(ReadKey(), 'l');  // nothing drawn since: no write
    EXPECT_EQ(fake.write_sizes.size(), 1u);
  });
  ASSERT_EQ(result.status, -1);
  EXPECT_EQ(fake.terminal_output.find("Hello, world■\a"),
            fake.terminal_output.find("\x1b[91m") + 5);
}

// A pause and the end are no read of keys to see a Ctrl-Break: the pause watches the input and
// the hand-over before the end looks at it. Keys other than Ctrl-Break stay for the reader.
TEST(ConsoleOutput, ACtrlBreakTypedMeanwhileIsSeenWhereOutputIsHandedOverBeforeAPauseOrTheEnd) {
  void (*pause_now)() = [] { PauseUntil(Form.system->NowNanoseconds()); };
  for (void (*hand_over)() : {pause_now, SendBeforeEnd}) {
    FakeFormSystem fake;
    fake.TypeAhead(
        "ab\x1c"
        "cd");
    RunResult result = RunOnFake(fake, [&] {
      PrepareConsole();
      SetColour(LightCyan);
      WriteText("Hello");
      hand_over();
      ADD_FAILURE() << "the hand-over did not look for Ctrl-Break";
    });
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.report, "");
    EXPECT_EQ(ScreenRowTrimmed(1), "Hello^C");
    EXPECT_EQ(InkAt(6, 1), LightCyan);
    EXPECT_EQ(Form.screen.cursor_row, 2);
    EXPECT_TRUE(fake.input_discarded);
    EXPECT_EQ(fake.terminal_output.find("Hello"), fake.terminal_output.find("\x1b[96m") + 5);
  }
  FakeFormSystem fake;
  fake.TypeAhead("ab");
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    WriteText("Hello");
    PauseUntil(Form.system->NowNanoseconds());
    EXPECT_EQ(fake.write_sizes.size(), 1u);
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_EQ(ReadKey(), 'b');
  });
  EXPECT_EQ(result.status, -1);
}

TEST(ConsoleOutput, OtherKeysTypedAheadWaitForTheReader) {
  FakeFormSystem fake;
  fake.TypeAhead("typed early\r");
  std::string answer;
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    WriteText("Question: ");
    answer = ReadAnswer(60);
  });
  ASSERT_EQ(result.status, -1);
  EXPECT_EQ(answer, "typed early");
  EXPECT_EQ(ScreenRowTrimmed(1), "Question: typed early");
}

TEST(ConsoleOutput, ATerminalThatIsGoneEndsWith255AndNoReport) {
  FakeFormSystem fake;
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    WriteText("visible");
    SendBeforeEnd();
    fake.terminal_gone = true;
    WriteText("lost");
    SendBeforeEnd();
    ADD_FAILURE() << "the failed write went unnoticed";
  });
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.report, "");
}

TEST(ConsoleOutput, ASignalSeenAtAHandOverEndsWith255) {
  FakeFormSystem fake;
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    fake.interrupted = true;
    WriteText("text");
    SendBeforeEnd();
    ADD_FAILURE() << "the signal went unnoticed";
  });
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.report, "");
  EXPECT_EQ(fake.terminal_output.find("^C"), std::string::npos);
}

TEST(PrepareConsole, NoTerminalEndsWithTheReport) {
  struct Case {
    int error;
    std::string report;
  };
  const Case cases[] = {
      {ENXIO, "Runtime error 152 at 0001:0010.\r\n"},
      {EACCES, "Runtime error 005 at 0001:0010.\r\n"},
      {ENOENT, "Runtime error 002 at 0001:0010.\r\n"},
  };
  for (const Case& c : cases) {
    FakeFormSystem fake;
    fake.open_error = c.error;
    RunResult result = RunOnFake(fake, [] { PrepareConsole(); });
    EXPECT_EQ(result.status, std::stoi(c.report.substr(14, 3)));
    EXPECT_EQ(result.report, c.report);
    EXPECT_TRUE(fake.terminal_output.empty());
  }
}

TEST(PrepareConsole, TakesTheTerminalSize) {
  FakeFormSystem fake;
  fake.columns = 132;
  fake.rows = 43;
  RunResult result = RunOnFake(fake, [] {
    PrepareConsole();
    MoveCursor(132, 43);
    WriteText("x");
  });
  ASSERT_EQ(result.status, -1);
  EXPECT_EQ(Form.screen.columns, 132);
  EXPECT_EQ(Form.screen.rows, 43);
  EXPECT_EQ(ScreenRowTrimmed(42), std::string(131, ' ') + "x");  // scrolled up at once
  EXPECT_EQ(Form.screen.cursor_row, 43);
  EXPECT_EQ(Form.screen.cursor_column, 1);
}

TEST(RedrawConsole, AContinueAfterAStopDrawsTheModelAgain) {
  FakeFormSystem fake;
  fake.Type("b\r");
  std::string answer;
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    SetColour(LightCyan);
    WriteText("Question ");
    SetColour(LightRed);
    fake.resume_pending = true;
    size_t before = fake.terminal_output.size();
    answer = ReadAnswer(60);
    std::string after = fake.terminal_output.substr(before);
    // The whole screen again: the question in its colour, and the cursor put back behind it.
    EXPECT_NE(after.find("\x1b[1;1H\x1b[96mQuestion"), std::string::npos);
    EXPECT_NE(after.find("\x1b[1;10H"), std::string::npos);
  });
  ASSERT_EQ(result.status, -1);
  EXPECT_EQ(answer, "b");
  EXPECT_EQ(ScreenRowTrimmed(1), "Question b");
  EXPECT_EQ(InkAt(10, 1), LightRed);
}

// On Ctrl-Break, rows already given are handed to the file system; the file is not closed.
TEST(CtrlBreak, HandsOverTheApplicationFileAsFarAsItWasWritten) {
  FakeFormSystem fake;
  fake.Type("Zed\r");
  fake.Type("Jo");
  fake.Type("\x1c");
  RunResult result = RunOnFake(fake, [] {
    PrepareConsole();
    Alias = ReadAnswer(30);
    OpenAppFile();
    WriteAppRow(kRowAlias, Alias);
    ReadAnswer(40);
  });
  EXPECT_EQ(result.status, 255);
  ASSERT_EQ(fake.created.size(), 1u);
  const FakeFormSystem::File& file = fake.files[fake.created[0]];
  EXPECT_EQ(file.bytes, "Alias : Zed\r\n");
  EXPECT_TRUE(file.open);
}

}  // namespace

}  // namespace qor
