// The form's signals on POSIX. The signals that end, stop, continue or resize the run have
// handlers that set a flag, and are held back everywhere but in the one wait, which lets them in
// as it starts (ppoll's mask): none can land between a look at the flags and the wait and be
// missed. Every other signal whose default action ends the process (a fault's, or one from
// outside) gives the terminal back first, wherever it lands.
#pragma once

#include <cstdint>

namespace qor {

// Installs the handlers and holds the run's signals back. give_back_terminal is called from the
// handlers (so it must be async-signal-safe) before a signal ends or stops the process.
void InstallSignalHandlers(void (*give_back_terminal)());

// Waits until fd is ready for events (POLLIN or POLLOUT; no descriptor when fd is -1), the
// deadline on the monotonic clock has come (kNoDeadline: none; one that has passed only looks),
// or a signal of the run comes: ppoll's result, 0 at the deadline, -1 with EINTR for the signal. A
// wait for input does not start while a continue or a resize is still to be taken; no wait starts
// once the run is asked to end.
inline constexpr int64_t kNoDeadline = -1;
int WaitFor(int fd, short events, int64_t deadline);

// Whether a signal asked the run to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT).
bool EndRequested();
// The same, counting also such a signal that is held back and waiting.
bool EndSignalCame();
// Whether the run was continued after a stop (SIGCONT) since the last look; a resize that came
// with it is taken too.
bool TakeContinued();
// Whether the window was resized (SIGWINCH) since the last look.
bool TakeResized();
// Whether either has come, leaving it for the next look.
bool ContinuedOrResized();

}  // namespace qor
