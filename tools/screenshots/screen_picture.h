// Draws a text screen as the VGA text mode shows it, and writes it as a PNG file whose palette
// is the 16 VGA colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/screenshots/psf_font.h"
#include "tools/screenshots/text_screen.h"

namespace qor {

// Pixels as PC colour numbers (indexes into kVgaPalette), row by row from the top left.
struct PalettePicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Pixels of one character cell: an 8-pixel font gets the VGA's ninth column.
int CellWidth(const PsfFont& font);

// Every cell's glyph in its colours; the cursor as the VGA draws it, two lines near the bottom
// of its cell in the cell's foreground. A character the font lacks is drawn as "?".
PalettePicture DrawScreen(const TextScreen& screen, const PsfFont& font);

// False, with the reason in *error, when the file cannot be written.
bool WritePalettePng(const std::string& path, const PalettePicture& picture, std::string* error);

}  // namespace qor
