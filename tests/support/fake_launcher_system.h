// A fake system for running the launcher and its interpreter in-process: an environment, a
// current directory and a file tree in memory, and a record of every program started, every
// rename and everything printed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "launcher/launcher_system.h"

namespace qor {

struct FakeLauncherSystem : LauncherSystem {
  enum class Kind { kRegular, kDirectory, kOther };  // kOther: a device, a socket, a FIFO

  std::vector<std::string> environment;  // NAME=value strings, in order
  std::string current_directory = "/w";
  bool current_directory_fails = false;
  std::map<std::string, Kind> files;  // by full path; a directory's path has no "/" at its end

  // When set, a program started at this path with "/C RENAME a b" renames a to b in the current
  // directory (exact names), as the real interpreter would.
  std::string interpreter_path;

  // The first bytes of regular files, by full path; a file without an entry is an ELF binary.
  std::map<std::string, std::string> contents;
  std::set<std::string> unreadable;         // regular files that cannot be read
  std::set<std::string> not_executable;     // regular files without execute permission
  std::set<std::string> unlistable;         // directories that can be searched, not listed
  std::string own_program;                  // the running program's own file
  std::map<std::string, int> start_errors;  // what StartAndWait gives for a path (else 0)

  // What RenameNoReplace gives where the file system cannot refuse a rename (0: it can), and
  // what Link gives where it has no hard links (0: it has).
  int rename_noreplace_error = 0;
  int link_error = 0;
  // A file that appears, made by someone else, just before the first change to the tree (a
  // rename or a link) takes effect: after every look, before the change.
  std::string appears_before_change;
  // What Become gives: 0 stands for a program that ran; an errno for one that cannot be run.
  int become_error = 0;

  std::vector<std::vector<std::string>> started;  // the argument vector of each program started
  std::vector<HeldSignals> started_signals;       // and what each was to get of held signals
  std::vector<std::string> became;                // the argument vector of a Become
  std::vector<std::string> listed;                // each directory listed, in order
  int environment_reads = 0;                      // calls of Environment()
  std::string output;                             // everything written to standard output
  std::string errors;                             // everything written to standard error

  // Adds a regular file; a path ending in "/" adds a directory, one starting with "?" a device.
  void Add(const std::string& path);

  char* const* Environment() override;
  bool CurrentDirectory(char* buffer, size_t capacity) override;
  int OpenDirectory(const char* path) override;
  const char* NextDirectoryEntry() override;
  void CloseDirectory() override;
  bool IsRegularFile(const char* path) override;
  bool IsExecutableFile(const char* path) override;
  bool Exists(const char* path) override;
  bool IsOwnProgram(const char* path) override;
  long ReadStart(const char* path, char* buffer, size_t capacity) override;
  int RenameNoReplace(const char* from, const char* to) override;
  int Link(const char* from, const char* to) override;
  int Unlink(const char* path) override;
  int Rename(const char* from, const char* to) override;
  int StartAndWait(const char* path, char* const* arguments, HeldSignals signals) override;
  int Become(const char* path, char* const* arguments) override;
  void WriteOutput(const char* const* parts, int count) override;
  void WriteError(const char* const* parts, int count) override;

  // A path of the fake's tree: relative ones are taken from the current directory.
  std::string Absolute(const std::string& path) const;

 private:
  std::vector<char*> environment_pointers_;
  std::vector<std::string> listing_;
  size_t next_entry_ = 0;
  bool listing_open_ = false;

  // Makes appears_before_change appear, once.
  void SomeoneElseChanges();
};

}  // namespace qor
