// The system the form runs on.
#include "form/system.h"

#include <cstdlib>

FormSystem* System = nullptr;

void EndRun(int status, std::string_view report) {
  System->EndProcess(status, report);
  std::abort();  // EndProcess does not come back
}
