// Faults injected into one system call of a program on a pseudo-terminal, through strace.
#pragma once

#include <string>
#include <vector>

#include "tests/support/pty_session.h"

// Whether the shell command succeeds (its output thrown away).
bool ShellSucceeds(const std::string& command);

// Whether strace can trace here (it cannot in some sandboxes).
bool StraceCanTrace();

// Makes the options run command under strace, following its children, with the injection (such
// as "write:error=EIO:when=3") on the calls that name one of the paths.
void InjectUnderStrace(PtyOptions* options, const std::vector<std::string>& paths,
                       const std::string& injection, const std::vector<std::string>& command);
