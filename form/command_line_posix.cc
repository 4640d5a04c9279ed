// The reply to qorapp's command line, written with write(2) to standard output or error, and the
// files it names that are read before the run: the directory and the drop file.
#include "form/command_line_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace qor {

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

namespace {

// A drop file is a few hundred bytes; anything much longer is not one.
constexpr size_t kMaxDropFileSize = 64 * 1024;

bool DropFileFault(const std::string& path, const std::string& problem) {
  SendReply({2, 2, "qorapp: --dropfile " + path + ": " + problem + "\n"});
  return false;
}

}  // namespace

bool LoadDropFile(DoorOptions* options, DropFile* file) {
  const std::string& path = options->drop_file;
  if (path.empty()) return true;
  // Non-blocking, so that a FIFO of the name never holds the door up.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return DropFileFault(path, std::strerror(errno));
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return DropFileFault(path, "not a regular file");
  }
  std::string text;
  char chunk[4096];
  int error = 0;
  while (text.size() <= kMaxDropFileSize) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    text.append(chunk, size_t(got));
  }
  close(fd);
  if (error != 0) return DropFileFault(path, std::strerror(error));
  if (text.size() > kMaxDropFileSize) return DropFileFault(path, "too long for a drop file");
  const DropFileReading reading = ParseDropFile(path, text);
  if (!reading.good) {
    SendReply({2, 2, DropFileErrorLine(path, reading)});
    return false;
  }
  ApplyDropFile(reading.file, options);
  *file = reading.file;
  return true;
}

}  // namespace qor
