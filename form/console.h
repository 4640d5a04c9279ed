// The console of the form: colours, the console operations, shaded text and the question line.
// Every screen of the form draws through these.
#pragma once

#include <cstdint>
#include <string_view>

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

// Hands what the console operations have drawn to the terminal, then watches for Ctrl-Break.
void SendScreenOutput();
