// qorread's system on POSIX: open, fstat and read, write to descriptors 1 and 2.
#pragma once

#include "reader/reader_system.h"

namespace qor {

// The process's one system; SIGPIPE is ignored from here on, so a closed output is an error
// that qorread reports rather than the end of the process.
ReaderSystem& PosixReaderSystem();

}  // namespace qor
