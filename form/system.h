// The one seam between the form and the operating system: terminal bytes in and out, the clock,
// the application file and the end of the run. form/system_posix.cc is the real thing; tests put
// a fake in its place. The system in use, Form.system, is part of the run's state
// (form/run_state.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

// ReadTerminal results other than a byte count.
inline constexpr int kInputTimedOut = 0;
inline constexpr int kInputEnded = -1;    // hangup, or a signal asking the run to end
inline constexpr int kInputResumed = -2;  // continued after a stop (raw mode is back) or resized:
                                          // draw the screen again

struct FormSystem {
  virtual ~FormSystem() = default;

  // Opens the controlling terminal and sets raw mode with autowrap off. 0, or the errno.
  virtual int OpenTerminal() = 0;
  // Columns and rows of the terminal now, at most 255 each (the model keeps those of the start).
  virtual void TerminalSize(int* columns, int* rows) = 0;
  // How many bytes were already waiting when raw mode was set: typed under the cooked settings,
  // which turned each Enter (CR) into LF.
  virtual int TypedAheadBytes() { return 0; }
  // The run is ending with the cursor away from column 1: when the terminal is given back a line
  // end goes first (unless the report, which ends with one, shows there), so that the shell's
  // prompt starts on a line of its own.
  virtual void CursorLeftMidLine() {}
  // Whether the terminal takes 24-bit colour (COLORTERM).
  virtual bool TerminalHasTrueColour() = 0;
  // Whether the other end speaks code page 437, as board software and its callers do: it shows
  // code page 437 bytes and bold bright colours, and sends code page 437 bytes.
  virtual bool TerminalSpeaksCp437() { return false; }
  // A door's limits for its caller: seconds a key may be waited for, and the minutes the caller
  // has left; 0 for no limit.
  virtual int IdleLimitSeconds() { return 0; }
  virtual int MinutesLeft() { return 0; }
  // A door's wait at the end for the key that returns the caller to the board; 0 for none.
  virtual int ReturnPauseSeconds() { return 0; }
  // Whether no colour may be sent at all (NO_COLOR): bright colours are shown as bold instead.
  virtual bool TerminalWithoutColour() { return false; }
  // Hands all bytes to the terminal; false when the terminal is gone.
  virtual bool WriteTerminal(std::string_view bytes) = 0;
  // Reads what is pending, up to capacity bytes, waiting at most timeout_ms (-1: no limit).
  // A byte count, or kInputTimedOut, kInputEnded or kInputResumed.
  virtual int ReadTerminal(uint8_t* bytes, int capacity, int timeout_ms) = 0;
  // Throws away typed-ahead input that has not been read yet.
  virtual void DiscardTerminalInput() = 0;
  // Whether a signal from outside asked the run to end.
  virtual bool InterruptedFromOutside() = 0;

  // The monotonic clock, and a pause until a point of it. The pause watches the input too: true
  // when it ended early because input came (or a signal asked the run to end, or it was
  // continued or resized), for the caller to look at; false at the point.
  virtual int64_t NowNanoseconds() = 0;
  virtual bool SleepUntil(int64_t nanoseconds) = 0;

  // The application file, in the current directory. Each returns -errno on failure.
  virtual int CreateFile(const std::string& name) = 0;  // a handle
  // Whether something of the name stands in the current directory (a look, not a create).
  virtual bool NameTaken(const std::string& name) = 0;
  virtual int WriteFile(int handle, const uint8_t* bytes, int count) = 0;  // bytes stored
  virtual int CloseFile(int handle) = 0;                                   // 0

  // A failure is about to end the run: the line for a door's log (standard error); nothing on the
  // local form, whose report alone tells it.
  virtual void LogFailure(std::string_view /*line*/) {}
  // Restores the terminal, writes the report (if any) to standard output (a door's to the caller's
  // link, once it is open) and ends the process.
  // It never returns (a test's fake leaves by throwing).
  virtual void EndProcess(int status, std::string_view report) = 0;
};

}  // namespace qor
