// qorapp: the membership application form. The command line is not read.
#include "form/main_flow.h"
#include "form/system_posix.h"

int main() {
  System = PosixFormSystem();
  EndRun(RunForm(), "");
}
