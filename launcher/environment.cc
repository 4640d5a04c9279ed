// Environment look-up and the PATH split, over the system's environment block.
#include "launcher/environment.h"

#include <string.h>  // C headers only: the programs may be built against another C library

#include "launcher/launcher_system.h"

namespace qor {

const char* FindEnvValue(const char* name) {
  size_t name_length = strlen(name);
  for (char* const* string = System->Environment(); *string != nullptr; ++string) {
    // The whole name and its "=": COMSPECX or PATHEXT must not stand for COMSPEC or PATH.
    if (strncmp(*string, name, name_length) != 0 || (*string)[name_length] != '=') continue;
    const char* value = *string + name_length + 1;
    if (*value == '\0') return nullptr;
    while (*value >= 1 && *value <= 31) ++value;
    return value;
  }
  return nullptr;
}

PathCursor StartPath() {
  return PathCursor{FindEnvValue("PATH")};
}

bool GetPathEntry(PathCursor* cursor, char* entry, size_t capacity) {
  const char* path = cursor->next;
  if (path == nullptr) return false;
  while (*path != '\0') {
    const char* start = path;
    while (*path != '\0' && *path != ':') ++path;
    size_t length = size_t(path - start);
    if (*path == ':') ++path;
    // An empty entry would mean the current directory, which is searched first anyway.
    if (length == 0 || length + 2 > capacity) continue;
    memcpy(entry, start, length);
    if (entry[length - 1] != '/') entry[length++] = '/';
    entry[length] = '\0';
    cursor->next = path;
    return true;
  }
  cursor->next = path;
  return false;
}

}  // namespace qor
