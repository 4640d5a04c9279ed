/* The floor of the launcher's whole job with its four starts: itself, a renaming program (argv[1],
   floor_rename), QORPLY, and the renaming program again; each started and waited for in turn. */
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>

extern char** environ;

static int StartAndWait(char* path, char** argv) {
  pid_t child;
  int status;
  if (posix_spawn(&child, path, NULL, NULL, argv, environ) != 0) return 1;
  if (waitpid(child, &status, 0) != child) return 1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  char* rename_there[] = {argv[1], "qorply.dat", "qorply.exe", NULL};
  char* play[] = {"qorply.exe", "qordisk.dat", NULL};
  char* rename_back[] = {argv[1], "qorply.exe", "qorply.dat", NULL};
  if (StartAndWait(argv[1], rename_there) != 0) return 1;
  StartAndWait("./qorply.exe", play);
  return StartAndWait(argv[1], rename_back);
}
