// Code page 437: the glyph of every byte as UTF-8, and the byte of a typed Unicode character.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor {

// The UTF-8 form of the glyph that code page 437 shows for the byte (code 0 is a blank).
std::string_view GlyphUtf8(uint8_t byte);

// The code page 437 byte that shows the code point, or -1 when it has none.
int Cp437FromUnicode(char32_t code_point);

}  // namespace qor
