// The system of the launcher's programs on POSIX.
#pragma once

#include "launcher/launcher_system.h"

namespace qor {

// Sets qorrun's signals for the rest of its run. SIGINT and SIGQUIT are never acted on (blocked
// for good, which ignores them as system(3) does), so that a Ctrl-C meant for a started program
// never keeps it from renaming the file back, and SIGPIPE, so that a reader of its output that
// went away does not either. SIGHUP and SIGTERM (the terminal window closed, a service manager
// stopping the job) are held back: the launcher passes them on to QORPLY (see HeldSignals),
// waits for it, finishes its list and then ends by the signal (EndByHeldSignal). SIGCHLD is
// blocked too, as the waits that pass signals on take it with them. Programs started afterwards
// get the launcher's mask at its start and default handling of SIGINT, SIGQUIT and SIGPIPE.
void HoldSignals();

// Ends the process by the SIGHUP or SIGTERM that came while the signals were held, if one did
// and the launcher was not started with it ignored; returns otherwise.
void EndByHeldSignal();

LauncherSystem* PosixLauncherSystem();

}  // namespace qor
