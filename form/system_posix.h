// The form's system on a POSIX terminal and file system.
#pragma once

#include "form/system.h"

FormSystem* PosixFormSystem();
