// Runs a program on a pseudo-terminal of a fixed size, types keys into it and reads what it
// draws through libvterm, so that the screen can be taken at chosen moments. Every wait has a
// timeout; a program still running at the end is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_driver.h"
#include "tools/screenshots/text_screen.h"

// libvterm's own types.
struct VTerm;
struct VTermScreen;

namespace qor {

struct TerminalOptions {
  std::string program;
  std::string directory;                 // the program's working directory
  std::vector<std::string> environment;  // NAME=value, the whole environment of the program
  int columns = 80;
  int rows = 25;
};

class TerminalRun {
 public:
  TerminalRun() = default;
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // False, with the reason in error(), when the program could not be started.
  bool Start(const TerminalOptions& options);
  // Writes the keys while reading what the program draws; false when not all went in time.
  bool Type(std::string_view keys, std::chrono::milliseconds timeout);
  // Reads until some row holds the text; false on timeout or when the program has ended first.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout);
  // Reads until nothing has arrived for `quiet` (or `longest` has passed), so that a screen is
  // taken whole, not half drawn.
  void Settle(std::chrono::milliseconds quiet, std::chrono::milliseconds longest);
  // Reads to the program's last byte and reaps it: its exit status, or -1 when it had to be
  // killed or died of a signal.
  int WaitForEnd(std::chrono::milliseconds timeout);

  TextScreen Screen() const;
  const std::string& error() const { return error_; }

 private:
  bool RowsContain(std::string_view text) const;

  PtyProcess process_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int columns_ = 0;
  int rows_ = 0;
  bool cursor_visible_ = true;  // kept by libvterm's screen callback
  std::string error_;
};

}  // namespace qor
