/* The floor of the launcher's program search: one pass over the current directory and then the
   directories of PATH, each listed once for QORPLY.COM, QORPLY.EXE and QORPLY.BAT in any letter
   case; the first found is started with qordisk.dat and waited for. */
#include <dirent.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/wait.h>

extern char** environ;

static const char* const kNames[] = {"QORPLY.COM", "QORPLY.EXE", "QORPLY.BAT"};

/* Lists the directory once; 1 with the path of the best name it holds (the first of kNames)
   in found, 0 when it holds none. */
static int Search(const char* directory, char* found, size_t capacity) {
  DIR* listing = opendir(directory);
  if (listing == NULL) return 0;
  int best = 3;
  struct dirent* entry;
  while ((entry = readdir(listing)) != NULL) {
    for (int i = 0; i < best; ++i) {
      if (strcasecmp(entry->d_name, kNames[i]) == 0) {
        best = i;
        snprintf(found, capacity, "%s/%s", directory, entry->d_name);
        break;
      }
    }
  }
  closedir(listing);
  return best < 3;
}

int main(void) {
  char entry[4096];
  char found[sizeof entry + 256 + 1];  /* an entry, "/" and a name */
  int have = Search(".", found, sizeof found);
  const char* path = getenv("PATH");
  while (!have && path != NULL && *path != '\0') {
    const char* end = strchr(path, ':');
    size_t length = end != NULL ? (size_t)(end - path) : strlen(path);
    if (length > 0 && length < sizeof entry) {
      memcpy(entry, path, length);
      entry[length] = '\0';
      have = Search(entry, found, sizeof found);
    }
    path += length;
    if (*path == ':') ++path;
  }
  if (!have) return 1;
  char* argv[] = {found, "qordisk.dat", NULL};
  pid_t child;
  int status;
  if (posix_spawn(&child, found, NULL, NULL, argv, environ) != 0) return 1;
  waitpid(child, &status, 0);
  return 0;
}
