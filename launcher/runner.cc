// The runner's operations and the command list, over LauncherSystem. Fixed buffers only: the
// launcher stays small while the programs it starts run.
#include "launcher/runner.h"

#include <errno.h>
#include <string.h>  // C headers only: the programs may be built against another C library

#include "launcher/dos_program.h"
#include "launcher/environment.h"
#include "launcher/launcher_system.h"

namespace qor {

namespace {

constexpr char kNotFoundMessage[] = "Bad command or file name\r\n";
constexpr int kCom = 0, kBatch = 2;  // indexes of the look-up's names

// The buffers live here rather than in the frames under a running program: every stack page
// touched on the way down stays resident while QORPLY runs, while here only the start of each is
// touched by the short contents in them, and one struct keeps those starts together. One search
// and one tail at a time; the search builds each name it tries after the directory, in the
// directory's own buffer.
struct Buffers {
  CommandTail tail;
  char search_path[kFullNameCapacity];
};
Buffers Shared;

// The shared tail, emptied.
CommandTail& EmptyTail() {
  Shared.tail.length = 0;
  Shared.tail.count = 0;
  return Shared.tail;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Adds a copy of the `length` bytes at `word` as one word.
bool AddTailCopy(CommandTail* tail, const char* word, size_t length) {
  if (tail->count == kMaxTailWords || tail->length + length + 1 > sizeof tail->text) return false;
  char* copy = tail->text + tail->length;
  memcpy(copy, word, length);
  copy[length] = '\0';
  tail->length += length + 1;
  tail->words[tail->count++] = copy;
  return true;
}

// The directory to search first: the current directory with "/" at its end, or "./" where the
// system cannot tell it or its full name leaves no room for `name` in a path.
void CurrentDirectory(char* directory, size_t capacity, const char* name) {
  if (System->CurrentDirectory(directory, capacity - 1)) {
    size_t length = strlen(directory);
    if (length == 0 || directory[length - 1] != '/') {
      directory[length++] = '/';
      directory[length] = '\0';
    }
    if (length + strlen(name) < capacity) return;
  }
  strcpy(directory, "./");
}

// One line on standard error: "qorrun: ", the parts, a line end.
void Complain(const char* first, const char* second = "", const char* third = "",
              const char* fourth = "", const char* fifth = "") {
  const char* parts[] = {"qorrun: ", first, second, third, fourth, fifth, "\n"};
  System->WriteError(parts, sizeof parts / sizeof parts[0]);
}

// Why the program file at `path` could not be started, from the errno of the attempt.
void ComplainCannotStart(const char* path, int error) {
  const char* cause;
  switch (error) {
    case EACCES:
      cause = "it lacks execute permission (chmod +x it)";
      break;
    case ENOEXEC:
      cause = "it is not a program of this system (an ELF binary, or a script with a #! line)";
      break;
    case ENOENT:
      cause = "it, or the interpreter that its #! line names, is missing";
      break;
    default:
      cause = strerror(error);
  }
  Complain(path, " cannot be started: ", cause);
}

// Runs the batch file through the interpreter, as "/C FILE ARGUMENTS".
bool RunBatchFile(const char* path, const char* argument_text) {
  const char* interpreter = Interpreter();
  if (interpreter == nullptr) {
    Complain(path, " is a batch file, and COMSPEC names no command interpreter to run it");
    return false;
  }
  CommandTail& tail = EmptyTail();
  // The found name is one word of its own, whatever blanks it holds.
  if (!AddTailWord(&tail, "/C") || !AddTailWord(&tail, path) ||
      !AddTailWords(&tail, argument_text)) {
    Complain(path, " cannot be started: its command line is too long");
    return false;
  }
  int error = LaunchProgram(interpreter, tail, HeldSignals::kPassedOn);
  if (error != 0) ComplainCannotStart(interpreter, error);
  return error == 0;
}

// Runs a DOS program in DOSBox. A frame of its own, so that the name of DOSBox takes no room on
// the stack under a program of this system while it runs.
[[gnu::noinline]] bool RunDosProgram(const char* path, bool in_current_directory,
                                     const char* argument_text) {
  char dosbox[kFullNameCapacity];
  if (!FindDosBox(dosbox, sizeof dosbox)) {
    Complain(path, " is a DOS program: install DOSBox (Debian package dosbox) to run it");
    return false;
  }
  int error = RunInDosBox(dosbox, path, in_current_directory, argument_text);
  if (error != 0) ComplainCannotStart(dosbox, error);
  return error == 0;
}

// Runs a .COM or .EXE file: a program of this system directly, a DOS program in DOSBox.
bool RunProgramFile(const char* path, bool is_com, bool in_current_directory,
                    const char* argument_text) {
  char start[kProgramStartLength];
  bool own;
  long length = System->ReadProgramStart(path, start, sizeof start, &own);
  if (own) {
    Complain(path, " is qorrun itself, not QORPLY");
    return false;
  }
  if (IsDosProgram(start, length, is_com)) {
    return RunDosProgram(path, in_current_directory, argument_text);
  }
  CommandTail& tail = EmptyTail();
  AddTailWords(&tail, argument_text);  // the list's own short text always fits
  int error = LaunchProgram(path, tail, HeldSignals::kPassedOn);
  if (error != 0) ComplainCannotStart(path, error);
  return error == 0;
}

}  // namespace

bool AddTailWord(CommandTail* tail, const char* word) {
  if (tail->count == kMaxTailWords) return false;
  tail->words[tail->count++] = word;
  return true;
}

bool AddTailWords(CommandTail* tail, const char* text) {
  while (true) {
    while (IsBlank(*text)) ++text;
    if (*text == '\0') return true;
    const char* start = text;
    while (*text != '\0' && !IsBlank(*text)) ++text;
    if (!AddTailCopy(tail, start, size_t(text - start))) return false;
  }
}

int LaunchProgram(const char* full_name, const CommandTail& tail, HeldSignals signals) {
  // posix_spawn takes char* const*; nothing writes through these.
  char* arguments[kMaxTailWords + 2];
  arguments[0] = const_cast<char*>(full_name);
  for (int i = 0; i < tail.count; ++i) arguments[i + 1] = const_cast<char*>(tail.words[i]);
  arguments[tail.count + 1] = nullptr;
  return System->StartAndWait(full_name, arguments, signals);
}

const char* Interpreter() {
  const char* interpreter = FindEnvValue("COMSPEC");
  if (interpreter == nullptr || System->IsOwnProgram(interpreter)) return nullptr;
  return interpreter;
}

void RunWithInterpreter(const CommandTail& tail) {
  const char* interpreter = Interpreter();
  if (interpreter != nullptr) LaunchProgram(interpreter, tail, HeldSignals::kKept);
}

bool RunProgram(const char* name, const char* argument_text) {
  static const char* const kExtensions[] = {".COM", ".EXE", ".BAT"};
  char names[kMaxLookupNames][kNameCapacity];
  Lookup lookup;
  for (const char* extension : kExtensions) {
    if (!JoinNames(names[lookup.count], sizeof names[0], name, extension)) return false;
    lookup.names[lookup.count] = names[lookup.count];
    lookup.count++;
  }

  // One pass: the current directory, then each PATH directory, each listed once.
  char* directory = Shared.search_path;
  char* found = Shared.search_path;
  CurrentDirectory(directory, sizeof Shared.search_path, names[0]);
  int which = FindIgnoringCase(directory, lookup, found, sizeof Shared.search_path);
  bool in_current_directory = which >= 0;
  PathCursor path = StartPath();
  while (which < 0 && GetPathEntry(&path, directory, sizeof Shared.search_path)) {
    which = FindIgnoringCase(directory, lookup, found, sizeof Shared.search_path);
  }

  if (which < 0) {
    PrintText(kNotFoundMessage);
    Complain(
        name, " not found: no ", names[0], ", .EXE or .BAT in the current directory or on PATH",
        Interpreter() == nullptr ? " (and COMSPEC names no interpreter to rename qorply.dat)" : "");
    return false;
  }
  if (which == kBatch) return RunBatchFile(found, argument_text);
  return RunProgramFile(found, which == kCom, in_current_directory, argument_text);
}

void PrintText(const char* text) {
  System->WriteOutput(&text, 1);
}

int CommandList() {
  CommandTail& rename = EmptyTail();
  AddTailWords(&rename, "/C RENAME qorply.dat qorply.exe");
  RunWithInterpreter(rename);

  bool ran = RunProgram("QORPLY", " qordisk.dat");

  // RunProgram used the shared tail meanwhile: it is filled again.
  AddTailWords(&EmptyTail(), "/C RENAME qorply.exe qorply.dat");
  RunWithInterpreter(Shared.tail);
  return ran ? 0 : 1;
}

}  // namespace qor
