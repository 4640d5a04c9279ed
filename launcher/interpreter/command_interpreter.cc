// The interpreter's two commands. RENAME works as on DOS: the old name is found in the current
// directory without regard to letter case, and an existing file is never replaced. Messages go
// to standard output, each as one line ending in CR LF.
#include "launcher/interpreter/command_interpreter.h"

// Only C headers: the interpreter may be built against another C library than the one the C++
// headers were made for (see launcher/CMakeLists.txt).
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "launcher/launcher_system.h"
#include "launcher/name_match.h"

namespace qor {

namespace {

constexpr char kUsage[] = "Usage: qorcmd /C RENAME old new, or qorcmd /C program [arguments]";
constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;

// One message line: `text`, then " - " and `name` when there is one, and CR LF; whole, however
// long the name.
void Say(const char* text, const char* name = nullptr) {
  const char* with_name[] = {text, " - ", name, "\r\n"};
  const char* alone[] = {text, "\r\n"};
  if (name != nullptr) {
    System->WriteOutput(with_name, 4);
  } else {
    System->WriteOutput(alone, 2);
  }
}

bool IsPlainName(const char* name) {
  return *name != '\0' && strchr(name, '/') == nullptr;
}

bool EndsWithIgnoringCase(const char* text, const char* ending) {
  size_t text_length = strlen(text);
  size_t ending_length = strlen(ending);
  return text_length >= ending_length &&
         NamesEqualIgnoringCase(text + text_length - ending_length, ending);
}

// What one listing of the current directory tells a rename: the spelling on disk of the regular
// file named `old_name` ignoring case (the exact spelling first, else the smallest name), and
// whether anything other than that file is named `new_name` ignoring case.
struct RenameNames {
  bool found = false;
  char source[kNameCapacity];  // an entry of the directory: no full name's room needed
  bool taken = false;
};

// A directory that can be searched but not listed (mode 733): only the exact spellings can be
// looked at.
void FindExactRenameNames(const char* old_name, const char* new_name, RenameNames* names) {
  names->found = strlen(old_name) < sizeof names->source && System->IsRegularFile(old_name);
  if (!names->found) return;
  strcpy(names->source, old_name);
  names->taken = strcmp(new_name, old_name) != 0 && System->Exists(new_name);
}

// The current directory is listed once for both names. The new name is only known to be taken
// once the source is chosen, so the first existing entry of that name is kept, and whether there
// was a second (which cannot be the source as well).
void FindRenameNames(const char* old_name, const char* new_name, RenameNames* names) {
  int error = System->OpenDirectory(".");
  if (error == ENOENT || error == ENOTDIR) return;
  if (error != 0) {
    FindExactRenameNames(old_name, new_name, names);
    return;
  }
  char other[kNameCapacity];
  bool have_other = false, more_others = false;
  while (const char* entry = System->NextDirectoryEntry()) {
    if (strlen(entry) >= kNameCapacity) continue;
    if (NamesEqualIgnoringCase(entry, old_name) &&
        IsBetterMatch(entry, names->found ? names->source : nullptr, old_name) &&
        System->IsListedRegularFile(entry)) {
      strcpy(names->source, entry);
      names->found = true;
    }
    if (!more_others && NamesEqualIgnoringCase(entry, new_name) && System->Exists(entry)) {
      more_others = have_other;
      if (!have_other) strcpy(other, entry);
      have_other = true;
    }
  }
  System->CloseDirectory();
  names->taken = more_others || (have_other && names->found && strcmp(other, names->source) != 0);
}

bool CannotRefuse(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// A rename that fails with EEXIST instead of replacing `to`. 0, or the errno.
int RenameWithoutReplacing(const char* from, const char* to) {
  int error = System->RenameNoReplace(from, to);
  if (!CannotRefuse(error)) return error;
  // The file system cannot refuse a rename (NFS, say): a new link refuses an existing name just
  // as atomically, and the old name goes after it.
  error = System->Link(from, to);
  if (error == 0) {
    error = System->Unlink(from);
    if (error != 0) System->Unlink(to);  // never both names
    return error;
  }
  if (!CannotRefuse(error) && error != EPERM && error != EMLINK) return error;
  // No hard links either (FAT, say): look just before renaming, the best there is.
  if (System->Exists(to)) return EEXIST;
  return System->Rename(from, to);
}

int Rename(int count, char** names) {
  if (count != 2) {
    Say("Invalid number of parameters");
    return kStatusFailed;
  }
  const char* old_name = names[0];
  const char* new_name = names[1];
  if (!IsPlainName(old_name) || !IsPlainName(new_name)) {
    Say("Invalid file name");
    return kStatusFailed;
  }
  RenameNames looked;
  FindRenameNames(old_name, new_name, &looked);
  if (!looked.found) {
    Say("File not found", old_name);
    return kStatusFailed;
  }
  if (looked.taken) {
    Say("Duplicate file name", new_name);
    return kStatusFailed;
  }
  int error = RenameWithoutReplacing(looked.source, new_name);
  if (error == EEXIST) {
    Say("Duplicate file name", new_name);
    return kStatusFailed;
  }
  if (error != 0) {
    Say("Access denied", old_name);
    return kStatusFailed;
  }
  return 0;
}

// words[0] is the file; the process becomes it. Gives a status only when it cannot be run.
int RunFile(char** words) {
  if (EndsWithIgnoringCase(words[0], ".BAT")) {
    // The shell's own complaint about a file it cannot read would not be the interpreter's.
    char nothing[1];
    if (System->ReadStart(words[0], nothing, 0) < 0) {
      Say("Bad command or file name");
      return kStatusFailed;
    }
    // words[-2] and words[-1] held "qorcmd" and "/C". After "--" the shell takes the batch
    // file's name as a name even when it begins with "-" or "+".
    words[-2] = const_cast<char*>("/bin/sh");
    words[-1] = const_cast<char*>("--");
    if (System->Become("/bin/sh", words - 2) == 0) return 0;
  } else if (System->Become(words[0], words) == 0) {
    return 0;
  }
  Say("Bad command or file name");
  return kStatusFailed;
}

}  // namespace

int RunInterpreter(int argc, char** argv) {
  if (argc < 2 || !NamesEqualIgnoringCase(argv[1], "/C")) {
    Say(kUsage);
    return kStatusUsage;
  }
  if (argc == 2) return 0;  // nothing to carry out
  char* command = argv[2];
  if (NamesEqualIgnoringCase(command, "RENAME") || NamesEqualIgnoringCase(command, "REN")) {
    return Rename(argc - 3, argv + 3);
  }
  return RunFile(argv + 2);
}

}  // namespace qor
