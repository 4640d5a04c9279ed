// Faults injected through strace: its command line in one place.
#include "tests/support/fault_injection.h"

#include <cstdlib>

bool ShellSucceeds(const std::string& command) {
  // system returns a wait status, which is 0 only when the shell ran and exited with 0.
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool StraceCanTrace() {
  return ShellSucceeds("strace -o /dev/null true");
}

void InjectUnderStrace(PtyOptions* options, const std::vector<std::string>& paths,
                       const std::string& injection, const std::vector<std::string>& command) {
  options->program = "/usr/bin/strace";
  options->arguments = {"-f", "-o", "/dev/null"};
  for (const std::string& path : paths) {
    options->arguments.push_back("-P");
    options->arguments.push_back(path);
  }
  options->arguments.push_back("-e");
  options->arguments.push_back("inject=" + injection);
  // The command goes last: strace takes the first word that is not an option as the program and
  // leaves the rest to it as arguments.
  options->arguments.insert(options->arguments.end(), command.begin(), command.end());
}
