// Every piece of state that lives for the whole run of the form, in one place, and the reset
// that starts a run from it. Nothing of the form is included here: every module may use it.
//
// The dialogue's own globals (ApplyFlag, Alias, AppFile) keep their names; the rest of the run's
// state is one RunState, Form, in a struct for each concern, each field with a one-line comment
// and cleared by ResetRunState. What only the system's implementation keeps (the POSIX
// terminal's settings, the door link's descriptors and its telnet state) stays behind the seam,
// in form/*_posix.cc; the test fake keeps its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qor {

struct FormSystem;

// ---------------------------------------------------------------- the screen model

// The ink of text drawn before the program sets a colour: the terminal's own foreground, which
// the model counts as LightGray (attribute 0x07).
inline constexpr uint8_t kDefaultInk = 16;

struct Cell {
  uint8_t character = ' ';  // code page 437
  uint8_t ink = kDefaultInk;
};

struct Screen {
  int columns = 80;
  int rows = 25;
  std::vector<Cell> cells;    // row by row, columns * rows
  int cursor_column = 1;      // counted from 1
  int cursor_row = 1;         // counted from 1
  uint8_t ink = kDefaultInk;  // the colour that the next character or blank takes
  bool true_colour = false;   // send exact VGA colours instead of the 16 ANSI ones
  bool cp437 = false;         // send each character as its code page 437 byte, not UTF-8
  bool bold_bright = false;   // send bright colours as bold (SGR 1) with 30-37, not as 90-97
  bool monochrome = false;    // no colour at all: bright colours as bold, the others as normal
  int terminal_ink = -1;      // the foreground in force on the terminal; -1 before the first SGR
  std::string output;         // bytes for the terminal, not handed over yet
};

// ---------------------------------------------------------------- keys

struct KeyInput {
  std::vector<uint8_t> queue;       // bytes read from the terminal, not decoded yet
  size_t head = 0;                  // the next byte of queue to decode
  bool cp437 = false;               // bytes above 127 are code page 437 characters, not UTF-8
  std::vector<size_t> read_starts;  // where the bytes of each read begin in queue
  size_t typed_ahead_left = 0;      // bytes typed before raw mode still to come (LF is Enter)

  // Drops the bytes read and not decoded yet.
  void Clear() {
    queue.clear();
    read_starts.clear();
    head = 0;
  }
};

// ---------------------------------------------------------------- line entry

inline constexpr int kLineBufferSize = 128;

struct LineBufferState {
  uint8_t bytes[kLineBufferSize];  // the line last entered, then CR LF; older bytes behind it
  int end;                         // how many bytes the last line filled, CR LF included
  int read_position;               // how many of those the readers have taken
  int recall_extent;               // how far recall may reach on the next line
};

struct LineEntry {
  LineBufferState buffer = {};  // the 128-byte line buffer that the answer readers take from
  int length = 0;               // the line being entered: how many characters it has
  int extent = 0;               // the furthest of the previous line's end and the line's reach
  bool masked = false;          // the line being entered echoes asterisks
};

// ---------------------------------------------------------------- the application file

inline constexpr int kAppFileBufferSize = 128;

struct ApplicationFile {
  bool open = false;
  int handle = -1;
  uint8_t buffer[kAppFileBufferSize];  // text not handed to the file system yet
  int buffered = 0;
  bool failed = false;  // after a file error nothing more is written
  int number = 1;       // the name's number: 1 for XY-qor.APP, n for XY-qor<n>.APP
};

// ---------------------------------------------------------------- the caller's time (a door)

struct CallerTimeState {
  int64_t idle_limit = 0;    // nanoseconds a key may be waited for; 0: no limit
  int64_t ends_at = 0;       // when the caller's time is up, on the monotonic clock; 0: never
  int64_t last_input = 0;    // the first look at the clock after the last input (or the start)
  bool input_came = false;   // input came since last_input was read off the clock
  bool idle_warned = false;  // the bell of this idle spell has sounded
  bool time_warned = false;  // the bell of the caller's time has sounded
};

// ---------------------------------------------------------------- the run

struct RunState {
  FormSystem* system = nullptr;  // the system the form runs on, given to ResetRunState
  Screen screen;                 // what the terminal shows, and the bytes on their way to it
  KeyInput keys;                 // the keys' bytes on their way to the decoder
  LineEntry line;                // the answer being entered and the line buffer
  std::string caller_alias;      // the caller's alias from the board's drop file, typed in at
                                 // the alias question
  CallerTimeState caller_time;   // the limits of a door's caller and how far they are
  bool ending = false;  // the run is ending: the last output does not look for Ctrl-Break again
};

extern RunState Form;

// ---------------------------------------------------------------- the dialogue's globals

extern uint8_t ApplyFlag;        // 1 when the user answered yes to the opening question
extern std::string Alias;        // the applicant's alias, at most 30 characters
extern ApplicationFile AppFile;  // the application file and its write buffer

// Every piece of state above as at the start of a run (an 80x25 screen until the console is
// prepared), on the given system. main calls it once; tests call it before each run.
void ResetRunState(FormSystem& system);

}  // namespace qor
