// The door options as a table of command lines.
#include "form/door_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor {

namespace {

struct Parsed {
  bool good = true;
  DoorOptions options;
};

// Reads every argument as a door option; a bad one or one that is no door option fails.
Parsed ReadAll(const std::vector<std::string>& words) {
  // The pointers lead into the strings of words, which must outlive this vector. Slot 0 holds the
  // program's name, so reading starts at 1.
  std::vector<const char*> argv = {"qorapp"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  Parsed parsed;
  // ReadDoorOption leaves index on the last argument it used, and the loop's own step goes past
  // it. For "--socket 5" index goes from 1 to 2 inside the call, then to 3, which ends the loop.
  for (int index = 1; index < int(argv.size()); ++index) {
    if (ReadDoorOption(int(argv.size()), argv.data(), &index, &parsed.options) !=
        DoorOptionResult::kTaken) {
      parsed.good = false;
      break;
    }
  }
  return parsed;
}

TEST(DoorOptions, CommandLines) {
  // The defaults describe a plain local start; a failing case names just its words and good,
  // because its other fields are not compared.
  struct Case {
    std::vector<std::string> words;
    bool good;
    LinkKind link = LinkKind::kTerminal;
    int socket_fd = -1;
    bool cp437 = false;
    int columns = 0, rows = 0;
  };
  // Several failing cases sit right at a rule's edge: 86401 is one second over the day, "0x25" is
  // a size whose columns fall below 1, and an empty word after --socket is a value but not a
  // number. "--sockets" shows that names must match whole: it comes back as kNotDoorOption, which
  // ReadAll counts as a failure too.
  const std::vector<Case> cases = {
      {{}, true, LinkKind::kTerminal, -1, false, 0, 0},
      {{"--stdio"}, true, LinkKind::kStdio, -1, true, 0, 0},
      {{"--socket", "5"}, true, LinkKind::kSocket, 5, true, 0, 0},
      {{"--socket=12"}, true, LinkKind::kSocket, 12, true, 0, 0},
      {{"--stdio", "--charset", "utf8"}, true, LinkKind::kStdio, -1, false, 0, 0},
      {{"--charset=cp437"}, true, LinkKind::kTerminal, -1, true, 0, 0},
      {{"--size", "132x43"}, true, LinkKind::kTerminal, -1, false, 132, 43},
      {{"--socket", "0", "--size=100x30"}, true, LinkKind::kSocket, 0, true, 100, 30},
      {{"--dir", "/srv/qor", "--stdio"}, true, LinkKind::kStdio, -1, true, 0, 0},
      {.words = {"--dir"}, .good = false},
      {.words = {"--idle", "-5"}, .good = false},
      {.words = {"--idle", "86401"}, .good = false},
      {.words = {"--idle", "2s"}, .good = false},
      {.words = {"--pause"}, .good = false},
      {.words = {"--pause", "-1"}, .good = false},
      {.words = {"--pause", "86401"}, .good = false},
      {.words = {"--dir="}, .good = false},
      {.words = {"--socket"}, .good = false},
      {.words = {"--socket", "five"}, .good = false},
      {.words = {"--socket", "-1"}, .good = false},
      {.words = {"--socket", "5x"}, .good = false},
      {.words = {"--socket", ""}, .good = false},
      {.words = {"--socket", "99999999999"}, .good = false},
      {.words = {"--stdio", "--socket", "3"}, .good = false},
      {.words = {"--socket", "3", "--stdio"}, .good = false},
      {.words = {"--stdio=yes"}, .good = false},
      {.words = {"--charset", "latin1"}, .good = false},
      {.words = {"--charset", "CP437"}, .good = false},
      {.words = {"--charset"}, .good = false},
      {.words = {"--size", "80"}, .good = false},
      {.words = {"--size", "0x25"}, .good = false},
      {.words = {"--size", "80x"}, .good = false},
      {.words = {"--size", "x25"}, .good = false},
      {.words = {"--size", "+80x25"}, .good = false},
      {.words = {"--size", "80x25x2"}, .good = false},
      {.words = {"--sockets", "3"}, .good = false},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& w : c.words) line += " " + w;
    // Names the command line in each failure reported during this pass of the loop.
    SCOPED_TRACE("qorapp" + line);
    Parsed parsed = ReadAll(c.words);
    EXPECT_EQ(parsed.good, c.good);
    // Reading stops at the first fault, so the options are then half filled and say nothing worth
    // comparing. The second test covers a line that was expected to be good but was refused, which
    // has already been reported above.
    if (!c.good || !parsed.good) continue;
    EXPECT_EQ(parsed.options.link, c.link);
    EXPECT_EQ(parsed.options.socket_fd, c.socket_fd);
    EXPECT_EQ(SpeaksCp437(parsed.options), c.cp437);
    EXPECT_EQ(parsed.options.columns, c.columns);
    EXPECT_EQ(parsed.options.rows, c.rows);
  }
}

TEST(DoorOptions, ADoorAsksTheCallersTerminalUnlessTheCharsetIsGiven) {
  struct Case {
    std::vector<std::string> words;
    bool asks;
    bool cp437;  // without an answer
  };
  // The last case gives --charset twice, and the later one wins. It also puts the link after the
  // charset: both answers are worked out from the finished options, so the order of the words does
  // not matter.
  const std::vector<Case> cases = {
      {{}, false, false},
      {{"--charset", "auto"}, false, false},
      {{"--stdio"}, true, true},
      {{"--socket", "3", "--charset=auto"}, true, true},
      {{"--stdio", "--charset", "cp437"}, false, true},
      {{"--charset", "utf8", "--socket", "3"}, false, false},
      {{"--charset", "cp437", "--charset", "auto", "--stdio"}, true, true},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& w : c.words) line += " " + w;
    SCOPED_TRACE("qorapp" + line);
    Parsed parsed = ReadAll(c.words);
    // An assertion here ends the whole test, since the expectations below would otherwise judge
    // options that were read in part.
    ASSERT_TRUE(parsed.good);
    EXPECT_EQ(AsksTerminal(parsed.options), c.asks);
    EXPECT_EQ(SpeaksCp437(parsed.options), c.cp437);
  }
}

