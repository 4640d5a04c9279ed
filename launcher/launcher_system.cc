// The system the launcher's programs run on: set by each program's main, or by a test.
#include "launcher/launcher_system.h"

LauncherSystem* System = nullptr;
