// Code page 437 as the PC's screen draws it: control codes show as their glyphs too.
#include "form/cp437.h"

#include <algorithm>
#include <array>

namespace qor {

namespace {

// Index = byte. Code 0 is drawn as a blank.
constexpr char32_t kGlyphs[257] =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(kGlyphs[255] == 0xA0 && kGlyphs[256] == 0, "the table holds exactly 256 glyphs");

struct Utf8 {
  char bytes[4];
  uint8_t length;
};

constexpr Utf8 EncodeUtf8(char32_t c) {
  if (c < 0x80) return {{char(c)}, 1};
  if (c < 0x800) return {{char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))}, 2};
  return {{char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))}, 3};
}

constexpr std::array<Utf8, 256> kGlyphUtf8 = [] {
  std::array<Utf8, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = EncodeUtf8(kGlyphs[i]);
  return table;
}();

struct Mapping {
  char32_t code_point;
  uint8_t byte;
};

// Every code point that has a glyph, sorted for a binary search. The blank of code 0 is left out,
// so that a typed space is 32.
constexpr std::array<Mapping, 255> kByCodePoint = [] {
  std::array<Mapping, 255> table{};
  for (int i = 1; i < 256; ++i) table[i - 1] = {kGlyphs[i], uint8_t(i)};
  std::sort(table.begin(), table.end(),
            [](const Mapping& a, const Mapping& b) { return a.code_point < b.code_point; });
  return table;
}();

}  // namespace

std::string_view GlyphUtf8(uint8_t byte) {
  const Utf8& glyph = kGlyphUtf8[byte];
  return {glyph.bytes, glyph.length};
}

int Cp437FromUnicode(char32_t code_point) {
  auto found =
      std::lower_bound(kByCodePoint.begin(), kByCodePoint.end(), code_point,
                       [](const Mapping& mapping, char32_t c) { return mapping.code_point < c; });
  if (found == kByCodePoint.end() || found->code_point != code_point) return -1;
  return found->byte;
}

}  // namespace qor
