// The launcher's programs on POSIX: environ, getcwd, opendir/readdir, stat, open and
// read, renameat2, link, unlink and rename, posix_spawn and waitpid, execv, and writev.
// No program is ever started through a shell.
#include "launcher/launcher_system_posix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qor {

namespace {

int OpenFile(const char* path, int flags) {
  return open(path, flags | O_CLOEXEC);
}

// One listing at a time, as the seam allows, and the type of the entry given last as the
// listing told it.
#ifndef DT_UNKNOWN  // a listing that tells no types: every entry is looked at
constexpr unsigned char DT_UNKNOWN = 0, DT_REG = 8, DT_LNK = 10;
#endif
DIR* TheListing = nullptr;
unsigned char LastType = DT_UNKNOWN;

int OpenListing(const char* path) {
  TheListing = opendir(path);
  return TheListing == nullptr ? errno : 0;
}

// The name of the next entry, or nullptr at the end (or on an error, which ends the listing).
const char* NextListed() {
  if (TheListing == nullptr) return nullptr;
  struct dirent* entry = readdir(TheListing);
  if (entry == nullptr) return nullptr;
#ifdef _DIRENT_HAVE_D_TYPE
  LastType = entry->d_type;
#endif
  return entry->d_name;
}

void CloseListing() {
  if (TheListing != nullptr) closedir(TheListing);
  TheListing = nullptr;
  LastType = DT_UNKNOWN;
}

// Set by HoldSignals. The signals that a started program gets back with default handling (those
// of SIGINT, SIGQUIT and SIGPIPE that the launcher was started with ignored), and the signal mask
// it starts with: the launcher's own at start.
sigset_t ChildDefaultSignals;
sigset_t ChildMask;
bool SignalsHeld = false;

constexpr int kHeldSignals[] = {SIGHUP, SIGTERM};
// What a wait that passes the held signals on waits for: those of them that the launcher acts
// on (not ignored at its start), and SIGCHLD, the end of the program.
sigset_t PassedOnSignals;
// A held signal that such a wait took (and passed on); 0 while none came. It ends the launcher
// after its list (EndByHeldSignal), as one still pending does.
int TakenSignal = 0;

// Waits for the started program to end, whatever signal comes meanwhile.
void AwaitEnd(pid_t child) {
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// Waits for the started program to end; a SIGHUP or SIGTERM that comes meanwhile (or came before
// it started, and is pending) is sent on to it. Every signal stays blocked: the wait takes them
// one at a time with sigwait.
void WaitPassingSignalsOn(pid_t child) {
  while (true) {
    int status;
    pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) return;
    // A SIGCHLD that ends the wait after the look above stays pending until it is taken here.
    int signal_number = 0;
    if (sigwait(&PassedOnSignals, &signal_number) != 0) break;
    if (signal_number != SIGCHLD) {
      TakenSignal = signal_number;
      kill(child, signal_number);
    }
  }
  AwaitEnd(child);
}

// Writes the parts with writev, going on after a partial write.
void WriteParts(int fd, const char* const* parts, int count) {
  constexpr int kMaxParts = 8;
  struct iovec pieces[kMaxParts];
  int used = 0;
  for (int i = 0; i < count && used < kMaxParts; ++i) {
    size_t length = 0;
    while (parts[i][length] != '\0') ++length;
    if (length == 0) continue;
    pieces[used].iov_base = const_cast<char*>(parts[i]);
    pieces[used].iov_len = length;
    ++used;
  }
  struct iovec* next = pieces;
  while (used > 0) {
    ssize_t written = writev(fd, next, used);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    while (used > 0 && size_t(written) >= next->iov_len) {
      written -= ssize_t(next->iov_len);
      ++next;
      --used;
    }
    if (used > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + written;
      next->iov_len -= size_t(written);
    }
  }
}

struct PosixSystem final : LauncherSystem {
  char* const* Environment() override {
    static char* const kEmpty[] = {nullptr};
    return environ != nullptr ? environ : kEmpty;
  }

  bool CurrentDirectory(char* buffer, size_t capacity) override {
    return getcwd(buffer, capacity) != nullptr;
  }

  int OpenDirectory(const char* path) override { return OpenListing(path); }

  const char* NextDirectoryEntry() override { return NextListed(); }

  void CloseDirectory() override { CloseListing(); }

  bool IsRegularFile(const char* path) override {
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
  }

  bool IsListedRegularFile(const char* path) override {
    switch (LastType) {
      case DT_REG:
        return true;
      case DT_LNK:      // followed
      case DT_UNKNOWN:  // not every file system tells
        return IsRegularFile(path);
      default:
        return false;
    }
  }

  bool IsExecutableFile(const char* path) override {
    return IsRegularFile(path) && access(path, X_OK) == 0;
  }

  bool Exists(const char* path) override {
    struct stat status;
    return lstat(path, &status) == 0;
  }

  bool IsOwnProgram(const char* path) override {
    struct stat other;
    return stat(path, &other) == 0 && IsOwnFile(other);
  }

  long ReadStart(const char* path, char* buffer, size_t capacity) override {
    return ReadFileStart(path, buffer, capacity, nullptr);
  }

