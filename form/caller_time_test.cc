// The caller's time on the fake clock: the bell a minute before the idle limit and before the end
// of the caller's minutes, the end at the limit as a hang-up (255, the answers kept), the idle
// time starting again with each key, and no limit at all on a local terminal.
#include "form/caller_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "form/run_state.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/fake_form_system.h"

namespace qor {

namespace {

constexpr int64_t kSecond = 1'000'000'000;

// The waits for keys that had a limit, in milliseconds, in order.
std::vector<int> LimitedWaits(const FakeFormSystem& fake) {
  std::vector<int> waits;
  for (int timeout : fake.read_timeouts) {
    if (timeout > 0) waits.push_back(timeout);
  }
  return waits;
}

size_t Bells(const std::string& output) {
  return size_t(std::count(output.begin(), output.end(), '\a'));
}

const std::string kHeader = FileLines({"", kBanner, "", "\xFE Personal Info \xFE", "Alias : Zed"});

TEST(CallerTime, TheLimitsRingABellAMinuteBeforeAndEndTheRunAt) {
  struct Case {
    const char* name;
    int idle_seconds;
    int minutes_left;
    std::vector<int> waits;  // from the last key on: until the bell, then until the end
    int64_t ended_after;     // nanoseconds from the start
    bool bell_at_start = false;
  };
  const std::vector<Case> cases = {
      {"idle limit", 120, 0, {60000, 60000}, 120 * kSecond},
      {"short idle limit: the bell at its half", 2, 0, {1000, 1000}, 2 * kSecond},
      {"caller's minutes", 0, 3, {120000, 60000}, 180 * kSecond},
      {"the minutes end before the idle limit", 300, 2, {60000, 60000}, 120 * kSecond},
      {"the idle limit ends before the minutes", 90, 10, {30000, 60000}, 90 * kSecond},
      {"one minute left: the bell at once", 0, 1, {60000}, 60 * kSecond, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFormSystem fake;
    fake.idle_seconds = c.idle_seconds;
    fake.minutes_left = c.minutes_left;
    fake.clock_runs_in_waits = true;
    int64_t start = fake.now;
    fake.TypeLines({"y", "Zed"});  // then the caller says nothing more
    RunResult result = RunFormOnFake(fake);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.report, "");
    EXPECT_EQ(fake.now - start, c.ended_after);
    EXPECT_GE(LimitedWaits(fake).size(), c.waits.size());
    std::vector<int> waits = LimitedWaits(fake);
    waits.erase(waits.begin(), waits.end() - std::min(waits.size(), c.waits.size()));
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(Bells(fake.terminal_output), 1u);
    // The bell came after the question was drawn, and drew nothing over it.
    if (!c.bell_at_start) {
      EXPECT_GT(fake.terminal_output.find('\a'), fake.terminal_output.rfind("Na"));
    }
    EXPECT_EQ(ScreenRowTrimmed(12), "  ■ Full Name :");
    EXPECT_EQ(fake.files["Ze-qor.APP"].bytes, kHeader) << "the answers given are kept";
  }
}

TEST(CallerTime, EachKeyStartsTheIdleTimeAgainAndEachIdleSpellHasItsBell) {
  FakeFormSystem fake;
  fake.idle_seconds = 120;
  fake.clock_runs_in_waits = true;
  int64_t start = fake.now;
  // A pause of a minute (the bell), then the alias, then silence.
  fake.TypeReads({"y\r", kPause, "Zed\r"});
  RunResult result = RunFormOnFake(fake);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(Bells(fake.terminal_output), 2u);
  EXPECT_EQ(fake.now - start, 60 * kSecond + 120 * kSecond);
  EXPECT_EQ(fake.files["Ze-qor.APP"].bytes, kHeader);
}

TEST(CallerTime, ALocalTerminalWaitsForAKeyWithoutALimit) {
  FakeFormSystem fake;
  fake.clock_runs_in_waits = true;
  fake.TypeLines(ShortApplicantLines("Zed"));
  RunResult result = RunFormOnFake(fake);
  EXPECT_EQ(result.status, 0);
  // Only the short waits of escape sequences and looks for Ctrl-Break have a limit.
  for (int timeout : fake.read_timeouts) EXPECT_LT(timeout, 1000);
  EXPECT_EQ(Bells(fake.terminal_output), 0u);
  EXPECT_EQ(Form.caller_time.idle_limit, 0);
  EXPECT_EQ(Form.caller_time.ends_at, 0);
}

}  // namespace

}  // namespace qor
