// The form's signals on POSIX: the signals that end or stop the run, held back everywhere but in
// the one place that waits; the handlers that give the terminal back before a signal ends the
// process; and the timer that carries the deadline of a wait for input.
#pragma once

#include <poll.h>

#include <cstdint>

// Holds the ending and stopping signals back and installs every handler. give_back_terminal is
// called from the handlers (so it must be async-signal-safe) before a signal ends or stops the
// process.
void InstallSignalHandlers(void (*give_back_terminal)());

// Creates the deadline timer at its first use (most runs never wait with a deadline); false when
// the system has none to give, and WaitForInput must not be used.
bool CreateDeadlineTimer();

// Waits until the descriptor is ready (POLLIN or POLLOUT) or a signal comes: the one place where
// the held signals are let in. timeout_ms -1 waits without a limit; ppoll's result.
int WaitFor(int fd, short events, int timeout_ms);
// Waits for input until the deadline (on the monotonic clock), kept on the deadline timer: 0 once
// the deadline has passed, -1 with EINTR when a signal came first.
int WaitForInput(int fd, int64_t deadline);
// A pause of the given length with the held signals let in, which input on the descriptor (when
// it is not -1) ends early; ppoll's result (0 when it ran out).
int PauseWithSignalsIn(int fd, int64_t nanoseconds);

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

int64_t MonotonicNanoseconds();
