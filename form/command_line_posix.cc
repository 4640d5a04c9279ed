// The reply to qorapp's command line, written with write(2) to standard output or error.
#include "form/command_line_posix.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

int SendReply(const CommandLineReply& reply) {
  // A reader that went away (qorapp --help | head -1) gives EPIPE, not the end of the program.
  signal(SIGPIPE, SIG_IGN);
  const char* bytes = reply.text.data();
  size_t left = reply.text.size();
  while (left > 0) {
    const ssize_t written = write(reply.stream, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return reply.status != 0 ? reply.status : 1;
    bytes += written;
    left -= size_t(written);
  }
  return reply.status;
}

bool EnterDirectory(const std::string& directory) {
  if (directory.empty() || chdir(directory.c_str()) == 0) return true;
  const std::string line = "qorapp: --dir " + directory + ": " + std::strerror(errno) + "\n";
  SendReply({2, 2, line});
  return false;
}