  long ReadProgramStart(const char* path, char* buffer, size_t capacity, bool* own) override {
    return ReadFileStart(path, buffer, capacity, own);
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

  int Link(const char* from, const char* to) override {
    return link(from, to) == 0 ? 0 : errno;
  }

  int Unlink(const char* path) override {
    return unlink(path) == 0 ? 0 : errno;
  }

  int Rename(const char* from, const char* to) override {
    return rename(from, to) == 0 ? 0 : errno;
  }

  int StartAndWait(const char* path, char* const* arguments, HeldSignals signals) override {
    posix_spawnattr_t attributes;
    int error = posix_spawnattr_init(&attributes);
    if (error != 0) return error;
    if (SignalsHeld) {
      posix_spawnattr_setsigdefault(&attributes, &ChildDefaultSignals);
      posix_spawnattr_setsigmask(&attributes, &ChildMask);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    pid_t child;
    error = posix_spawn(&child, path, nullptr, &attributes, arguments, Environment());
    if (error == 0 && SignalsHeld && signals == HeldSignals::kPassedOn) {
      WaitPassingSignalsOn(child);
    } else if (error == 0) {
      // SIGHUP and SIGTERM stay held back meanwhile: the wait is not cut short.
      AwaitEnd(child);
    }
    posix_spawnattr_destroy(&attributes);
    return error;
  }

  int Become(const char* path, char* const* arguments) override {
    execv(path, arguments);
    return errno;
  }

  void WriteOutput(const char* const* parts, int count) override {
    WriteParts(STDOUT_FILENO, parts, count);
  }

  void WriteError(const char* const* parts, int count) override {
    WriteParts(STDERR_FILENO, parts, count);
  }

 private:
  // Whether the file is the running program's own (the same device and inode). That file does
  // not change: it is looked up once for the run.
  bool IsOwnFile(const struct stat& file) {
    if (!own_looked_up) {
      struct stat own;
      own_known = stat("/proc/self/exe", &own) == 0;
      if (own_known) {
        own_device = own.st_dev;
        own_inode = own.st_ino;
      }
      own_looked_up = true;
    }
    return own_known && file.st_dev == own_device && file.st_ino == own_inode;
  }

  // ReadStart, and where `own` is given, first whether the file is the running program's own
  // (then nothing is read), told by the same open file.
  long ReadFileStart(const char* path, char* buffer, size_t capacity, bool* own) {
    bool is_own = false;
    // O_NONBLOCK: a FIFO of the name must not stop the launcher; it is refused below anyway.
    int fd = OpenFile(path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    long length = -1;
    struct stat status;
    if (fd < 0) {
      // A program that may be run but not read is still told by its name.
      is_own = own != nullptr && IsOwnProgram(path);
    } else if (fstat(fd, &status) == 0) {
      is_own = own != nullptr && IsOwnFile(status);
      if (!is_own && S_ISREG(status.st_mode)) {
        do {
          length = capacity > 0 ? long(read(fd, buffer, capacity)) : 0;
        } while (length < 0 && errno == EINTR);
      }
    }
    if (fd >= 0) close(fd);
    if (own != nullptr) *own = is_own;
    return length;
  }

  bool own_looked_up = false;
  bool own_known = false;  // whether /proc/self/exe told it
  dev_t own_device = 0;
  ino_t own_inode = 0;
};

// A plain global, not a function-local static: no guard and no run-time set-up.
PosixSystem ThePosixSystem;

}  // namespace

void HoldSignals() {
  // SIGINT, SIGQUIT and SIGPIPE are blocked for the whole run, not ignored: the launcher never
  // acts on them either way, and a started program then needs its handling reset only for those
  // that the launcher was itself started with ignored, where an ignored one would take a system
  // call in every start to reset.
  static const int kNeverActedOn[] = {SIGINT, SIGQUIT, SIGPIPE};
  sigemptyset(&ChildDefaultSignals);
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number : kNeverActedOn) {
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      sigaddset(&ChildDefaultSignals, signal_number);
    }
    sigaddset(&held, signal_number);
  }
  sigemptyset(&PassedOnSignals);
  sigaddset(&PassedOnSignals, SIGCHLD);
  for (int signal_number : kHeldSignals) {
    sigaddset(&held, signal_number);
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
      sigaddset(&PassedOnSignals, signal_number);
    }
  }
  // The end of a started program is waited for as a signal too. Where the launcher was started
  // with SIGCHLD ignored, the system would send none (and reap the programs itself): it gets its
  // default handling back, which started programs then inherit.
  sigaddset(&held, SIGCHLD);
  signal(SIGCHLD, SIG_DFL);
  sigprocmask(SIG_BLOCK, &held, &ChildMask);
  SignalsHeld = true;
}

void EndByHeldSignal() {
  if (!SignalsHeld) return;
  // One that a wait took is pending again, and ends the process as one held all along does.
  if (TakenSignal != 0) raise(TakenSignal);
  sigset_t pending;
  if (sigpending(&pending) != 0) return;
  for (int signal_number : kHeldSignals) {
    if (sigismember(&pending, signal_number) != 1) continue;
    // A blocked signal is kept pending even where it is ignored (nohup): the launcher then goes
    // on as it was started to. Otherwise the handling is the default, which ends the process.
    if (sigismember(&PassedOnSignals, signal_number) != 1) continue;
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  }
}

LauncherSystem* PosixLauncherSystem() {
  return &ThePosixSystem;
}

}  // namespace qor
