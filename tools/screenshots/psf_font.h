// A console bitmap font in PSF form (version 1 or 2, gzip-compressed or plain), with the Unicode
// table that tells which glyph draws which character.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qor {

struct PsfFont {
  int width = 0;   // pixels of a glyph row
  int height = 0;  // rows of a glyph
  int glyph_count = 0;
  std::vector<uint8_t> bitmaps;                 // glyph_count glyphs, rows padded to whole bytes
  std::unordered_map<uint32_t, int> glyph_for;  // Unicode code point -> glyph index
};

// Reads the font; false, with the reason in *error, when it cannot be read or is no PSF font.
bool LoadPsfFont(const std::string& path, PsfFont* font, std::string* error);

// The glyph that draws the code point, or -1 when the font has none.
int GlyphFor(const PsfFont& font, uint32_t code_point);

// Whether pixel (x, y) of the glyph is set; x counts from the left, y from the top.
bool GlyphPixel(const PsfFont& font, int glyph, int x, int y);

}  // namespace qor
