// qorcmd: carries out one "/C" command and ends; --help or --version alone is answered instead.
#include "launcher/help_and_version.h"
#include "launcher/interpreter/command_interpreter.h"
#include "launcher/launcher_system_posix.h"

namespace qor {
namespace {

// The first line has the same words as kUsage in command_interpreter.cc and must be changed along
// with it. Lines end in a plain LF here, unlike the interpreter's messages.
constexpr char kHelp[] =
    "Usage: qorcmd /C RENAME old new, or qorcmd /C program [arguments]\n"
    "\n"
    "The command interpreter of qorrun: name it in COMSPEC. It carries out one\n"
    "command and ends.\n"
    "  /C RENAME old new       renames the file old of the current directory, found\n"
    "                          with letter case ignored, to new (also REN); never\n"
    "                          replaces a file\n"
    "  /C program [arguments]  becomes the program (a .BAT file runs in /bin/sh)\n"
    "  --help, --version       show this help or the version, and end\n"
    "\n"
    "Messages go to standard output, ending in CR LF. Status 1 when a rename is\n"
    "refused or the program cannot run, 2 without /C; after /C program, the\n"
    "program's own. See qorcmd(1).\n";

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  int status;
  if (qor::AnswerHelpOrVersion(argc, argv, "qorcmd", qor::kHelp, &status)) return status;
  qor::System = qor::PosixLauncherSystem();
  return qor::RunInterpreter(argc, argv);
}
