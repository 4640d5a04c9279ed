// Tests of qor_pictures: the font reader, the VGA cell drawing, and a real run that takes the
// opening screen of qorapp and writes it as a PNG, read back here with libpng.
#include "tools/screenshots/screen_picture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "form/cp437.h"
#include "tests/support/temp_dir.h"
#include "tools/screenshots/picture_script.h"
#include "tools/screenshots/psf_font.h"

namespace qor {

namespace {

// The VGA's text colours as its hardware makes them, PC order.
constexpr unsigned kExpectedPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

struct ReadPng {
  unsigned width = 0;
  unsigned height = 0;
  int bit_depth = 0;
  int colour_type = -1;
  std::vector<unsigned> palette;  // 0xRRGGBB
  std::vector<uint8_t> pixels;    // one palette index a pixel

  int At(int x, int y) const { return pixels[size_t(y) * width + size_t(x)]; }
};

bool ReadPaletteFile(const std::string& path, ReadPng* out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  out->bit_depth = png_get_bit_depth(png, info);
  out->colour_type = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &palette, &count) & PNG_INFO_PLTE) {
    for (int i = 0; i < count; ++i) {
      out->palette.push_back(unsigned(palette[i].red) << 16 | unsigned(palette[i].green) << 8 |
                             palette[i].blue);
    }
  }
  png_set_packing(png);
  png_read_update_info(png, info);
  out->pixels.resize(size_t(out->width) * out->height);
  for (unsigned y = 0; y < out->height; ++y)
    png_read_row(png, &out->pixels[y * out->width], nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

uint32_t CodePointOf(uint8_t byte) {
  std::string_view utf8 = GlyphUtf8(byte);
  uint32_t value = uint8_t(utf8[0]);
  if (value < 0x80) return value;
  int more = value >= 0xF0 ? 3 : value >= 0xE0 ? 2 : 1;
  value &= 0x3F >> more;
  for (int i = 1; i <= more; ++i) value = value << 6 | (uint8_t(utf8[size_t(i)]) & 0x3F);
  return value;
}

class PictureTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadPsfFont(PICTURE_FONT, &font_, &error)) << error;
  }

  PsfFont font_;
  TempDir work_;
  const std::string& directory_ = work_.path;
};

TEST_F(PictureTest, FontDrawsEveryCodePage437Character) {
  EXPECT_EQ(font_.width, 8);
  EXPECT_EQ(font_.height, 16);
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_GE(GlyphFor(font_, CodePointOf(uint8_t(byte))), 0) << "byte " << byte;
  }
  // The filled square of the question lines is solid in its middle, blank at its corners.
  int square = GlyphFor(font_, 0x25A0);
  EXPECT_TRUE(GlyphPixel(font_, square, 3, 8));
  EXPECT_FALSE(GlyphPixel(font_, square, 0, 0));
  EXPECT_FALSE(GlyphPixel(font_, square, 7, 15));
}

TEST_F(PictureTest, ReadsAPlainVersion2FontWithItsUnicodeTable) {
  // Two glyphs of 10x2 pixels (two bytes a row); glyph 1 draws both U+00C5 and U+212B, then a
  // sequence (A and a ring) that must not count as a character of its own.
  std::vector<uint8_t> bytes = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 32, 0, 0, 0, 1,  0, 0, 0,
                                2,    0,    0,    0,    4, 0, 0, 0, 2,  0, 0, 0, 10, 0, 0, 0};
  bytes.insert(bytes.end(), {0x00, 0x00, 0x00, 0x00});  // glyph 0: blank
  bytes.insert(bytes.end(), {0x80, 0x40, 0x00, 0x00});  // glyph 1: (0,0) and (9,0)
  bytes.insert(bytes.end(), {'?', 0xFF});
  bytes.insert(bytes.end(), {0xC3, 0x85, 0xE2, 0x84, 0xAB, 0xFE, 'A', 0xCC, 0x8A, 0xFF});
  std::string path = directory_ + "/small.psf";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  PsfFont font;
  std::string error;
  ASSERT_TRUE(LoadPsfFont(path, &font, &error)) << error;
  EXPECT_EQ(font.width, 10);
  EXPECT_EQ(font.height, 2);
  EXPECT_EQ(GlyphFor(font, '?'), 0);
  EXPECT_EQ(GlyphFor(font, 0xC5), 1);
  EXPECT_EQ(GlyphFor(font, 0x212B), 1);
  EXPECT_EQ(GlyphFor(font, 'A'), -1);
  EXPECT_TRUE(GlyphPixel(font, 1, 0, 0));
  EXPECT_TRUE(GlyphPixel(font, 1, 9, 0));
  EXPECT_FALSE(GlyphPixel(font, 1, 8, 0));
  EXPECT_FALSE(GlyphPixel(font, 1, 0, 1));
}

