// The VGA text mode draws each character in a cell 9 pixels wide. The ninth column is blank,
// except for the line-drawing characters 0xC0-0xDF of code page 437, where it repeats the
// eighth so that lines and frames join up.
#include "tools/screenshots/screen_picture.h"

#include <png.h>

#include <cstdio>

#include "form/cp437.h"
#include "tools/screenshots/vga_palette.h"

namespace qor {

namespace {

constexpr int kFirstLineCharacter = 0xC0;
constexpr int kLastLineCharacter = 0xDF;

bool JoinsNextCell(uint32_t code_point) {
  int byte = Cp437FromUnicode(char32_t(code_point));
  return byte >= kFirstLineCharacter && byte <= kLastLineCharacter;
}

void DrawCell(const TextCell& cell, const PsfFont& font, int left, int top,
              PalettePicture* picture) {
  int glyph = GlyphFor(font, cell.code_point);
  if (glyph < 0) glyph = GlyphFor(font, '?');
  int width = CellWidth(font);
  bool joins = width > font.width && JoinsNextCell(cell.code_point);
  for (int y = 0; y < font.height; ++y) {
    for (int x = 0; x < width; ++x) {
      int from_x = x < font.width ? x : joins ? font.width - 1 : -1;
      bool ink = glyph >= 0 && from_x >= 0 && GlyphPixel(font, glyph, from_x, y);
      picture->pixels[size_t(top + y) * size_t(picture->width) + size_t(left + x)] =
          uint8_t(ink ? cell.ink : cell.paper);
    }
  }
}

}  // namespace

int CellWidth(const PsfFont& font) {
  return font.width == 8 ? 9 : font.width;
}

PalettePicture DrawScreen(const TextScreen& screen, const PsfFont& font) {
  PalettePicture picture;
  int cell_width = CellWidth(font);
  picture.width = screen.columns * cell_width;
  picture.height = screen.rows * font.height;
  picture.pixels.assign(size_t(picture.width) * size_t(picture.height), 0);
  for (int row = 1; row <= screen.rows; ++row) {
    for (int column = 1; column <= screen.columns; ++column) {
      DrawCell(screen.At(column, row), font, (column - 1) * cell_width, (row - 1) * font.height,
               &picture);
    }
  }
  if (screen.cursor_visible && screen.cursor_column >= 1 &&
      screen.cursor_column <= screen.columns && screen.cursor_row >= 1 &&
      screen.cursor_row <= screen.rows) {
    // The text mode's own cursor: the two lines above the bottom line of the cell (13 and 14 of
    // 16).
    int left = (screen.cursor_column - 1) * cell_width;
    int top = (screen.cursor_row - 1) * font.height;
    uint8_t ink = uint8_t(screen.At(screen.cursor_column, screen.cursor_row).ink);
    for (int y = font.height - 3; y <= font.height - 2 && y >= 0; ++y) {
      for (int x = 0; x < font.width; ++x) {
        picture.pixels[size_t(top + y) * size_t(picture.width) + size_t(left + x)] = ink;
      }
    }
  }
  return picture;
}

bool WritePalettePng(const std::string& path, const PalettePicture& picture, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot create " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    *error = "cannot write " + path;
    return false;
  }
  png_init_io(png, file);
  // Four bits a pixel are enough for 16 colours; no time chunk, so the same screen always gives
  // the same file.
  png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int pc = 0; pc < 16; ++pc) {
    palette[pc] = {kVgaPalette[pc].red, kVgaPalette[pc].green, kVgaPalette[pc].blue};
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  png_set_packing(png);
  for (int y = 0; y < picture.height; ++y) {
    png_write_row(png, picture.pixels.data() + size_t(y) * size_t(picture.width));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace qor
