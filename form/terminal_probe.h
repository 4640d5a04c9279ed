// What a door's caller's terminal tells of itself before the first screen: whether it shows UTF-8
// or code page 437, and its size, from its answers to two cursor position requests.
#pragma once

#include <string>
#include <string_view>

namespace qor {

// The questions: CR, then U+FEFF (three bytes in UTF-8 and at most one column wide there, three
// glyphs on a code page 437 terminal), a position request; the row erased from its start, so that
// no glyph of the mark stays on the caller's screen; then the cursor to row and column 255, which
// a terminal stops at its last row and column, and a second request.
std::string_view TerminalQuestions();

inline constexpr int kProbeMaxSide = 255;

struct TerminalProbe {
  int answers = 0;       // position reports taken so far
  int first_column = 0;  // the first report's column: where U+FEFF left the cursor
  int columns = 0;       // the second report, at most kProbeMaxSide each; 0 until it comes
  int rows = 0;
  std::string partial;  // the start of a report, cut by the end of a read
};

// Moves the bytes of a read to *keys, taking out the position reports (ESC [ row ; column R),
// also when a report is cut over reads: its start waits in probe.partial for the next read.
// Telnet commands must be out already.
void TakePositionReports(TerminalProbe& probe, std::string_view bytes, std::string* keys);

// Whether both answers came, and so nothing more is waited for.
bool ProbeAnswered(const TerminalProbe& probe);
// UTF-8 when the first answer came and the cursor moved fewer than 3 columns; code page 437
// otherwise, also when no answer came.
bool ProbeFoundUtf8(const TerminalProbe& probe);

// When the wait is over: the start of a report still cut off goes back to the keys, where the
// keyboard takes it out whole with its rest, as it takes any escape sequence.
void EndProbe(TerminalProbe& probe, std::string* keys);

}  // namespace qor
