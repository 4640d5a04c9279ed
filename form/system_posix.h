// The form's system on a POSIX terminal and file system.
#pragma once

#include "form/door_options.h"
#include "form/system.h"

// The system, with the dialogue on the link that the options name (the controlling terminal
// when they name none).
FormSystem* PosixFormSystem(const DoorOptions& options = {});

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null, so that neither the
// terminal nor the application file takes its number (and the failure report with it).
void OpenClosedStandardDescriptors();

// Frees the C++ runtime's emergency exception pool (some 70 kB, made before main and never
// touched beyond its head): the form catches no exception, so the pool could only ever serve one
// on its way to std::terminate. Given back first thing, it leaves the heap's first pages, which
// the C library's start has touched already, to the form's own buffers, and a waiting form
// touches a page less.
void GiveBackExceptionPool();
