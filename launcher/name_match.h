// File names compared as DOS compares them: ASCII letters without regard to case. Shared by the
// launcher's program search and the interpreter's RENAME.
#pragma once

#include <stddef.h>

namespace qor {

// Room for one name of a directory entry (NAME_MAX), with its zero byte.
inline constexpr size_t kNameCapacity = 256;

// Whether the two names are equal when ASCII letters are taken without their case.
bool NamesEqualIgnoringCase(const char* a, const char* b);

// Of two names that both match `wanted` ignoring case, whether `name` is the better choice than
// `best` (nullptr: nothing chosen yet). The exact spelling wins; otherwise the smaller name in
// byte order, so the choice never depends on the order of the directory.
bool IsBetterMatch(const char* name, const char* best, const char* wanted);

}  // namespace qor
