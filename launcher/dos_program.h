// QORPLY as the DOS program that users of the launcher often own: telling one from a program of
// this system, and running it in DOSBox with the current directory as drive C:.
#pragma once

#include <stddef.h>

namespace qor {

// How many bytes of a program file's start IsDosProgram looks at.
inline constexpr size_t kProgramStartLength = 4;

// Whether a regular file that starts with `length` bytes `start` (up to kProgramStartLength; -1:
// it could not be read) is a DOS program: an "MZ" executable, or, when it is a .COM file
// (`is_com`), anything that is neither an ELF binary nor a script with a "#!" line.
bool IsDosProgram(const char* start, long length, bool is_com);

// The full name of the first "dosbox" along PATH that may be executed; false when there is none.
bool FindDosBox(char* found, size_t capacity);

// Runs the DOS program at `path` in `dosbox` and waits for it to end: the current directory is
// drive C: and current; a program from another directory is run from drive D:, where that
// directory is mounted. The program's command tail is `argument_text` (" qordisk.dat"). Gives 0,
// or the errno when DOSBox cannot be started (then nothing is).
int RunInDosBox(const char* dosbox, const char* path, bool in_current_directory,
                const char* argument_text);

}  // namespace qor
