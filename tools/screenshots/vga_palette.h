// The 16 colours of the VGA text mode, in PC colour order (0 Black ... 15 White), and the
// mapping from the ANSI colour numbers a terminal reports back to PC colours.
#pragma once

#include <cstdint>

namespace qor {

struct Rgb {
  uint8_t red, green, blue;
};

// The VGA's own levels: 00, 55, AA and FF; Brown is AA5500, not dark yellow.
inline constexpr Rgb kVgaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

inline constexpr int kPcBlack = 0;
inline constexpr int kPcLightGray = 7;

// ANSI numbers red and blue the other way round from the PC: ANSI 1 is red (PC 4), ANSI 4
// blue (PC 1), ANSI 3 yellow/brown (PC 6), ANSI 6 cyan (PC 3); 8-15 are the bright forms.
inline int PcColourFromAnsi(int ansi) {
  static constexpr int kPcForAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPcForAnsi[ansi & 7] + (ansi & 8);
}

// The PC colour whose VGA value is exactly this, or -1.
inline int PcColourFromRgb(Rgb colour) {
  for (int pc = 0; pc < 16; ++pc) {
    const Rgb& vga = kVgaPalette[pc];
    if (vga.red == colour.red && vga.green == colour.green && vga.blue == colour.blue) return pc;
  }
  return -1;
}

}  // namespace qor