TEST_F(PictureTest, RefusesAFileThatIsNoFont) {
  std::string path = directory_ + "/not_a_font";
  std::ofstream(path) << "hello";
  PsfFont font;
  std::string error;
  EXPECT_FALSE(LoadPsfFont(path, &font, &error));
  EXPECT_NE(error, "");
  EXPECT_FALSE(LoadPsfFont(directory_ + "/missing.psf.gz", &font, &error));
}

// Line characters join their right neighbour through the ninth column; letters do not; a
// character the font lacks is drawn as "?".
TEST_F(PictureTest, NinthColumnJoinsOnlyLineCharacters) {
  TextScreen screen;
  screen.columns = 3;
  screen.rows = 1;
  screen.cells = {{0x2500, 3, 0}, {'H', 15, 1}, {0x4E00, 14, 0}};
  screen.cursor_visible = false;
  PalettePicture picture = DrawScreen(screen, font_);
  ASSERT_EQ(picture.width, 27);
  ASSERT_EQ(picture.height, 16);
  int line = GlyphFor(font_, 0x2500);
  int letter = GlyphFor(font_, 'H');
  int question = GlyphFor(font_, '?');
  int joined_rows = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(picture.At(x, y), GlyphPixel(font_, line, x, y) ? 3 : 0) << x << "," << y;
      EXPECT_EQ(picture.At(9 + x, y), GlyphPixel(font_, letter, x, y) ? 15 : 1) << x << "," << y;
      EXPECT_EQ(picture.At(18 + x, y), GlyphPixel(font_, question, x, y) ? 14 : 0);
    }
    EXPECT_EQ(picture.At(8, y), picture.At(7, y));
    if (picture.At(8, y) == 3) ++joined_rows;
    EXPECT_EQ(picture.At(17, y), 1) << "the letter's ninth column is paper";
  }
  EXPECT_GT(joined_rows, 0);
}

TEST_F(PictureTest, OpeningScreenOfTheFormAsPng) {
  PictureRun run;
  run.program = QORAPP_PATH;
  run.directory = directory_;
  run.out_directory = directory_;
  run.last_picture = "opening";
  std::string error;
  ASSERT_TRUE(MakePictures(run, font_, &error)) << error;

  ReadPng png;
  ASSERT_TRUE(ReadPaletteFile(directory_ + "/opening.png", &png));
  EXPECT_EQ(png.width, 720u);
  EXPECT_EQ(png.height, 400u);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bit_depth, 4);
  ASSERT_EQ(png.palette.size(), 16u);
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(png.palette[size_t(pc)], kExpectedPalette[pc]) << pc;

  // The top of a cell at column c, row r (both from 1).
  auto left = [](int column) { return (column - 1) * 9; };
  auto top = [](int row) { return (row - 1) * 16; };
  for (int x = 0; x < 720; ++x) ASSERT_EQ(png.At(x, top(1) + 7), 0) << "row 1 is blank";

  // "  QOR" on row 5: Q LightCyan, O LightBlue, R DarkGray, each exactly its glyph.
  const struct {
    int column;
    char letter;
    int colour;
  } kTitle[] = {{3, 'Q', 11}, {4, 'O', 9}, {5, 'R', 8}};
  for (const auto& cell : kTitle) {
    int glyph = GlyphFor(font_, uint32_t(cell.letter));
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 9; ++x) {
        bool ink = x < 8 && GlyphPixel(font_, glyph, x, y);
        ASSERT_EQ(png.At(left(cell.column) + x, top(5) + y), ink ? cell.colour : 0)
            << cell.letter << " at " << x << "," << y;
      }
    }
  }

  // The Cyan rule of row 6 runs unbroken from column 3 to 17: some pixel line is Cyan in
  // every one of its 135 pixels.
  bool unbroken = false;
  for (int y = 0; y < 16 && !unbroken; ++y) {
    unbroken = true;
    for (int x = left(3); x < left(18); ++x) unbroken = unbroken && png.At(x, top(6) + y) == 3;
  }
  EXPECT_TRUE(unbroken);
  EXPECT_EQ(png.At(left(18), top(6) + 8), 0) << "the rule ends at column 17";

  // The DarkGray square of the question line, column 3 of row 8.
  EXPECT_EQ(png.At(left(3) + 3, top(8) + 8), 8);
  EXPECT_EQ(png.At(left(3), top(8)), 0);

  // The cursor waits in column 28 of row 8: two lines near the bottom of its cell.
  for (int x = 0; x < 8; ++x) {
    EXPECT_NE(png.At(left(28) + x, top(8) + 13), 0);
    EXPECT_NE(png.At(left(28) + x, top(8) + 14), 0);
    EXPECT_EQ(png.At(left(28) + x, top(8) + 15), 0);
    EXPECT_EQ(png.At(left(28) + x, top(8) + 5), 0);
  }
}

}  // namespace

}  // namespace qor
