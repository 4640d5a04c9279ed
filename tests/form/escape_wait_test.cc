// How long a lone Esc waits for the rest of an escape sequence: on the fake terminal, the timeout
// of every read behind it; on a real pseudo-terminal, what the form does with "[A" typed well
// within the wait and well after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "form/console.h"
#include "form/keyboard.h"
#include "tests/support/fake_form_system.h"
#include "tests/support/pty_session.h"

namespace qor {

namespace {

// The wait, stated here on its own: the form's constant is checked against it, not taken from it.
// A quarter of a second, so that a sequence split by a slow network link is still one key.
constexpr int kEscapeWaitMs = 250;

// The keys ReadKey yields for the reads, and the timeout of each read it made.
struct KeyRun {
  std::vector<int> keys;
  std::vector<int> timeouts;
};

KeyRun ReadKeysOf(const std::vector<std::string>& reads) {
  FakeFormSystem fake;
  fake.TypeReads(reads);
  KeyRun run;
  RunOnFake(fake, [&] {
    PrepareConsole();
    for (;;) {
      int key = ReadKey();
      if (key != kNoKey) run.keys.push_back(key);
    }
  });
  run.timeouts = fake.read_timeouts;
  return run;
}

TEST(EscapeWait, ALoneEscWaitsTheWaitForMoreAndNoReadWaitsLonger) {
  // Esc, a pause that outlasts the wait, then "[A" and "x": Esc is a key of its own.
  KeyRun run = ReadKeysOf({"\x1b", kPause, "[A", "x"});
  EXPECT_EQ(run.keys, (std::vector<int>{27, '[', 'A', 'x'}));
  // Looks at pending input (a timeout of 0) left out: the read that took the Esc waited without
  // a limit, the next one waits exactly the wait.
  std::vector<int> waits;
  for (int timeout : run.timeouts) {
    if (timeout != 0) waits.push_back(timeout);
  }
  ASSERT_GE(waits.size(), 2u);
  EXPECT_EQ(waits[0], -1);
  EXPECT_EQ(waits[1], kEscapeWaitMs);
  for (int timeout : run.timeouts) EXPECT_LE(timeout, kEscapeWaitMs);
}

TEST(EscapeWait, BytesOfASequenceInTheirOwnReadsAreWaitedForAtMostTheWait) {
  // An Up arrow cut into single bytes by a slow line, then "x": only the "x" is a key.
  KeyRun run = ReadKeysOf({"\x1b", "[", "A", "x"});
  EXPECT_EQ(run.keys, (std::vector<int>{'x'}));
  EXPECT_NE(std::find(run.timeouts.begin(), run.timeouts.end(), kEscapeWaitMs), run.timeouts.end());
  for (int timeout : run.timeouts) EXPECT_LE(timeout, kEscapeWaitMs);
}

// At the apply question, "ab", then Esc, and "[A" after the gap: what the answer shows then.
std::string AnswerAfterEscAnd(std::chrono::milliseconds gap) {
  PtySession session;
  EXPECT_TRUE(session.Start({})) << session.error();
  EXPECT_TRUE(session.WaitForText(8, "[Y/N] ? : ")) << session.Describe();
  EXPECT_TRUE(session.Type("ab\x1b"));
  session.ReadFor(gap);
  EXPECT_TRUE(session.Type("[Ax"));
  // The "x" behind it shows that every key before it has been taken.
  EXPECT_TRUE(session.WaitForText(8, "x")) << session.Describe();
  std::string answer =
      session.screen().RowTrimmed(8).substr(std::string("  ■ Apply To QOR [Y/N] ? : ").size());
  EXPECT_TRUE(session.Type("\r"));
  EXPECT_EQ(session.WaitForExit(std::chrono::seconds(8)).status, 0);
  return answer;
}

// The margins are wide, so that a busy machine does not move a key to the other side: a fifth
// of the wait is surely within it, twice the wait surely past it.
TEST(EscapeWaitEndToEnd, ASequenceWithinTheWaitIsOneKeyAndEscAloneAfterIt) {
  using std::chrono::milliseconds;
  // Within the wait: Esc [ A is the Up arrow, ignored whole; "ab" stays.
  EXPECT_EQ(AnswerAfterEscAnd(milliseconds(kEscapeWaitMs / 5)), "abx");
  // Past it: Esc is the Esc key and erases "ab"; "[A" is typed as two characters.
  EXPECT_EQ(AnswerAfterEscAnd(milliseconds(2 * kEscapeWaitMs)), "[Ax");
}

}  // namespace

}  // namespace qor
