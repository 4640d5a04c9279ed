// qorrun: renames qorply.dat, runs QORPLY with qordisk.dat, renames the file back. The command
// line is not read; the exit status is always 0.
#include "launcher/launcher_system_posix.h"
#include "launcher/runner.h"

int main() {
  IgnoreInterrupts();
  System = PosixLauncherSystem();
  return CommandList();
}
