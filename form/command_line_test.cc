// qorapp's command line: which arguments are options, and the replies to them.
#include "form/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor {

namespace {

// Puts a program name in front, because ReadCommandLine starts at argv[1]. The vector is a copy,
// so a caller's list stays as it was and can still be shown in a trace. No null pointer follows
// the last argument: the reading has to stop by argc.
CommandLine Read(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "qorapp");
  return ReadCommandLine(int(arguments.size()), arguments.data());
}

// One command line and what reading it must give; `bad_option` is "" wherever the outcome is not
// kUsageError.
struct Case {
  std::vector<const char*> arguments;
  CommandLineOutcome outcome;
  std::string bad_option;
};

TEST(CommandLine, OptionsAreArgumentsBeginningWithTwoDashes) {
  using enum CommandLineOutcome;
  const Case cases[] = {
      {{}, kRunForm, ""},
      {{"anything", "-h", "-help", "-", "/?"}, kRunForm, ""},  // not options: ignored as ever
      {{"--help"}, kShowHelp, ""},
      {{"--version"}, kShowVersion, ""},
      {{"word", "--version", "word"}, kShowVersion, ""},
      {{"--version", "--help"}, kShowVersion, ""},  // the first counts
      {{"--help", "--version"}, kShowHelp, ""},
      {{"--", "--help"}, kRunForm, ""},  // "--" ends the options
      {{"--", "--nonsense"}, kRunForm, ""},
      {{"--nonsense"}, kUsageError, "--nonsense"},
      {{"--HELP"}, kUsageError, "--HELP"},
      {{"--help=yes"}, kUsageError, "--help=yes"},
      {{"--hel"}, kUsageError, "--hel"},  // no abbreviations
      {{"---help"}, kUsageError, "---help"},
      {{"--help", "--nonsense"}, kUsageError, "--nonsense"},  // a bad option wins everywhere
      {{"--nonsense", "--version"}, kUsageError, "--nonsense"},
      {{"--first", "--second"}, kUsageError, "--first"},
  };
  for (const Case& test : cases) {
    std::string shown;
    for (const char* argument : test.arguments) shown += std::string(" ") + argument;
    // Names the command line in any failure below; it is renewed on each turn of the loop, so a
    // failure shows its own row.
    SCOPED_TRACE("qorapp" + shown);
    const CommandLine command_line = Read(test.arguments);
    EXPECT_EQ(command_line.outcome, test.outcome);
    // Compared in the good rows too, which shows that nothing is left in bad_option when no option
    // is at fault.
    EXPECT_EQ(command_line.bad_option, test.bad_option);
  }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
  const CommandLineReply help = ReplyTo(Read({"--help"}), "9.8.7");
  EXPECT_EQ(help.stream, 1);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.text.substr(0, help.text.find('\n')),
            "Usage: qorapp [--help | --version] [--stdio | --socket FD] [OPTION...]");
  // Each phrase has to stand within one line of the help, as find does not match across a line
  // end.
  for (const char* needed : {"XY-qor.APP", "Ctrl-\\ leaves", "iconv -f CP437 -t UTF-8", "--help",
                             "--version", "80x24", "qorapp(1)"}) {
    EXPECT_NE(help.text.find(needed), std::string::npos) << needed;
  }
  // It fits an 80-column terminal and holds nothing but plain text.
  size_t line_start = 0;
  // `end` is the place of the line end, so end - line_start is the line's length without it. After
  // the last turn line_start is one past the final line end, which equals the size only if no text
  // follows it.
  for (size_t end; (end = help.text.find('\n', line_start)) != std::string::npos;
       line_start = end + 1) {
    EXPECT_LE(end - line_start, 80u) << help.text.substr(line_start, end - line_start);
  }
  EXPECT_EQ(line_start, help.text.size()) << "the last line has no line end";
  // A tab or an escape fails as below ' '. A byte above 127 fails whether char is signed (it is
  // negative) or not (it is too large). int(c) prints the code rather than the raw character.
  for (char c : help.text) EXPECT_TRUE(c == '\n' || (c >= ' ' && c < 127)) << int(c);

  const CommandLineReply version = ReplyTo(Read({"--version"}), "9.8.7");
  EXPECT_EQ(version.stream, 1);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.text, "qorapp (qor) 9.8.7\n");
}

// "--stdiox" begins with a known option's name but must match whole, so the reply says "unknown
// option", not "bad option".
TEST(CommandLine, AnUnknownOptionGivesOneUsageLineOnStandardErrorAndStatusTwo) {
  const CommandLineReply reply = ReplyTo(Read({"--stdiox"}), "9.8.7");
  EXPECT_EQ(reply.stream, 2);
  EXPECT_EQ(reply.status, 2);
  EXPECT_EQ(reply.text,
            "qorapp: unknown option --stdiox; usage: qorapp [--help | --version] [--stdio | "
            "--socket FD] [OPTION...]\n");
}

TEST(CommandLine, DoorOptionsAreTakenWithTheirValues) {
  using enum CommandLineOutcome;
  // An option's value is taken whatever it looks like: in "--socket --help" the second word is a
  // bad value, not a request for help. "--charset koi8" ends the reading before --version is
  // reached. "--size=80" is a single argument, so it is reported with nothing added. A socket
  // number that would do alone is refused after --stdio.
  const Case cases[] = {
      {{"--stdio"}, kRunForm, ""},
      {{"--socket", "7", "--charset", "utf8", "--size", "100x30"}, kRunForm, ""},
      {{"--socket", "--help"}, kUsageError, "--socket --help"},
      {{"--socket"}, kUsageError, "--socket"},
      {{"--charset", "koi8", "--version"}, kUsageError, "--charset koi8"},
      {{"--size=80"}, kUsageError, "--size=80"},
      {{"--stdio", "--socket", "3"}, kUsageError, "--socket 3"},
  };
  for (const Case& test : cases) {
    std::string shown;
    for (const char* argument : test.arguments) shown += std::string(" ") + argument;
    SCOPED_TRACE("qorapp" + shown);
    const CommandLine command_line = Read(test.arguments);
    EXPECT_EQ(command_line.outcome, test.outcome);
    EXPECT_EQ(command_line.bad_option, test.bad_option);
    // Holds because each error row here is a known option with a wrong or missing value; a row
    // with an unknown option would give kUsageError with bad_value false and fail.
    EXPECT_EQ(command_line.bad_value, test.outcome == kUsageError);
  }
  // The table checks only the outcome, so the accepted line is read again to see that its values
  // arrive in the door options.
  const CommandLine door = Read({"--socket", "7", "--charset", "utf8", "--size", "100x30"});
  EXPECT_EQ(door.door.link, LinkKind::kSocket);
  EXPECT_EQ(door.door.socket_fd, 7);
  EXPECT_FALSE(SpeaksCp437(door.door));
  EXPECT_EQ(door.door.columns, 100);
  EXPECT_EQ(door.door.rows, 30);
  const CommandLineReply reply = ReplyTo(Read({"--socket", "x"}), "9.8.7");
  EXPECT_EQ(reply.stream, 2);
  EXPECT_EQ(reply.status, 2);
  // Cut at the ';' to leave out the usage text, which the unknown option's test compares in full.
  EXPECT_EQ(reply.text.substr(0, reply.text.find(';')), "qorapp: bad option --socket x");
}

}  // namespace

}  // namespace qor
