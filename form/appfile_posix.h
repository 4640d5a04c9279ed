// The application file on a POSIX file system: made in the current directory, or, where a file of
// its name stands already, used only when it is the user's own regular file; then locked, emptied
// and set to 0600, since it holds a board's password.
#pragma once

#include <string>

namespace qor {

// The descriptor, or -errno (EACCES for anything of the name that is not to be used, or that
// another run holds locked). always_new: an existing file of the name is never opened, the
// creation fails with EEXIST instead (a door's callers never share a file).
int CreateAppFileOnDisk(const std::string& name, bool always_new);

}  // namespace qor
