// The model of the text screen, and the renderer that turns each change of the model into the
// bytes that make a terminal show the same thing.
// The model itself, Form.screen, lives with the rest of the run's state in form/run_state.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "form/run_state.h"

namespace qor {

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

// Model operations; each appends its bytes to Form.screen.output.
void ScreenClear();
void ScreenSetInk(uint8_t ink);
void ScreenMoveCursor(int column, int row);   // ignored outside the screen
void ScreenWrite(uint8_t code);               // a character, or BEL, BS, CR, LF
void ScreenWriteText(std::string_view text);  // each byte as ScreenWrite takes it
// The whole model again, for a terminal that lost it; a terminal smaller than the model (columns
// and rows visible) gets its top-left part.
void ScreenRedraw(int visible_columns = 255, int visible_rows = 255);

}  // namespace qor
