// The runner's operations and the command list, over LauncherSystem. Fixed buffers only: the
// launcher stays small while the programs it starts run.
#include "launcher/runner.h"

#include <string.h>

#include "launcher/file_lookup.h"
#include "launcher/launcher_system.h"

namespace {

constexpr char kNotFoundMessage[] = "Bad command or file name\r\n";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool AddTailBytes(CommandTail* tail, const char* word, size_t length) {
  if (tail->count == kMaxTailWords || tail->length + length + 1 > sizeof tail->text) return false;
  memcpy(tail->text + tail->length, word, length);
  tail->length += length;
  tail->text[tail->length++] = '\0';
  tail->count++;
  return true;
}

// The current directory with "/" at its end; false when the system cannot tell it.
bool CurrentDirectoryWithSlash(char* directory, size_t capacity) {
  if (!System->CurrentDirectory(directory, capacity - 1)) return false;
  size_t length = strlen(directory);
  if (length == 0 || directory[length - 1] != '/') {
    directory[length] = '/';
    directory[length + 1] = '\0';
  }
  return true;
}

}  // namespace

bool AddTailWord(CommandTail* tail, const char* word) {
  return AddTailBytes(tail, word, strlen(word));
}

bool AddTailWords(CommandTail* tail, const char* text) {
  while (true) {
    while (IsBlank(*text)) ++text;
    if (*text == '\0') return true;
    const char* start = text;
    while (*text != '\0' && !IsBlank(*text)) ++text;
    if (!AddTailBytes(tail, start, size_t(text - start))) return false;
  }
}

const char* FindEnvValue(const char* name) {
  size_t name_length = strlen(name);
  for (char* const* string = System->Environment(); *string != nullptr; ++string) {
    // The whole name and its "=": COMSPECX or PATHEXT must not stand for COMSPEC or PATH.
    if (strncmp(*string, name, name_length) != 0 || (*string)[name_length] != '=') continue;
    const char* value = *string + name_length + 1;
    if (*value == '\0') return nullptr;
    while (*value >= 1 && *value <= 31) ++value;
    return value;
  }
  return nullptr;
}

bool GetPathEntry(int k, char* entry, size_t capacity) {
  const char* path = FindEnvValue("PATH");
  if (path == nullptr) return false;
  int index = 0;
  while (*path != '\0') {
    const char* start = path;
    while (*path != '\0' && *path != ':') ++path;
    size_t length = size_t(path - start);
    if (*path == ':') ++path;
    // An empty entry would mean the current directory, which is searched first anyway.
    if (length == 0 || length + 2 > capacity) continue;
    if (++index < k) continue;
    memcpy(entry, start, length);
    if (entry[length - 1] != '/') entry[length++] = '/';
    entry[length] = '\0';
    return true;
  }
  return false;
}

void LaunchProgram(const char* full_name, const CommandTail& tail) {
  // posix_spawn takes char* const*; nothing writes through these.
  char* arguments[kMaxTailWords + 2];
  arguments[0] = const_cast<char*>(full_name);
  char* word = const_cast<char*>(tail.text);
  for (int i = 0; i < tail.count; ++i) {
    arguments[i + 1] = word;
    word += strlen(word) + 1;
  }
  arguments[tail.count + 1] = nullptr;
  System->StartAndWait(full_name, arguments);
}

void RunWithInterpreter(const CommandTail& tail) {
  const char* interpreter = FindEnvValue("COMSPEC");
  if (interpreter == nullptr) return;
  LaunchProgram(interpreter, tail);
}

namespace {

// Runs name.COM, name.EXE or name.BAT from the directory (ending in "/"), the first that exists;
// false when none does.
bool RunFromDirectory(const char* directory, const char* name, const char* argument_text) {
  static const char* const kExtensions[] = {".COM", ".EXE", ".BAT"};
  char names[kMaxLookupNames][kNameCapacity];
  Lookup lookup;
  for (const char* extension : kExtensions) {
    if (!JoinNames(names[lookup.count], sizeof names[0], name, extension)) return false;
    lookup.names[lookup.count] = names[lookup.count];
    lookup.count++;
  }
  char found[kFullNameCapacity];
  int which = FindIgnoringCase(directory, lookup, found, sizeof found);
  if (which < 0) return false;
  CommandTail tail;
  if (which == 2) {
    // The found name is one word of its own, whatever blanks it holds.
    if (AddTailWord(&tail, "/C") && AddTailWord(&tail, found) &&
        AddTailWords(&tail, argument_text)) {
      RunWithInterpreter(tail);
    }
  } else if (AddTailWords(&tail, argument_text)) {
    LaunchProgram(found, tail);
  }
  return true;
}

}  // namespace

void RunProgram(const char* name, const char* argument_text) {
  char directory[kFullNameCapacity];
  bool have_directory = CurrentDirectoryWithSlash(directory, sizeof directory);
  for (int k = 1;; ++k) {
    if (have_directory && RunFromDirectory(directory, name, argument_text)) return;
    if (!GetPathEntry(k, directory, sizeof directory)) break;
    have_directory = true;
  }
  PrintText(kNotFoundMessage);
}

void PrintText(const char* text) {
  System->WriteOutput(text, strlen(text));
}

int CommandList() {
  CommandTail rename;
  AddTailWords(&rename, "/C RENAME qorply.dat qorply.exe");
  RunWithInterpreter(rename);

  RunProgram("QORPLY", " qordisk.dat");

  CommandTail rename_back;
  AddTailWords(&rename_back, "/C RENAME qorply.exe qorply.dat");
  RunWithInterpreter(rename_back);
  return 0;
}
