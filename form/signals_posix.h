// The form's signals on POSIX: the signals that end or stop the run, which no wait may miss (held
// back and watched for in the one place that waits, then, from the first key on, handled
// everywhere with a handler that wakes the wait); the handlers that give the terminal back before
// a signal ends the process; and the timer that carries the deadline of a wait for input.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>

namespace qor {

// Holds the ending and stopping signals back and installs the handlers of faults; those of the
// other signals wait for the second stage where the system can watch for them on a descriptor.
// give_back_terminal is called from the handlers (so it must be async-signal-safe) before a
// signal ends or stops the process.
void InstallSignalHandlers(void (*give_back_terminal)());

// The second stage: every signal that ends or stops the run gets a handler and is let in
// everywhere. wake_fd is the input's own descriptor (a duplicate, which nothing else uses): a
// handler that comes just before a wait on it points it at /dev/null, and the wait points it back
// at wake_source. False when that cannot be set up; the first stage then goes on.
bool LetHandlersWakeTheWait(int wake_fd, int wake_source);
// Whether the second stage has begun: a read of the input's own descriptor may then be the wait.
bool HandlersWakeTheWait();
// read(2) on fd that a signal cannot slip past: -1 with EINTR when one has come (also the
// deadline's, with watch_deadline) or comes before the read returns anything.
ssize_t ReadAsTheWait(int fd, void* bytes, size_t capacity, bool watch_deadline);

// Creates the deadline timer at its first use (most runs never wait with a deadline); false when
// the system has none to give, and WaitForInput must not be used.
bool CreateDeadlineTimer();

// Waits until the descriptor is ready (POLLIN or POLLOUT) or a signal comes: the one place where
// the held signals are let in. timeout_ms -1 waits without a limit; ppoll's result, -1 with EINTR
// when a signal came.
int WaitFor(int fd, short events, int timeout_ms);
// Waits for input until the deadline (on the monotonic clock), kept on the deadline timer: 0 once
// the deadline has passed, -1 with EINTR when a signal came first.
int WaitForInput(int fd, int64_t deadline);
// The deadline timer set to fire by the deadline, for a wait of one's own (ReadAsTheWait); false
// when it cannot be. After that wait was interrupted: whether it was by the deadline, now passed.
bool ArmDeadline(int64_t deadline);
bool DeadlinePassed(int64_t deadline);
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

}  // namespace qor
