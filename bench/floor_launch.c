/* The floor of the launcher's job: rename, spawn, wait, rename back, with no interpreter. */
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>

extern char** environ;

int main(void) {
  if (rename("qorply.dat", "qorply.exe") != 0) return 1;
  char* argv[] = {"qorply.exe", "qordisk.dat", NULL};
  pid_t child;
  if (posix_spawn(&child, "./qorply.exe", NULL, NULL, argv, environ) == 0) {
    int status;
    waitpid(child, &status, 0);
  }
  if (rename("qorply.exe", "qorply.dat") != 0) return 1;
  return 0;
}
