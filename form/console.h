// The console of the form: colours, the console operations, shaded text and the question line.
// Every screen of the form draws through these.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor {

// The PC palette in its own order, in two rows of eight.
// clang-format off
enum Colour : uint8_t {
  Black, Blue, Green, Cyan, Red, Magenta, Brown, LightGray,
  DarkGray, LightBlue, LightGreen, LightCyan, LightRed, LightMagenta, Yellow, White,
};
// clang-format on

// Opens the terminal and sets up the screen model; ends the run with a report when there is no
// terminal.
void PrepareConsole();

void ClearScreen();
void SetColour(Colour colour);
void MoveCursor(int column, int row);   // columns and rows from 1; ignored outside the screen
void WriteText(std::string_view text);  // code page 437
void WriteLineEnd();

// Five pieces in LightCyan, LightBlue, Blue, LightBlue, LightCyan; LightCyan stays in force.
void WriteShaded(std::string_view p1, std::string_view p2, std::string_view p3, std::string_view p4,
                 std::string_view p5);

struct ShadedLabel {
  std::string_view p1, p2, p3, p4, p5;
};

// The bullet, the shaded label and the suffix, then LightRed for the answer.
void WriteQuestionLine(const ShadedLabel& label, std::string_view suffix);

// Hands everything the console operations have drawn since the last wait to the terminal in one
// write, just before a read of keys (the read itself then sees a Ctrl-Break).
void SendScreenOutput();
// The same before the run ends; then looks for a Ctrl-Break typed meanwhile.
void SendBeforeEnd();
// Hands the output over and pauses until a point of the system's clock. A key typed during the
// pause wakes it and is taken (a Ctrl-Break ends the run at once); the pause then goes on to the
// same point.
void PauseUntil(int64_t nanoseconds);
// After an echo: keys already queued are taken without a read, so pending input is looked at for
// a Ctrl-Break first; with none queued, the read that follows sees one at once.
void WatchAfterEcho();

}  // namespace qor
