// A fake system for running the form in-process: scripted keys, the bytes sent to the terminal,
// a clock that moves only when the form sleeps, files in memory that fail on demand.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "form/system.h"

namespace qor {

// Thrown by EndProcess, so that a test gets the run's end back.
struct RunEnded {
  int status;
  std::string report;
};

// In a script of reads, a pause long enough for a timed read to time out.
inline constexpr char kPause[] = "<pause>";

struct FakeFormSystem : FormSystem {
  // ---- terminal
  int open_error = 0;  // errno for OpenTerminal
  int columns = 80;
  int rows = 25;
  bool true_colour = false;
  bool without_colour = false;
  int typed_ahead = 0;   // bytes waiting when raw mode was set
  bool cp437 = false;    // a board caller's terminal
  int idle_seconds = 0;  // a door's limits for its caller
  int minutes_left = 0;
  int pause_seconds = 0;            // the wait for a key at a door's end
  bool terminal_gone = false;       // writes fail
  std::string terminal_output;      // every byte written, in order
  std::vector<size_t> write_sizes;  // the size of each write
  bool input_discarded = false;
  // Every read of the terminal: its time limit (0: a look at pending input) and how many writes
  // had been made before it.
  struct ReadCall {
    int timeout_ms;
    size_t writes_before;
  };
  std::vector<ReadCall> reads;

  // Scripted input. A blocking or timed read takes the next chunk; a pause makes a timed read
  // time out (a blocking read passes over it). A look at pending input without waiting sees only
  // chunks typed ahead. When the script is used up, a blocking read finds the terminal hung up.
  struct Chunk {
    std::string bytes;
    bool pause = false;
    bool typed_ahead = false;
  };
  std::deque<Chunk> input;
  void Type(const std::string& bytes) { input.push_back({bytes}); }
  void TypeEachByte(const std::string& bytes);  // one read per byte
  // Each line and Enter, one read per line.
  void TypeLines(const std::vector<std::string>& lines);
  // Each string one read, kPause a pause.
  void TypeReads(const std::vector<std::string>& reads);
  void TypeAhead(const std::string& bytes) { input.push_back({bytes, false, true}); }
  void Pause() { input.push_back({"", true}); }
  // Makes the next read report a continue after a stop.
  bool resume_pending = false;
  bool interrupted = false;        // a signal from outside
  std::vector<int> read_timeouts;  // the timeout of every read, in order (-1: none)

  // ---- clock
  int64_t now = 1'000'000'000;
  // A timed read that finds nothing moves the clock on by its timeout, as a real wait would.
  bool clock_runs_in_waits = false;
  std::vector<int64_t> sleep_deadlines;
  std::function<void()> on_sleep;  // called at each pause, after the clock moved

  // ---- files
  struct File {
    std::string bytes;
    bool open = false;
  };
  std::map<std::string, File> files;
  std::vector<std::string> created;  // names in the order created
  std::vector<int> file_write_sizes;
  int create_errno = 0;
  bool create_new = false;  // files are created only new, as in a door: a taken name is EEXIST
  bool every_name_taken = false;       // a directory where no name is free
  std::set<std::string> made_since;    // names another caller makes between a look and the create
  std::vector<std::string> looked_up;  // every NameTaken, in order
  int close_errno = 0;
  int fail_write_number = -1;  // this write (counted from 0) fails...
  int fail_write_errno = 0;    // ...with this errno, or stores only half when 0

  // ---- FormSystem
  int OpenTerminal() override { return open_error; }
  void TerminalSize(int* c, int* r) override {
    *c = columns;
    *r = rows;
  }
  bool TerminalHasTrueColour() override { return true_colour; }
  bool TerminalSpeaksCp437() override { return cp437; }
  int IdleLimitSeconds() override { return idle_seconds; }
  int MinutesLeft() override { return minutes_left; }
  int ReturnPauseSeconds() override { return pause_seconds; }
  bool TerminalWithoutColour() override { return without_colour; }
  int TypedAheadBytes() override { return typed_ahead; }
  bool WriteTerminal(std::string_view bytes) override;
  int ReadTerminal(uint8_t* bytes, int capacity, int timeout_ms) override;
  int ReadScripted(uint8_t* bytes, int capacity, int timeout_ms);
  void DiscardTerminalInput() override { input_discarded = true; }
  bool InterruptedFromOutside() override { return interrupted; }
  int64_t NowNanoseconds() override { return now; }
  // Moves the clock to the deadline; input typed ahead by then (on_sleep may type it) ends the
  // pause early, as a key wakes the real one.
  bool SleepUntil(int64_t nanoseconds) override;
  int CreateFile(const std::string& name) override;
  bool NameTaken(const std::string& name) override;
  int WriteFile(int handle, const uint8_t* bytes, int count) override;
  int CloseFile(int handle) override;
  void LogFailure(std::string_view line) override { failure_log += line; }
  void EndProcess(int status, std::string_view report) override;
  std::string failure_log;  // what LogFailure was given

  std::vector<std::string> handles;  // handle -> name
};

// The bytes of text, one read each, as they come from a slow line.
std::vector<std::string> EachByte(const std::string& text);

// Runs body (the whole form when none is given) on the fake from a fresh state (ResetRunState,
// as main does); the status the run ended with, or -1 when body returned without ending it.
struct RunResult {
  int status = -1;
  std::string report;
};
RunResult RunOnFake(FakeFormSystem& fake, const std::function<void()>& body);
RunResult RunFormOnFake(FakeFormSystem& fake);

// The model's screen, for checks: a row as UTF-8 (trailing blanks kept), and one cell's colour.
std::string ScreenRowText(int row);
std::string ScreenRowTrimmed(int row);  // trailing blanks removed
int InkAt(int column, int row);

}  // namespace qor