TEST(DoorOptions, OtherOptionsAreLeftToTheCaller) {
  const char* argv[] = {"qorapp", "--help", "--socket", "3"};
  int index = 1;
  DoorOptions options;
  EXPECT_EQ(ReadDoorOption(4, argv, &index, &options), DoorOptionResult::kNotDoorOption);
  // The caller finds index still on --help and can handle that argument itself.
  EXPECT_EQ(index, 1);
  index = 2;
  EXPECT_EQ(ReadDoorOption(4, argv, &index, &options), DoorOptionResult::kTaken);
  // Index rests on "3", the value, so a caller's loop that steps once more reaches the end at 4
  // and does not read the value as an option.
  EXPECT_EQ(index, 3) << "the value was taken with the option";
}

TEST(DoorOptions, TheIdleLimitIsFiveMinutesForADoorAndNoneLocally) {
  struct Case {
    std::vector<std::string> words;
    int idle;
  };
  // An idle time that is given holds on either link: 2 seconds applies locally, and 0 lifts the
  // limit for a door. Since -1 marks "not given", the 0 must come back as 0 and not as the default
  // 300.
  const std::vector<Case> cases = {
      {{}, 0},
      {{"--stdio"}, 300},
      {{"--socket", "4"}, 300},
      {{"--idle", "2"}, 2},
      {{"--stdio", "--idle=0"}, 0},
      {{"--socket", "4", "--idle", "86400"}, 86400},
  };
  for (const Case& c : cases) {
    Parsed parsed = ReadAll(c.words);
    ASSERT_TRUE(parsed.good);
    EXPECT_EQ(IdleLimitSeconds(parsed.options), c.idle) << c.words.size();
  }
}

// A door waits a minute for the key that returns to the board unless told otherwise; the local
// form never waits, whatever it is told.
TEST(DoorOptions, TheReturnPauseIsAMinuteForADoorAndNoneLocally) {
  struct Case {
    std::vector<std::string> words;
    int pause;
  };
  // Unlike the idle limit, a pause given locally is parsed without complaint and then has no
  // effect, so "--pause 30" expects 0. For a door, 0 means no wait and must be told apart from the
  // -1 that gives 60; 86400 is the largest value accepted.
  const std::vector<Case> cases = {
      {{}, 0},
      {{"--pause", "30"}, 0},
      {{"--stdio"}, 60},
      {{"--socket", "4"}, 60},
      {{"--stdio", "--pause=0"}, 0},
      {{"--socket", "4", "--pause", "86400"}, 86400},
  };
  for (const Case& c : cases) {
    Parsed parsed = ReadAll(c.words);
    ASSERT_TRUE(parsed.good);
    EXPECT_EQ(ReturnPauseSeconds(parsed.options), c.pause) << c.words.size();
  }
}

}  // namespace

}  // namespace qor
