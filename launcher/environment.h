// The launcher's reading of its environment: a variable's value, and the directories of PATH
// taken one after another in a single pass.
#pragma once

#include <stddef.h>

namespace qor {

// The value of the environment variable whose name is exactly `name` (the string starts with
// the name and "="), with characters 1 to 31 at its start skipped; nullptr when the variable is
// missing or its value is empty. Only the first string of that name is looked at.
const char* FindEnvValue(const char* name);

// A place in the value of PATH: where the next entry starts (nullptr: no PATH).
struct PathCursor {
  const char* next = nullptr;
};
// The cursor before the first entry of PATH; PATH is looked up once, here.
PathCursor StartPath();
// The next directory of PATH, with "/" at its end. Entries are separated by ":"; empty entries
// (and any too long to be a path) are skipped. False when there is no further entry.
bool GetPathEntry(PathCursor* cursor, char* entry, size_t capacity);

}  // namespace qor
