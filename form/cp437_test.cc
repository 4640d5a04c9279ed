// Code page 437: the glyph of every byte, and the way back from a typed character.
#include "form/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The code point of one UTF-8 character; -1 when the text is not exactly one.
long DecodeOne(std::string_view text) {
  if (text.empty()) return -1;
  auto byte = [&](size_t i) { return uint8_t(text[i]); };
  size_t length = byte(0) < 0x80 ? 1 : byte(0) < 0xE0 ? 2 : byte(0) < 0xF0 ? 3 : 4;
  if (text.size() != length) return -1;
  long code_point = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return -1;
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  return code_point;
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndComesBackFromIt) {
  std::set<long> seen;
  for (int byte = 1; byte < 256; ++byte) {
    long code_point = DecodeOne(GlyphUtf8(uint8_t(byte)));
    ASSERT_GE(code_point, 0x20) << "byte " << byte;
    EXPECT_TRUE(seen.insert(code_point).second) << "byte " << byte << " shares its glyph";
    EXPECT_EQ(Cp437FromUnicode(char32_t(code_point)), byte) << "byte " << byte;
  }
  EXPECT_EQ(GlyphUtf8(0), " ");
  EXPECT_EQ(Cp437FromUnicode(U' '), 32);  // a typed blank is 32, not the blank of code 0
}

TEST(Cp437, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    const char* glyph;
  };
  const Case cases[] = {
      {0x01, "☺"}, {0x1B, "←"}, {0x41, "A"},      {0x7F, "⌂"}, {0x82, "é"},
      {0x87, "ç"}, {0x9E, "₧"}, {0xC4, "─"},      {0xCD, "═"}, {0xE1, "ß"},
      {0xE6, "µ"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(GlyphUtf8(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, CharactersWithoutAForm) {
  for (char32_t code_point : {U'€', U'日', U'\U0001F600', U'β', U'\0', U'\x7F', U'\x1B'}) {
    EXPECT_EQ(Cp437FromUnicode(code_point), -1) << long(code_point);
  }
}

}  // namespace
