// Telling a DOS program by its first bytes, finding DOSBox, and the DOS commands that run the
// program in it.
#include "launcher/dos_program.h"

#include <errno.h>
#include <string.h>  // C headers only: the programs may be built against another C library

#include "launcher/environment.h"
#include "launcher/file_lookup.h"
#include "launcher/launcher_system.h"

namespace qor {

bool IsDosProgram(const char* start, long length, bool is_com) {
  if (length < 0) return false;
  if (length >= 2 && start[0] == 'M' && start[1] == 'Z') return true;
  if (!is_com) return false;
  bool elf = length >= 4 && memcmp(start,
                                   "\x7f"
                                   "ELF",
                                   4) == 0;
  bool script = length >= 2 && start[0] == '#' && start[1] == '!';
  return !elf && !script;
}

bool FindDosBox(char* found, size_t capacity) {
  char directory[kFullNameCapacity];
  PathCursor path = StartPath();
  while (GetPathEntry(&path, directory, sizeof directory)) {
    if (JoinNames(found, capacity, directory, "dosbox") && System->IsExecutableFile(found)) {
      return true;
    }
  }
  return false;
}

int RunInDosBox(const char* dosbox, const char* path, bool in_current_directory,
                const char* argument_text) {
  const char* slash = strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  // DOSBox takes its -c commands as typed at its prompt: a directory is quoted, and a quote
  // cannot be part of it.
  char directory[kFullNameCapacity];
  size_t directory_length = slash != nullptr ? size_t(slash - path) + 1 : 0;
  if (directory_length >= sizeof directory) return ENAMETOOLONG;
  memcpy(directory, path, directory_length);
  directory[directory_length] = '\0';
  if (!in_current_directory && strchr(directory, '"') != nullptr) return EINVAL;

  char mount_d[kFullNameCapacity + 16];
  char command[kNameCapacity + 64];
  if (!JoinNames(mount_d, sizeof mount_d, "mount d \"", directory, "\"") ||
      !JoinNames(command, sizeof command, in_current_directory ? "" : "D:\\", name,
                 argument_text)) {
    return ENAMETOOLONG;
  }
  char* arguments[12];
  int count = 0;
  // posix_spawn takes char* const*; nothing writes through these.
  auto add = [&](const char* word) { arguments[count++] = const_cast<char*>(word); };
  add(dosbox);
  add("-c");
  add("mount c .");
  if (!in_current_directory) {
    add("-c");
    add(mount_d);
  }
  const char* lines[] = {"c:", command, "exit"};
  for (const char* line : lines) {
    add("-c");
    add(line);
  }
  arguments[count] = nullptr;
  return System->StartAndWait(dosbox, arguments, HeldSignals::kPassedOn);
}

}  // namespace qor
