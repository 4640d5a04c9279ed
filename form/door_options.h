// How the form is hosted: on the local terminal, or as a door of board software (standard I/O or
// a telnet socket, code page 437 or UTF-8 on the wire as the caller's terminal shows). Read from
// the command line; touches nothing.
#pragma once

#include <string>
#include <string_view>

namespace qor {

enum class LinkKind { kTerminal, kStdio, kSocket };
// kAuto: a door asks the caller's terminal which it shows; the local form speaks UTF-8.
enum class Charset { kAuto, kUtf8, kCp437 };

struct DoorOptions {
  LinkKind link = LinkKind::kTerminal;
  int socket_fd = -1;                // --socket FD
  Charset charset = Charset::kAuto;  // --charset
  int columns = 0;                   // --size COLUMNSxROWS; 0 when not given
  int rows = 0;
  std::string directory;   // --dir: where the application file goes; "" for the current one
  int idle_seconds = -1;   // --idle: the longest wait for a key; -1: 300 for a door, none locally
  std::string drop_file;   // --dropfile: the board's drop file; "" for none
  int pause_seconds = -1;  // --pause: the wait for a key at the end; -1: 60 for a door
  // From the drop file:
  int minutes_left = 0;   // the caller's time; 0: no limit
  int screen_length = 0;  // the caller's rows, where no better source tells them; 0 for none
};

// A decimal number from low to high, digits only (no sign, no blanks), into *value.
bool ParseNumber(std::string_view text, int low, int high, int* value);

// The idle limit in force: as given, else 300 seconds for a door and none on a local terminal.
inline constexpr int kDoorIdleSeconds = 300;
int IdleLimitSeconds(const DoorOptions& options);

// How long a door waits at the end for the key that returns the caller to the board, so that the
// last screen is read before the board draws its own: as given, else 60 seconds; the local form
// never waits.
inline constexpr int kDoorPauseSeconds = 60;
int ReturnPauseSeconds(const DoorOptions& options);

// Whether the wire is code page 437 before the caller's terminal is asked, or when it is not: as
// given, else for a door (board terminals show it, and one that answers nothing is taken for one).
bool SpeaksCp437(const DoorOptions& options);
// Whether a door asks the caller's terminal what it shows and how large it is (--charset auto).
bool AsksTerminal(const DoorOptions& options);

// What ReadDoorOption made of an argument.
enum class DoorOptionResult {
  kNotDoorOption,  // not one of the door options
  kTaken,          // taken (with its value, which may be the next argument)
  kBad,            // a door option with a missing or wrong value, or at odds with another
};

// Reads the door option at argv[*index] ("--socket 5" or "--socket=5"), moving *index past its
// value when that is the next argument.
DoorOptionResult ReadDoorOption(int argc, const char* const* argv, int* index,
                                DoorOptions* options);

// Parses "132x43" (each 1 to 9999); false when it is not that.
bool ParseSize(std::string_view text, int* columns, int* rows);

}  // namespace qor
