// The system of the launcher's programs on POSIX.
#pragma once

#include "launcher/launcher_system.h"

// Sets qorrun's signals for the rest of its run. SIGINT and SIGQUIT are ignored, so that a Ctrl-C
// meant for a started program never keeps it from renaming the file back, and SIGPIPE, so that
// a reader of its output that went away does not either. SIGHUP and SIGTERM (the terminal window
// closed) are held back: the launcher waits for the program, which gets them too, finishes its
// list and then ends by the signal (EndByHeldSignal). Programs started afterwards get the
// handling and the mask that the launcher was started with.
void HoldSignals();

// Ends the process by the SIGHUP or SIGTERM that came while the signals were held, if one did;
// returns otherwise.
void EndByHeldSignal();

LauncherSystem* PosixLauncherSystem();
