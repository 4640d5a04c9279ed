// The main flow on the fake system: the opening screen and the decline path.
#include "form/main_flow.h"

#include <gtest/gtest.h>

#include "form/console.h"
#include "form/run_state.h"
#include "form/screen.h"
#include "tests/support/fake_form_system.h"

namespace qor {

namespace {

TEST(AskApply, DrawsTheOpeningScreenAndTakesYesFromTheFirstCharacter) {
  FakeFormSystem fake;
  fake.Type("yes please\r");
  RunResult result = RunOnFake(fake, [] {
    PrepareConsole();
    AskApply();
  });
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(ApplyFlag, 1);
  EXPECT_EQ(ScreenRowTrimmed(5), "  QOR Application");
  EXPECT_EQ(ScreenRowTrimmed(6), "  ───────────────");
  EXPECT_EQ(ScreenRowTrimmed(8), "  ■ Apply To QOR [Y/N] ? : yes please");
  EXPECT_EQ(InkAt(28, 8), LightRed);
  EXPECT_EQ(Form.screen.cursor_row, 9);
  EXPECT_EQ(Form.screen.cursor_column, 1);
}

// The whole opening screen reaches the terminal in one write, just before the wait for the first
// key; the end of the run hands over what the credits drew last.
TEST(AskApply, TheOpeningScreenIsOneWriteBeforeTheFirstRead) {
  FakeFormSystem fake;
  fake.Type("n\r");
  RunResult result = RunFormOnFake(fake);
  EXPECT_EQ(result.status, 0);
  ASSERT_FALSE(fake.reads.empty());
  EXPECT_EQ(fake.reads[0].writes_before, 1u);
  std::string first = fake.terminal_output.substr(0, fake.write_sizes[0]);
  EXPECT_EQ(first.find("\x1b[2J"), 0u);
  EXPECT_NE(first.find("plication"), std::string::npos);
  EXPECT_EQ(first.substr(first.size() - 10), "[Y/N] ? : ");
  EXPECT_TRUE(Form.screen.output.empty()) << "drawn but never handed over";
}

TEST(RunForm, AnEmptyApplyAnswerWaitsForASecondLineThenDeclines) {
  FakeFormSystem fake;
  fake.Type("\r");
  fake.Type("y\r");  // the discarded second line: not an answer
  RunResult result = RunFormOnFake(fake);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ApplyFlag, 0);
  EXPECT_TRUE(fake.created.empty());
  EXPECT_EQ(ScreenRowTrimmed(3), "Coded By Dusk Strider /-FoR QOR-\\");
  EXPECT_EQ(Form.screen.cursor_row, 4);
  EXPECT_EQ(Form.screen.cursor_column, 1);
}

}  // namespace

}  // namespace qor
