// The launcher's programs on POSIX: environ, getcwd, opendir/readdir, stat, renameat2 and
// rename, posix_spawn and waitpid, execv, and write(2). No program is ever started through a
// shell.
#include "launcher/launcher_system_posix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The signals that a started program gets back with default handling, once IgnoreInterrupts
// has run: SIGINT and SIGQUIT, so that Ctrl-C and Ctrl-\ work in it as usual, and SIGPIPE.
sigset_t ChildDefaultSignals;
bool InterruptsIgnored = false;

struct PosixSystem final : LauncherSystem {
  DIR* listing = nullptr;  // the directory being listed, if any

  char* const* Environment() override {
    static char* const kEmpty[] = {nullptr};
    return environ != nullptr ? environ : kEmpty;
  }

  bool CurrentDirectory(char* buffer, size_t capacity) override {
    return getcwd(buffer, capacity) != nullptr;
  }

  int OpenDirectory(const char* path) override {
    listing = opendir(path);
    return listing != nullptr ? 0 : errno;
  }

  const char* NextDirectoryEntry() override {
    if (listing == nullptr) return nullptr;
    struct dirent* entry = readdir(listing);
    return entry != nullptr ? entry->d_name : nullptr;
  }

  void CloseDirectory() override {
    if (listing != nullptr) closedir(listing);
    listing = nullptr;
  }

  bool IsRegularFile(const char* path) override {
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
  }

  bool Exists(const char* path) override {
    struct stat status;
    return lstat(path, &status) == 0;
  }

  int RenameNoReplace(const char* from, const char* to) override {
#ifdef SYS_renameat2
    // Through syscall(2): not every C library has a renameat2 of its own.
    constexpr unsigned kNoReplace = 1;  // RENAME_NOREPLACE
    return syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, kNoReplace) == 0 ? 0 : errno;
#else
    return ENOSYS;
#endif
  }

  int Rename(const char* from, const char* to) override {
    return rename(from, to) == 0 ? 0 : errno;
  }

  void StartAndWait(const char* path, char* const* arguments) override {
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return;
    if (InterruptsIgnored) {
      posix_spawnattr_setsigdefault(&attributes, &ChildDefaultSignals);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    pid_t child;
    if (posix_spawn(&child, path, nullptr, &attributes, arguments, Environment()) == 0) {
      int status;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
    posix_spawnattr_destroy(&attributes);
  }

  int Become(const char* path, char* const* arguments) override {
    execv(path, arguments);
    return errno;
  }

  void WriteOutput(const char* bytes, size_t count) override {
    while (count > 0) {
      ssize_t written = write(STDOUT_FILENO, bytes, count);
      if (written < 0) {
        if (errno == EINTR) continue;
        return;
      }
      bytes += written;
      count -= size_t(written);
    }
  }
};

// A plain global, not a function-local static: no guard and no run-time set-up.
PosixSystem ThePosixSystem;

}  // namespace

void IgnoreInterrupts() {
  // SIGPIPE too: a reader of standard output that went away must not end the list before the
  // rename back; the message is then lost, as any failed write of it is.
  static const int kInterrupts[] = {SIGINT, SIGQUIT, SIGPIPE};
  sigemptyset(&ChildDefaultSignals);
  for (int signal_number : kInterrupts) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(signal_number, &ignore, nullptr);
    sigaddset(&ChildDefaultSignals, signal_number);
  }
  InterruptsIgnored = true;
}

LauncherSystem* PosixLauncherSystem() {
  return &ThePosixSystem;
}
