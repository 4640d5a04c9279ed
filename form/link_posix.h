// The connection the dialogue runs over on POSIX: the controlling terminal, standard input and
// output (a terminal, pipes or a socket), or an inherited telnet socket. The link owns its
// descriptors; the POSIX system waits, reads and writes through it, and only here do the three
// differ.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "form/door_options.h"

namespace qor {

// Opens the link that the options name: 0, or the errno of the failure (ENXIO without a
// controlling terminal, EBADF for a descriptor that is not open, ENOTSOCK, ENOTCONN).
int OpenLink(const DoorOptions& options);

// The descriptor that is waited on and read.
int LinkInputFd();
// The terminal whose settings the form sets and restores, or -1 when the link is none.
int LinkTerminalFd();

// Once the link is set up (raw mode where it is a terminal): a door asks the caller's terminal
// what it shows and how large it is (unless --charset tells), and waits for the answers still
// lacking (those and the telnet window size), at most 500 ms from the link's opening in all.
void MeetCaller();

// Columns and rows, each at most 255: --size, else the caller's window size (telnet NAWS), else
// the terminal's own (a pseudo-terminal's), else the terminal's answer to the form's question,
// else 80 columns and the drop file's screen length (25 when it gives none).
void LinkSize(int* columns, int* rows);
// Whether the wire speaks code page 437 (as the caller's terminal answered, else as the options
// say), and whether 24-bit colour may be sent.
bool LinkSpeaksCp437();
bool LinkIsLocalTerminal();

// Input that arrived while the link was opened and has not been read yet: read it without a wait.
bool LinkHasPendingInput();
// Reads what is there once the wait found input: a byte count, 0 at the end of input, -1 with
// errno; telnet commands taken out and answered, and a door's line ends made CR;
// kLinkOnlyCommands when nothing but commands (or the LF of a CR LF) came.
inline constexpr ssize_t kLinkOnlyCommands = -2;
ssize_t ReadLink(uint8_t* bytes, size_t capacity);

// Hands all bytes to the link (0xFF doubled on telnet), in the one wait while it takes none, but
// not past a signal that asks the run to end nor past longest_wait nanoseconds from the first
// time it takes none (kNoWaitLimit: no limit): false then, or when the link is gone.
inline constexpr int64_t kNoWaitLimit = -1;
bool WriteLink(std::string_view bytes, int64_t longest_wait);

// Writes to fd without waiting longer than a second at a time for it: what is left of the run's
// output at its end, when a stalled terminal must not keep the run from ending. Async-signal-safe.
void WriteWithinWait(int fd, std::string_view bytes);
// The same on the link, for giving the terminal back; nothing before the link is open.
void WriteLinkWithinWait(std::string_view bytes);
bool LinkIsOpen();
// Whether fd writes to the open link itself (the same socket, pipe or terminal).
bool LinkIsFile(int fd);

// Throws away input that has arrived and not been read.
void DiscardLinkInput();

}  // namespace qor
