// The launcher's runner: environment lookup, the program search, starting programs directly or
// through the command interpreter, and the fixed list of commands the launcher carries out.
#pragma once

#include <stddef.h>

#include "launcher/file_lookup.h"

// A command tail: the words a started program receives after its own name. A file name is
// always one word, blanks and all; only argument texts are split at blanks.
inline constexpr int kMaxTailWords = 32;
inline constexpr size_t kTailCapacity = kFullNameCapacity + 256;
struct CommandTail {
  char text[kTailCapacity];  // the words one after another, each ended by a zero byte
  size_t length = 0;         // bytes of text in use
  int count = 0;             // number of words
};

// Adds one word, unchanged; false (and the tail as it was) when it does not fit.
bool AddTailWord(CommandTail* tail, const char* word);
// Adds the words of a text split at blanks and tabs; false when they do not all fit.
bool AddTailWords(CommandTail* tail, const char* text);

// The value of the environment variable whose name is exactly `name` (the string starts with
// the name and "="), with characters 1 to 31 at its start skipped; nullptr when the variable is
// missing or its value is empty. Only the first string of that name is looked at.
const char* FindEnvValue(const char* name);

// The k-th directory of PATH, counted from 1, with "/" at its end. Entries are separated by ":";
// empty entries (and any too long to be a path) are skipped. False when there is no k-th entry.
bool GetPathEntry(int k, char* entry, size_t capacity);

// Starts the program file `full_name` with the tail's words as its arguments and waits for it.
void LaunchProgram(const char* full_name, const CommandTail& tail);

// Starts the command interpreter named by COMSPEC with the tail and waits for it. Without a
// COMSPEC nothing is started and nothing is printed.
void RunWithInterpreter(const CommandTail& tail);

// Searches for the program `name` in the current directory and then in each PATH directory,
// trying name.COM, name.EXE and name.BAT in each, and runs the first one found with the words of
// `argument_text` (a batch file through the interpreter). Prints "Bad command or file name" when
// there is none.
void RunProgram(const char* name, const char* argument_text);

// Writes the zero-ended text to standard output.
void PrintText(const char* text);

// Renames qorply.dat to qorply.exe through the interpreter, runs QORPLY with qordisk.dat, renames
// the file back; gives the exit status, which is always 0.
int CommandList();
