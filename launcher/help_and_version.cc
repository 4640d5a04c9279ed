// The help and version replies of the launcher's programs, written with write(2).
#include "launcher/help_and_version.h"

// Only C headers: the programs may be built against another C library (launcher/CMakeLists.txt).
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

namespace qor {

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
    // Joined by hand, not by snprintf: the formatter would be most of the programs' code.
    char line[128];
    size_t length = 0;
    written = true;
    const char* const parts[] = {program, " (qor) ", QOR_VERSION, "\n"};
    for (const char* part : parts) {
      size_t part_length = strlen(part);
      written = written && length + part_length < sizeof line;
      if (!written) break;
      memcpy(line + length, part, part_length);
      length += part_length;
    }
    written = written && WriteAll(line, length);
  }
  *status = written ? 0 : 1;
  return true;
}

}  // namespace qor
