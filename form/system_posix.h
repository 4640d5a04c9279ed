// The form's system on a POSIX terminal and file system.
#pragma once

#include "form/door_options.h"
#include "form/system.h"

namespace qor {

// The system, with the dialogue on the link that the options name (the controlling terminal
// when they name none).
FormSystem* PosixFormSystem(const DoorOptions& options = {});

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null, so that neither the
// terminal nor the application file takes its number (and the failure report with it).
void OpenClosedStandardDescriptors();

}  // namespace qor
