// The one seam between the launcher's two programs (qorrun and its interpreter qorcmd) and the
// operating system: the environment, the current directory, files and directory listings,
// renaming, starting a program (or becoming it), and the two output streams.
// launcher/launcher_system_posix.cc is the real thing; tests put a fake in its place.
#pragma once

#include <stddef.h>

namespace qor {

// What a started program gets of the SIGHUP or SIGTERM that the launcher holds back.
enum class HeldSignals {
  kKept,      // nothing: the launcher keeps it until its list is done
  kPassedOn,  // the signal, sent on to the program as it comes (or at once, if it came before)
};

struct LauncherSystem {
  // The environment strings NAME=value in order, ended by a null pointer. Every started program
  // receives this same environment.
  virtual char* const* Environment() = 0;

  // The current directory as an absolute path; false when it cannot be had (removed, too long).
  virtual bool CurrentDirectory(char* buffer, size_t capacity) = 0;

  // One listing at a time: OpenDirectory, then NextDirectoryEntry until it gives nullptr, then
  // CloseDirectory. OpenDirectory gives 0, or the errno of a directory that cannot be listed
  // (then nothing is open).
  virtual int OpenDirectory(const char* path) = 0;
  virtual const char* NextDirectoryEntry() = 0;
  virtual void CloseDirectory() = 0;

  // Whether the path names a regular file, after following symbolic links.
  virtual bool IsRegularFile(const char* path) = 0;
  // IsRegularFile of the entry that NextDirectoryEntry gave last, at `path`: where the listing
  // tells the entry's type, the file need not be looked at.
  virtual bool IsListedRegularFile(const char* path);
  // Whether the path names a regular file that this process may execute.
  virtual bool IsExecutableFile(const char* path) = 0;
  // Whether the path names anything at all, a dangling symbolic link included.
  virtual bool Exists(const char* path) = 0;
  // Whether the path names the running program's own file (the same device and inode).
  virtual bool IsOwnProgram(const char* path) = 0;
  // Reads up to `capacity` bytes from the start of the regular file at `path`: the number read,
  // or -1 when it is no regular file or cannot be read.
  virtual long ReadStart(const char* path, char* buffer, size_t capacity) = 0;
  // IsOwnProgram and then ReadStart of a program file, in one look at the file where the system
  // can: *own tells whether it is the running program's own file, and then nothing is read (-1).
  virtual long ReadProgramStart(const char* path, char* buffer, size_t capacity, bool* own);

  // The renames of qorcmd; each gives 0 or the errno. RenameNoReplace refuses an existing `to`
  // with EEXIST, and gives EINVAL, ENOSYS or EOPNOTSUPP where the file system cannot refuse;
  // Link refuses an existing `to` with EEXIST, always.
  virtual int RenameNoReplace(const char* from, const char* to) = 0;
  virtual int Link(const char* from, const char* to) = 0;
  virtual int Unlink(const char* path) = 0;
  virtual int Rename(const char* from, const char* to) = 0;

  // Starts the program file at `path` with `arguments` (argument 0 first, ended by a null
  // pointer) and waits until it has ended: 0 once it ran, whatever it returned, or the errno of
  // a program that cannot be started (then nothing is). A SIGHUP or SIGTERM that the launcher
  // holds back (see HoldSignals) is passed on to the program while it runs where `signals` says
  // so: QORPLY gets it, the interpreter's renames never do, so that the file is renamed back.
  virtual int StartAndWait(const char* path, char* const* arguments, HeldSignals signals) = 0;
  // Makes this process the program at `path`, with `arguments`. Returns only when that cannot be
  // done, with the errno (a fake gives 0 for a program that ran).
  virtual int Become(const char* path, char* const* arguments) = 0;

  // Hands the zero-ended parts, one after another, to standard output or standard error as one
  // message (one write where the system takes it whole).
  virtual void WriteOutput(const char* const* parts, int count) = 0;
  virtual void WriteError(const char* const* parts, int count) = 0;

 protected:
  // Never deleted through this interface: no virtual destructor, so that the programs need
  // nothing of the C++ runtime (see launcher/CMakeLists.txt).
  ~LauncherSystem() = default;
};

// The system the program runs on, set once by main (or by a test).
extern LauncherSystem* System;

}  // namespace qor
