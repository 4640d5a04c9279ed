// The drop file that board software writes for a door: who is calling, over what and for how
// long. DOOR32.SYS, DOOR.SYS and DORINFOn.DEF are told apart by their text, the name as a hint.
// Reading the text touches nothing; the file itself is read in form/command_line_posix.cc.
#pragma once

#include <string>
#include <string_view>

#include "form/door_options.h"

namespace qor {

enum class DropFileKind { kDoor32Sys, kDoorSys, kDorinfoDef };

struct DropFile {
  DropFileKind kind = DropFileKind::kDoor32Sys;
  bool telnet = false;     // DOOR32.SYS communication type 2 with a handle: a telnet socket
  int socket_handle = -1;  // that socket's descriptor (-1 in the file: the door's standard I/O)
  std::string alias;       // the caller's alias, code page 437 ("" when the file has none)
  int minutes_left = 0;    // the caller's time left
  int node = 0;            // the board's node number; 0 when the file does not tell
  int screen_length = 0;   // the caller's rows; 0 when the file does not tell
};

// What ParseDropFile made of a file: the fields, or the line at fault and what is wrong there.
struct DropFileReading {
  bool good = false;
  DropFile file;
  int line = 0;  // counted from 1
  std::string problem;
};

// Reads the text of the drop file named `name` (a path; only its last part is a hint). Lines end
// in CR LF or LF; blanks around a field are ignored, and so is a DOS end-of-file mark (Ctrl-Z).
DropFileReading ParseDropFile(std::string_view name, std::string_view text);

// Puts what the drop file says about the link, the time and the size into the options. Where the
// command line names no link, a telnet socket selects --socket and anything else --stdio: a door
// started with a drop file is never the local form. A link on the command line always stands.
void ApplyDropFile(const DropFile& file, DoorOptions* options);

// "qorapp: --dropfile PATH: line N: PROBLEM", the one line on standard error for a bad file.
std::string DropFileErrorLine(std::string_view path, const DropFileReading& reading);

}  // namespace qor
