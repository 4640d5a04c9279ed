// qorapp's options and the texts it prints for them.
#include "form/command_line.h"

namespace qor {

namespace {

// The exit status that goes with a usage error; --help and --version keep the reply's default of
// 0, so a calling script can tell the two cases apart.
constexpr int kStatusUsage = 2;

// Has no line end, because it is put into two longer texts: the first line of the help, and the
// end of the one-line usage error.
constexpr char kUsage[] = "qorapp [--help | --version] [--stdio | --socket FD] [OPTION...]";

constexpr char kHelp[] =
    "\n"
    "The QOR membership application form, on the terminal (/dev/tty) in colour.\n"
    "Run it in a directory of your own: an applicant's answers go into the\n"
    "application file XY-qor.APP there, named from the first two characters of the\n"
    "alias (Ze-qor.APP for Zed), readable by its owner only. It is code page 437\n"
    "text; read it with  iconv -f CP437 -t UTF-8 Ze-qor.APP\n"
    "\n"
    "Keys: Enter ends an answer; Backspace erases a character, Esc the line;\n"
    "Ctrl-D and Ctrl-F bring back the previous line. Ctrl-\\ leaves the form at\n"
    "once (status 255); Ctrl-C does nothing.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n"
    "As a door of board software (see the README, \"Running as a door\"):\n"
    "  --stdio               the dialogue on standard input and output\n"
    "  --socket FD           the dialogue on the connected telnet socket FD\n"
    "  --charset auto|cp437|utf8\n"
    "                        the caller's character set; auto (the default) asks a\n"
    "                        door's caller's terminal, and takes cp437 when it does\n"
    "                        not answer; cp437 also sends bright colours as bold\n"
    "  --size COLUMNSxROWS   the caller's screen size, such as 80x25; else the\n"
    "                        telnet window size, the terminal's answer, the drop\n"
    "                        file's\n"
    "  --dir DIR             write the application file in DIR\n"
    "  --idle SECONDS        end the run after this long without a key (300 with\n"
    "                        --stdio and --socket, 0 for no limit)\n"
    "  --pause SECONDS       at the end, wait this long for a key that returns the\n"
    "                        caller to the board (60 in a door, 0 for no wait)\n"
    "  --dropfile PATH       the board's DOOR32.SYS, DOOR.SYS or DORINFO1.DEF: the\n"
    "                        caller's alias, time left and (DOOR32.SYS) socket; the\n"
    "                        door is on standard I/O unless it names a socket\n"
    "Arguments that do not begin with -- are ignored.\n"
    "\n"
    "Needs a UTF-8 terminal of at least 80x24. See qorapp(1).\n";

// substr cuts the count to what is there, so a text shorter than `start` compares unequal instead
// of being read past its end: "-" against "--" is false.
bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv) {
  CommandLine command_line;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    // Must come before the prefix test: "--" begins with "--" itself and would otherwise go on to
    // ReadDoorOption as an option.
    if (argument == "--") break;
    if (!StartsWith(argument, "--")) continue;
    if (argument == "--help" || argument == "--version") {
      // Only the first of the two sets the outcome, but reading goes on, since a bad option
      // further along must still replace it.
      if (command_line.outcome == CommandLineOutcome::kRunForm) {
        command_line.outcome =
            argument == "--help" ? CommandLineOutcome::kShowHelp : CommandLineOutcome::kShowVersion;
      }
      continue;
    }
    // ReadDoorOption may move `index` on to the option's value; the starting place is kept to tell
    // afterwards whether it did.
    const int first = index;
    const DoorOptionResult door = ReadDoorOption(argc, argv, &index, &command_line.door);
    if (door == DoorOptionResult::kTaken) continue;
    command_line.outcome = CommandLineOutcome::kUsageError;
    command_line.bad_option = argument;
    command_line.bad_value = door == DoorOptionResult::kBad;
    // For "--socket x", `index` goes from 1 to 2 and the report is "--socket x"; for a lone
    // "--socket" it stays at 1, and only the name is reported.
    if (command_line.bad_value && index > first) {
      // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) about " " + std::string(...).
      command_line.bad_option += ' ';
      command_line.bad_option += argv[index];
    }
    // Stops at the first bad option, so a later one cannot replace it in the report.
    return command_line;
  }
  return command_line;
}

CommandLineReply ReplyTo(const CommandLine& command_line, std::string_view version) {
  CommandLineReply reply;
  switch (command_line.outcome) {
    case CommandLineOutcome::kShowHelp:
      reply.text = "Usage: " + std::string(kUsage) + "\n" + kHelp;
      break;
    case CommandLineOutcome::kShowVersion:
      reply.text = "qorapp (qor) " + std::string(version) + "\n";
      break;
    case CommandLineOutcome::kUsageError:
      reply.stream = 2;
      reply.status = kStatusUsage;
      reply.text = std::string("qorapp: ") +
                   (command_line.bad_value ? "bad option " : "unknown option ") +
                   command_line.bad_option + "; usage: " + kUsage + "\n";
      break;
    // Leaves the defaults: no text and status 0.
    case CommandLineOutcome::kRunForm:
      break;
  }
  return reply;
}

}  // namespace qor
