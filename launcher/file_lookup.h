// Finding a file by its name as DOS does, letter case ignored, through the system's listing of
// a directory: the launcher's program search.
#pragma once

#include <stddef.h>

#include "launcher/name_match.h"

namespace qor {

// Room for one full file name (a path of this system), with its zero byte.
inline constexpr size_t kFullNameCapacity = 4096;

// What a look-up asks for: up to kMaxLookupNames names, in order of preference.
inline constexpr int kMaxLookupNames = 3;
struct Lookup {
  const char* names[kMaxLookupNames] = {};
  int count = 0;
};

// Looks in `directory` (a path ending in "/", or "" for the current directory) for files named
// as the look-up asks, letter case ignored, and gives the index of the first name that has one,
// or -1. Of several spellings of a name the exact one wins, otherwise the smallest name in byte
// order, so the choice never depends on the order of the directory. `found` gets the directory
// followed by the spelling on disk. The directory is listed once for all the names; where it
// cannot be listed but exists, the exact spellings are tried directly. `found` may be the
// directory's own buffer: the names are then put after it, and it holds the directory alone
// again when nothing is found.
int FindIgnoringCase(const char* directory, const Lookup& lookup, char* found, size_t capacity);

// Writes the concatenation of the parts to `out`; false when it does not fit.
bool JoinNames(char* out, size_t capacity, const char* first, const char* second,
               const char* third = "", const char* fourth = "");

}  // namespace qor
