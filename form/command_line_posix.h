// Prints qorapp's reply to its command line, before anything else of the program runs.
#pragma once

#include "form/command_line.h"
#include "form/drop_file.h"

namespace qor {

// Writes the reply's text to its stream; gives its status, or 1 when the text could not be
// written whole to standard output (a full disk, a closed pipe).
int SendReply(const CommandLineReply& reply);

// Makes the --dir directory the current one (nothing when it is ""); false, after one line on
// standard error naming it and the cause, when it cannot be entered.
bool EnterDirectory(const std::string& directory);

// Reads the --dropfile file (nothing when none is named) and puts what it says into *options and
// *file; false, after one line on standard error naming the file (and the line at fault), when
// it is missing, unreadable or malformed.
bool LoadDropFile(DoorOptions* options, DropFile* file);

}  // namespace qor
