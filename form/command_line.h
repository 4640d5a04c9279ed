// The command line of qorapp: what it asks for, and the reply to --help, --version and an
// option that is not known. Reading it touches nothing: no terminal, no file.
#pragma once

#include <string>
#include <string_view>

#include "form/door_options.h"

namespace qor {

enum class CommandLineOutcome {
  kRunForm,      // run the form (arguments that do not begin with "--" are ignored)
  kShowHelp,     // --help
  kShowVersion,  // --version
  kUsageError,   // an option not known, or one with a missing or wrong value
};

struct CommandLine {
  CommandLineOutcome outcome = CommandLineOutcome::kRunForm;
  std::string bad_option;  // kUsageError: the argument at fault, as given (with its value)
  bool bad_value = false;  // kUsageError: a known option with a missing or wrong value
  DoorOptions door;        // kRunForm: how the form is hosted
};

// Reads argv[1] on. Each argument beginning with "--" is an option; "--" alone ends the options.
// A bad option wins over --help and --version wherever it stands, so that a mistyped command
// line never passes for a good one; otherwise the first of --help and --version counts.
CommandLine ReadCommandLine(int argc, const char* const* argv);

// What to print instead of running the form, where, and the exit status.
struct CommandLineReply {
  int stream = 1;  // 1 standard output, 2 standard error
  int status = 0;
  std::string text;
};

// The reply to an outcome other than kRunForm; `version` is the program's version number.
CommandLineReply ReplyTo(const CommandLine& command_line, std::string_view version);

}  // namespace qor
