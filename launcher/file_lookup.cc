// The look-up of a file name without regard to letter case, over the system's directory
// listing.
#include "launcher/file_lookup.h"

#include <errno.h>
#include <string.h>  // C headers only: the programs may be built against another C library

#include "launcher/launcher_system.h"
#include "launcher/name_match.h"

namespace qor {

namespace {

// Only regular files count, after following symbolic links; `listed`: the entry just listed.
bool Counts(const char* path, bool listed) {
  return listed ? System->IsListedRegularFile(path) : System->IsRegularFile(path);
}

// Writes the directory followed by `name` to `path`. Where `path` is the directory's own buffer,
// the name is only put after the `directory_length` bytes of it.
bool BuildPath(char* path, size_t capacity, const char* directory, size_t directory_length,
               const char* name) {
  if (path != directory) return JoinNames(path, capacity, directory, name);
  size_t length = strlen(name);
  if (directory_length + length >= capacity) return false;
  memcpy(path + directory_length, name, length + 1);
  return true;
}

}  // namespace

bool JoinNames(char* out, size_t capacity, const char* first, const char* second, const char* third,
               const char* fourth) {
  const char* parts[] = {first, second, third, fourth};
  size_t used = 0;
  for (const char* part : parts) {
    size_t length = strlen(part);
    if (used + length >= capacity) return false;
    memcpy(out + used, part, length);
    used += length;
  }
  out[used] = '\0';
  return true;
}

int FindIgnoringCase(const char* directory, const Lookup& lookup, char* found, size_t capacity) {
  // The spelling chosen so far for each name; every match has its name's length.
  char best[kMaxLookupNames][kNameCapacity];
  bool have[kMaxLookupNames] = {};
  // Each path tried is built in `found`, which holds the result only at the end: no buffer of a
  // full name's size in this, the deepest frame of a search.
  char* path = found;
  size_t directory_length = strlen(directory);
  // Where `found` is the directory's buffer, the directory is as it was when nothing is found.
  auto nothing = [&] {
    if (found == directory) found[directory_length] = '\0';
    return -1;
  };
  int error = System->OpenDirectory(*directory != '\0' ? directory : ".");
  if (error == ENOENT || error == ENOTDIR) return nothing();
  if (error != 0) {
    // A directory that can be searched but not listed (mode 711): only the exact spellings can
    // be found there.
    for (int i = 0; i < lookup.count; ++i) {
      if (!BuildPath(path, capacity, directory, directory_length, lookup.names[i]) ||
          !Counts(path, false)) {
        continue;
      }
      return i;
    }
    return nothing();
  }
  while (const char* entry = System->NextDirectoryEntry()) {
    for (int i = 0; i < lookup.count; ++i) {
      if (!NamesEqualIgnoringCase(entry, lookup.names[i])) continue;
      if (!IsBetterMatch(entry, have[i] ? best[i] : nullptr, lookup.names[i])) continue;
      if (strlen(entry) >= kNameCapacity) continue;
      if (!BuildPath(path, capacity, directory, directory_length, entry) || !Counts(path, true)) {
        continue;
      }
      strcpy(best[i], entry);
      have[i] = true;
    }
  }
  System->CloseDirectory();
  for (int i = 0; i < lookup.count; ++i) {
    if (have[i]) {
      return BuildPath(found, capacity, directory, directory_length, best[i]) ? i : nothing();
    }
  }
  return nothing();
}

}  // namespace qor
