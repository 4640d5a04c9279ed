// The launcher's system on POSIX.
#pragma once

#include "launcher/launcher_system.h"

// Makes the launcher ignore SIGINT and SIGQUIT for the rest of its run, so that a Ctrl-C meant
// for a started program never keeps it from renaming the file back. Programs started afterwards
// get the handling back that the launcher was started with (default, unless ignored then).
void IgnoreInterrupts();

LauncherSystem* PosixLauncherSystem();
