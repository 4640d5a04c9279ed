// The launcher's runner: starting programs directly or through the command interpreter, the
// search for a program, and the fixed list of commands the launcher carries out.
#pragma once

#include <stddef.h>

#include "launcher/file_lookup.h"
#include "launcher/launcher_system.h"

namespace qor {

// A command tail: the words a started program receives after its own name. A file name is
// always one word, blanks and all, and is not copied; only argument texts are split at blanks,
// into the tail's own room.
inline constexpr int kMaxTailWords = 32;
inline constexpr size_t kTailTextCapacity = 256;
struct CommandTail {
  int count = 0;                     // number of words
  size_t length = 0;                 // bytes of text in use
  const char* words[kMaxTailWords];  // each word, in text or where the caller keeps it
  char text[kTailTextCapacity];      // the split words one after another, each ended by a zero
};

// Adds one word, unchanged and not copied: it must stay in place until the tail has been used.
// False (and the tail as it was) when the tail has its number of words.
bool AddTailWord(CommandTail* tail, const char* word);
// Adds the words of a text split at blanks and tabs, copied into the tail; false when they do not
// all fit.
bool AddTailWords(CommandTail* tail, const char* text);

// Starts the program file `full_name` with the tail's words as its arguments and waits for it:
// 0 once it ran, or the errno of a program that cannot be started. `signals`: whether the
// program gets the SIGHUP or SIGTERM that the launcher holds back (QORPLY does).
int LaunchProgram(const char* full_name, const CommandTail& tail, HeldSignals signals);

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

}  // namespace qor
