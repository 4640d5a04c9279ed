// qorrun: renames qorply.dat, runs QORPLY with qordisk.dat, renames the file back. The command
// line is not read, apart from --help or --version alone; the exit status is 0 when QORPLY ran.
#include "launcher/help_and_version.h"
#include "launcher/launcher_system_posix.h"
#include "launcher/runner.h"

namespace qor {
namespace {

constexpr char kHelp[] =
    "Usage: qorrun [--help | --version]\n"
    "\n"
    "Launches QORPLY: asks the command interpreter named by COMSPEC to rename\n"
    "qorply.dat to qorply.exe, runs QORPLY (looked for in the current directory,\n"
    "then along PATH) with the argument qordisk.dat, and has the file renamed back.\n"
    "Run it in the game's directory, with COMSPEC naming qorcmd, installed beside\n"
    "it:\n"
    "  export COMSPEC=\"$(command -v qorcmd)\"\n"
    "  cd ~/games/qor && qorrun\n"
    "\n"
    "A DOS QORPLY is run in DOSBox when dosbox is on PATH.\n"
    "\n"
    "Any other command line is ignored. The exit status is 0 when QORPLY ran,\n"
    "whatever it returned, and 1 when it was not found or could not be started\n"
    "(a line on standard error says why).\n"
    "See qorrun(1) and qorcmd(1).\n";

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  int status;
  if (qor::AnswerHelpOrVersion(argc, argv, "qorrun", qor::kHelp, &status)) return status;
  qor::HoldSignals();
  qor::System = qor::PosixLauncherSystem();
  status = qor::CommandList();
  qor::EndByHeldSignal();
  return status;
}
