// The launcher's runner: starting programs directly or through the command interpreter, the
// search for a program, and the fixed list of commands the launcher carries out.
#pragma once

#include <stddef.h>

#include "launcher/file_lookup.h"

// A command tail: the words a started program receives after its own name. A file name is
// always one word, blanks and all; only argument texts are split at blanks.
inline constexpr int kMaxTailWords = 32;
inline constexpr size_t kTailCapacity = kFullNameCapacity + 256;
struct CommandTail {
  // The counts come first: a short tail then touches only the first page of the stack it takes.
  size_t length = 0;         // bytes of text in use
  int count = 0;             // number of words
  char text[kTailCapacity];  // the words one after another, each ended by a zero byte
};

// Adds one word, unchanged; false (and the tail as it was) when it does not fit.
bool AddTailWord(CommandTail* tail, const char* word);
// Adds the words of a text split at blanks and tabs; false when they do not all fit.
bool AddTailWords(CommandTail* tail, const char* text);

// Starts the program file `full_name` with the tail's words as its arguments and waits for it:
// 0 once it ran, or the errno of a program that cannot be started.
int LaunchProgram(const char* full_name, const CommandTail& tail);

// The command interpreter: the value of COMSPEC, unless that is missing or names the launcher
// itself (which would start the launcher again at every level, without end); nullptr then.
const char* Interpreter();

// Starts the command interpreter with the tail and waits for it. Without an interpreter nothing
// is started and nothing is printed; its outcome is not looked at.
void RunWithInterpreter(const CommandTail& tail);

// Searches for the program `name` in the current directory and then in each PATH directory,
// trying name.COM, name.EXE and name.BAT in each, and runs the first one found with the words of
// `argument_text` (a batch file through the interpreter, a DOS program in DOSBox). When there is
// none, prints "Bad command or file name"; when there is none or it cannot be started, one line
// on standard error says why. Gives whether the program ran.
bool RunProgram(const char* name, const char* argument_text);

// Writes the zero-ended text to standard output.
void PrintText(const char* text);

// Renames qorply.dat to qorply.exe through the interpreter, runs QORPLY with qordisk.dat, renames
// the file back; gives the exit status: 0 when QORPLY ran, 1 when it did not.
int CommandList();
