// qorapp: the membership application form. Of the command line only options (arguments that
// begin with "--") are read; they are answered before the terminal is touched.
#include "form/command_line_posix.h"
#include "form/main_flow.h"
#include "form/run_end.h"
#include "form/run_state.h"
#include "form/system_posix.h"

int main(int argc, char** argv) {
  OpenClosedStandardDescriptors();
  const CommandLine command_line = ReadCommandLine(argc, argv);
  if (command_line.outcome != CommandLineOutcome::kRunForm) {
    return SendReply(ReplyTo(command_line, QOR_VERSION));
  }
  if (!EnterDirectory(command_line.door.directory)) return 2;
  ResetRunState(PosixFormSystem(command_line.door));
  EndRun(RunForm(), "");
}
