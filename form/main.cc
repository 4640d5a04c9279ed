// qorapp: the membership application form. Of the command line only options (arguments that
// begin with "--") are read; they are answered before the terminal is touched.
#include "form/command_line_posix.h"
#include "form/main_flow.h"
#include "form/run_end.h"
#include "form/run_state.h"
#include "form/system_posix.h"

int main(int argc, char** argv) {
  using namespace qor;
  OpenClosedStandardDescriptors();
  const CommandLine command_line = ReadCommandLine(argc, argv);
  if (command_line.outcome != CommandLineOutcome::kRunForm) {
    return SendReply(ReplyTo(command_line, QOR_VERSION));
  }
  DoorOptions door = command_line.door;
  DropFile drop_file;
  // The drop file's path is as the board gave it, from the directory the door started in.
  if (!LoadDropFile(&door, &drop_file)) return 2;
  if (!EnterDirectory(door.directory)) return 2;
  ResetRunState(*PosixFormSystem(door));
  Form.caller_alias = drop_file.alias;
  EndRun(RunForm(), "");
}
