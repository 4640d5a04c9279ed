// qorread's files and output on POSIX.
#include "reader/reader_system_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {

namespace {

// Reaches files and the standard streams through plain read and write calls, which may move fewer
// bytes than asked or be interrupted by a signal, so both directions loop. WriteAll drops what was
// taken and offers the rest again, until nothing is left or a write fails.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(size_t(written));
  }
  return true;
}

struct PosixSystem : ReaderSystem {
  int ReadFile(const std::string& path, size_t limit, std::string* bytes) override {
    // O_NOCTTY: a terminal named on the command line does not become ours. O_NONBLOCK: a FIFO
    // that nobody writes does not keep the open waiting; only a regular file is read anyway.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat status;
    int error = fstat(fd, &status) != 0    ? errno
                : S_ISDIR(status.st_mode)  ? EISDIR
                : !S_ISREG(status.st_mode) ? kNotRegularFile
                                           : 0;
    if (error != 0) {
      close(fd);
      return error;
    }
    bytes->clear();
    char buffer[8192];
    while (bytes->size() <= limit) {
      ssize_t count = read(fd, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) error = errno;
      if (count <= 0) break;
      bytes->append(buffer, size_t(count));
    }
    close(fd);
    return error;
  }

  bool WriteOutput(std::string_view bytes) override { return WriteAll(STDOUT_FILENO, bytes); }
  void WriteError(std::string_view bytes) override { WriteAll(STDERR_FILENO, bytes); }
};

}  // namespace

ReaderSystem& PosixReaderSystem() {
  signal(SIGPIPE, SIG_IGN);
  static PosixSystem system;
  return system;
}

}  // namespace qor
