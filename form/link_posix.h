// The connection the dialogue runs over on POSIX: the controlling terminal, standard input and
// output (a terminal, pipes or a socket), or an inherited telnet socket. The POSIX system waits,
// reads and writes through it; only here do the three differ.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "form/door_options.h"

namespace qor {

// Opens the link that the options name: 0, or the errno of the failure (ENXIO without a
// controlling terminal, EBADF for a descriptor that is not open, ENOTSOCK, ENOTCONN).
int OpenLink(const DoorOptions& options);

// The descriptor that is waited on and read, and the one written (also from signal handlers).
int LinkInputFd();
// A descriptor of the input's own, a duplicate that nothing else uses (for the form's terminal, of
// a description that blocks), and in *source what it duplicates; -1 when none can be made. From
// UseOwnLinkInput on, the input is read through it.
int OpenOwnLinkInput(int* source);
void UseOwnLinkInput(int own);
// Closes what OpenOwnLinkInput opened, when it is not to be used.
void DropOwnLinkInput(int own, int source);
// Whether a read of the input waits until input comes (the descriptor is not non-blocking).
bool LinkInputBlocks();
int LinkOutputFd();
// The terminal whose settings the form sets and restores, or -1 when the link is none.
int LinkTerminalFd();

// Columns and rows, each at most 255: --size, else the caller's window size (telnet NAWS),
// else the terminal's, else 80 columns and the drop file's screen length (25 when it gives none).
void LinkSize(int* columns, int* rows);
// Whether the wire speaks code page 437, and whether 24-bit colour may be sent.
bool LinkSpeaksCp437();
bool LinkIsLocalTerminal();

// Input that arrived while the link was opened and has not been read yet: read it without a wait.
bool LinkHasPendingInput();
// Reads as ReadAsTheWait does (a byte count, 0 at the end of input, -1 with errno, EINTR when a
// signal came), telnet commands taken out and answered; kLinkOnlyCommands when nothing but
// commands came.
inline constexpr ssize_t kLinkOnlyCommands = -2;
ssize_t ReadLink(uint8_t* bytes, size_t capacity, bool watch_deadline);

// The bytes as they go on the wire (0xFF doubled on telnet); *scratch may hold them.
std::string_view LinkWireBytes(std::string_view bytes, std::string* scratch);

// Throws away input that has arrived and not been read.
void DiscardLinkInput();

}  // namespace qor
