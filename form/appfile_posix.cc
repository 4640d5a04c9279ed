// The application file's creation on POSIX: O_NOFOLLOW and O_NONBLOCK opens, the checks of what
// stands under the name, the lock, then the truncation.
#include "form/appfile_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qor {

namespace {

// The application file is opened only as a regular file of the user's own: anything else of its
// name (a FIFO, a device, a socket, another user's file, a hard link, a read-only file) is left
// as it was and refused as access denied. The descriptor, or -errno.
int OpenExistingAppFile(const char* name) {
  struct stat status;
  if (lstat(name, &status) != 0) return -errno;
  // A symbolic link is left to the open, which refuses it (O_NOFOLLOW) as a path not found.
  if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) return -EACCES;
  // O_NONBLOCK: should the name become a FIFO meanwhile, the open must not wait for a reader.
  int fd = open(name, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENXIO || errno == ENODEV ? -EACCES : -errno;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid() ||
      status.st_nlink != 1 || (status.st_mode & S_IWUSR) == 0) {
    close(fd);
    return -EACCES;
  }
  return fd;
}

}  // namespace

int CreateAppFileOnDisk(const std::string& name, bool always_new) {
  int fd = -ENOENT;
  // A file that goes away between the two opens is looked for again, a few times at most.
  for (int attempt = 0; attempt < 3 && fd == -ENOENT; ++attempt) {
    // O_NOFOLLOW: a symbolic link of the file's name must not carry the application (and its
    // password) to a file outside the current directory; it fails as a path not found (3).
    fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) fd = errno == EEXIST && !always_new ? OpenExistingAppFile(name.c_str()) : -errno;
  }
  if (fd < 0) return fd;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno == EWOULDBLOCK ? EACCES : errno;
    close(fd);
    return -error;
  }
  // An older file of the name keeps no wider mode.
  if (ftruncate(fd, 0) != 0 || fchmod(fd, 0600) != 0) {
    int error = errno;
    close(fd);
    return -error;
  }
  return fd;
}

}  // namespace qor
