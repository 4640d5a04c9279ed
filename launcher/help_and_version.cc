// The help and version replies of the launcher's programs, written with write(2).
#include "launcher/help_and_version.h"

// Only C headers: the programs may be built against another C library (launcher/CMakeLists.txt).
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

bool WriteAll(const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t written = write(STDOUT_FILENO, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    length -= size_t(written);
  }
  return true;
}

}  // namespace

bool AnswerHelpOrVersion(int argc, char** argv, const char* program, const char* help,
                         int* status) {
  if (argc != 2) return false;
  const bool wants_help = strcmp(argv[1], "--help") == 0;
  if (!wants_help && strcmp(argv[1], "--version") != 0) return false;
  // A reader that went away (qorrun --help | head -1) gives EPIPE, not the end of the program.
  signal(SIGPIPE, SIG_IGN);
  bool written;
  if (wants_help) {
    written = WriteAll(help, strlen(help));
  } else {
    char line[128];
    int length = snprintf(line, sizeof line, "%s (qor) %s\n", program, QOR_VERSION);
    written = length > 0 && size_t(length) < sizeof line && WriteAll(line, size_t(length));
  }
  *status = written ? 0 : 1;
  return true;
}
