// qorcmd, the command interpreter that COMSPEC names for the launcher. It carries out one command
// and ends:
//   qorcmd /C RENAME old new   (also REN, in any letter case)
//   qorcmd /C FILE ARGS...     (FILE ending in .BAT is run by /bin/sh)
#pragma once

namespace qor {

// Carries out the command of the argument vector; gives the exit status (when FILE is run, the
// process becomes FILE and this does not return).
int RunInterpreter(int argc, char** argv);

}  // namespace qor
