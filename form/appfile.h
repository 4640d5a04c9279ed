// The application file: its name, its creation, the 128-byte write buffer and its close.
// Its state, AppFile, lives with the rest of the run's state in form/run_state.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "form/appfile_rows.h"

namespace qor {

// One of the two name characters, from the first two positions of Alias: a position beyond the
// alias, or a character that a file system reads as a separator or an end, becomes '_'.
uint8_t AppFileNameCharacter(int position);

// "Ze-qor.APP" ("Ze-qor2.APP" when AppFile.number is 2): the file name as the file system gets
// it, characters from 127 (the house, ⌂) on in UTF-8.
std::string AppFileName();

// Names for a door's file, which is always created new: XY-qor.APP, XY-qor2.APP, ... up to this
// number; past it the create fails as a create does.
inline constexpr int kMaxAppFileNumber = 1'000'000'000;

// Creates or empties the file named from Alias in the current directory. Where the system
// creates files only new (a door, with callers at once), a name that is taken gives a free
// numbered one above those taken, found in a few looks however many there are.
void OpenAppFile();

// The banner, the personal heading and the alias row.
void WriteAppHeader();

// The row of the table: its label, the answer, its suffix, and CR LF.
void WriteAppRow(AppRowId row, std::string_view answer);
// The table's fixed line (a heading), or the line that stands instead of the row after a no.
void WriteAppFixed(AppRowId row);
void WriteAppInstead(AppRowId row);
// An empty line: CR LF alone.
void WriteAppEmptyLine();

// Hands the rest of the buffer to the file system and closes the file.
void CloseAppFile();

}  // namespace qor
