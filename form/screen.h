// The model of the text screen, and the renderer that turns each change of the model into the
// bytes that make a terminal show the same thing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

extern Screen ConsoleScreen;

void ResetScreen(int columns, int rows, bool true_colour);
// The wire of board software and its callers: code page 437 bytes, bright colours as bold, no
// 24-bit colour. Set after ResetScreen, before the first output.
void ScreenSpeakCp437();
// No colour at all (NO_COLOR), as on a monochrome display: bright colours as bold, the others as
// normal text. Set after ResetScreen, before the first output.
void ScreenWithoutColour();
const Cell& CellAt(int column, int row);
// The PC attribute byte in force: the colour in bits 0-3, the background (black) in bits 4-6.
uint8_t CurrentAttribute();

// Model operations; each appends its bytes to ConsoleScreen.output.
void ScreenClear();
void ScreenSetInk(uint8_t ink);
void ScreenMoveCursor(int column, int row);  // ignored outside the screen
void ScreenWrite(uint8_t code);              // a character, or BEL, BS, CR, LF
void ScreenRedraw();                         // the whole model again, for a terminal that lost it
