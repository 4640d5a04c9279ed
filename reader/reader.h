// qorread's run: the command line, each file read and printed, the messages and the exit status.
#pragma once

#include <string>
#include <vector>

#include "reader/reader_system.h"

namespace qor {

// Exit statuses: every file a complete application; a file incomplete; a file that is no
// application or cannot be read (and a command line that cannot be followed).
inline constexpr int kAllComplete = 0;
inline constexpr int kSomeIncomplete = 1;
inline constexpr int kSomeUnreadable = 2;

// arguments: argv without the program's name. version: the line --version shows after the name.
int RunReader(const std::vector<std::string>& arguments, const char* version, ReaderSystem& system);

}  // namespace qor
