// The system the launcher's programs run on: set by each program's main, or by a test.
#include "launcher/launcher_system.h"

namespace qor {

LauncherSystem* System = nullptr;

bool LauncherSystem::IsListedRegularFile(const char* path) {
  return IsRegularFile(path);
}

long LauncherSystem::ReadProgramStart(const char* path, char* buffer, size_t capacity, bool* own) {
  *own = IsOwnProgram(path);
  return *own ? -1 : ReadStart(path, buffer, capacity);
}

}  // namespace qor
