// The renderer checked against a real terminal emulator: random console operations change the
// screen model, the bytes they produce go into libvterm, and both screens must then agree on every
// character, the colour of every visible character, and the cursor.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "form/cp437.h"
#include "form/screen.h"
#include "tests/support/vterm_screen.h"

namespace qor {

namespace {

// The terminal layer turns autowrap off before the form draws anything.
constexpr char kAutowrapOff[] = "\x1b[?7l";

struct Size {
  int columns;
  int rows;
  int rounds;
};

// The first byte of the output that is neither text, nor BEL, BS, CR, LF, nor one of the
// renderer's own sequences (CSI with digits and ';' ending in H, J or m): "" when there is none.
// Anything else would let a typed or stored character act on the terminal.
std::string ForeignControl(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = bytes[i];
    if (c == 0x1B) {
      size_t end = bytes.find_first_not_of("0123456789;", i + 2);
      if (i + 1 < bytes.size() && bytes[i + 1] == '[' && end != std::string::npos &&
          (bytes[end] == 'H' || bytes[end] == 'J' || bytes[end] == 'm')) {
        i = end;
        continue;
      }
    } else if (c >= 0x20 && c != 0x7F) {
      continue;
    } else if (c == 7 || c == 8 || c == 10 || c == 13) {
      continue;
    }
    return "byte " + std::to_string(c) + " at " + std::to_string(i) + " in \"" +
           EscapeBytes(bytes.substr(i > 20 ? i - 20 : 0, 40)) + "\"";
  }
  return "";
}

// The three ways the renderer can speak: the 16 ANSI colours, 24-bit colour, and the code page
// 437 wire of a board (its own bytes, bright colours as bold).
enum class Wire { kAnsi, kTrueColour, kCp437 };

const char* WireName(Wire wire) {
  return wire == Wire::kAnsi ? "ANSI" : wire == Wire::kTrueColour ? "true colour" : "cp437";
}

// The model and an emulator that reads the wire's bytes.
void ResetBoth(int columns, int rows, Wire wire, VtermScreen& terminal) {
  ResetScreen(columns, rows, wire == Wire::kTrueColour);
  if (wire == Wire::kCp437) {
    ScreenSpeakCp437();
    terminal.SpeakCp437();
  }
  terminal.Feed(kAutowrapOff);
}

// What the terminal must show for a cell of the model: its glyph, except that a code page 437
// wire sends the control codes and DEL as "?", never raw.
std::string ShownGlyph(uint8_t character) {
  if (Form.screen.cp437 && character != 0 && (character < 32 || character == 127)) return "?";
  return std::string(GlyphUtf8(character));
}

// Hands what the model produced so far to the emulator; "" or the foreign control byte found.
std::string Flush(VtermScreen& terminal) {
  std::string foreign = ForeignControl(Form.screen.output);
  terminal.Feed(Form.screen.output);
  Form.screen.output.clear();
  return foreign;
}

std::string CursorDifference(const VtermScreen& terminal) {
  const Screen& s = Form.screen;
  if (terminal.CursorColumn() == s.cursor_column && terminal.CursorRow() == s.cursor_row) return "";
  char text[96];
  std::snprintf(text, sizeof text, "cursor: model %d,%d, terminal %d,%d", s.cursor_column,
                s.cursor_row, terminal.CursorColumn(), terminal.CursorRow());
  return text;
}

// The first cell where the emulator shows something else than the model, or "".
std::string FirstDifference(const VtermScreen& terminal) {
  const Screen& s = Form.screen;
  for (int row = 1; row <= s.rows; ++row) {
    for (int column = 1; column <= s.columns; ++column) {
      const Cell& cell = CellAt(column, row);
      std::string glyph = ShownGlyph(cell.character);
      std::string shown = terminal.CharAt(column, row);
      int ink = cell.ink == kDefaultInk ? -1 : cell.ink;
      bool visible = glyph != " ";
      if (shown != glyph || (visible && terminal.InkAt(column, row) != ink)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "cell %d,%d: model byte %d '%s' ink %d, terminal '%s' ink %d", column, row,
                      cell.character, glyph.c_str(), ink, shown.c_str(),
                      terminal.InkAt(column, row));
        return text;
      }
    }
  }
  return CursorDifference(terminal);
}

// One random console operation, applied to the model; its description goes into the log. The
// result is what Flush found, for an operation that has to flush on its own.
std::string RandomOperation(std::mt19937& random, VtermScreen& terminal,
                            std::vector<std::string>& log) {
  const Screen& s = Form.screen;
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  char text[64];
  int kind = pick(0, 99);
  if (kind < 35) {  // any byte, control codes included
    int code = pick(0, 255);
    ScreenWrite(uint8_t(code));
    std::snprintf(text, sizeof text, "write %d", code);
  } else if (kind < 50) {  // a run of text, long enough to reach the last column
    int length = pick(1, s.columns + 5);
    for (int i = 0; i < length; ++i) ScreenWrite(uint8_t(pick(32, 255)));
    std::snprintf(text, sizeof text, "write %d printable", length);
  } else if (kind < 58) {
    ScreenWrite(13);
    ScreenWrite(10);
    std::snprintf(text, sizeof text, "line end");
  } else if (kind < 62) {  // a line end on the bottom row scrolls
    ScreenMoveCursor(pick(1, s.columns), s.rows);
    ScreenWrite(13);
    ScreenWrite(10);
    std::snprintf(text, sizeof text, "line end on the bottom row");
  } else if (kind < 66) {
    ScreenMoveCursor(1, pick(1, s.rows));
    ScreenWrite(8);
    std::snprintf(text, sizeof text, "BS in column 1");
  } else if (kind < 70) {
    ScreenWrite(8);
    std::snprintf(text, sizeof text, "BS");
  } else if (kind < 75) {  // the last column, then one or two characters
    int row = pick(1, s.rows);
    ScreenMoveCursor(s.columns, row);
    int count = pick(1, 2);
    for (int i = 0; i < count; ++i) ScreenWrite(uint8_t(pick(33, 126)));
    std::snprintf(text, sizeof text, "%d in the last column of row %d", count, row);
  } else if (kind < 78) {
    ScreenMoveCursor(s.columns, s.rows);
    int count = pick(1, 2);
    for (int i = 0; i < count; ++i) ScreenWrite(uint8_t(pick(33, 126)));
    std::snprintf(text, sizeof text, "%d in the bottom-right cell", count);
  } else if (kind < 85) {
    int column = pick(1, s.columns), row = pick(1, s.rows);
    ScreenMoveCursor(column, row);
    std::snprintf(text, sizeof text, "move %d,%d", column, row);
  } else if (kind < 88) {  // outside: ignored
    int column = pick(0, 1) ? pick(-3, 0) : s.columns + pick(1, 3);
    int row = pick(0, 1) ? pick(-3, s.rows + 3) : pick(1, s.rows);
    if (pick(0, 1)) std::swap(column, row);
    ScreenMoveCursor(column, row);
    std::snprintf(text, sizeof text, "move outside %d,%d", column, row);
  } else if (kind < 97) {
    int ink = pick(0, 40) == 0 ? kDefaultInk : pick(0, 15);
    ScreenSetInk(uint8_t(ink));
    std::snprintf(text, sizeof text, "ink %d", ink);
  } else if (kind < 98) {
    ScreenClear();
    std::snprintf(text, sizeof text, "clear");
  } else {
    // A stop and continue: the terminal layer gave the terminal back (colours reset, autowrap
    // on), the shell wrote on it, raw mode came back, and the form draws everything again.
    std::string foreign = Flush(terminal);
    terminal.Feed("\x1b[0m\x1b[?7h\r\n[1]+  Stopped  qorapp\r\n$ fg\r\n\x1b[?7l");
    ScreenRedraw();
    log.push_back("stop, continue and redraw");
    return foreign;
  }
  log.push_back(text);
  return "";
}

std::string LastOperations(const std::vector<std::string>& log) {
  std::string text;
  size_t from = log.size() > 12 ? log.size() - 12 : 0;
  for (size_t i = from; i < log.size(); ++i)
    text += "  " + std::to_string(i) + ": " + log[i] + "\n";
  return text;
}

// One seeded round; the difference found, or "".
std::string RunRound(const Size& size, uint32_t seed) {
  std::mt19937 random(seed);
  Wire wire = Wire(seed % 3);
  VtermScreen terminal(size.columns, size.rows);
  ResetBoth(size.columns, size.rows, wire, terminal);
  std::vector<std::string> log;
  constexpr int kOperations = 250;
  constexpr int kFullCompareEvery = 10;
  for (int i = 0; i < kOperations; ++i) {
    std::string difference = RandomOperation(random, terminal, log);
    if (difference.empty()) difference = Flush(terminal);
    // The cursor after every operation, every cell now and then and at the end.
    if (difference.empty()) {
      difference = (i % kFullCompareEvery == 0 || i == kOperations - 1)
                       ? FirstDifference(terminal)
                       : CursorDifference(terminal);
    }
    if (!difference.empty()) {
      return difference + " (" + WireName(wire) + ")\nlast operations:\n" + LastOperations(log) +
             "terminal:\n" + terminal.Dump();
    }
  }
  return "";
}

class ScreenRender : public testing::TestWithParam<Size> {};

TEST_P(ScreenRender, TerminalShowsWhatTheModelHolds) {
  const Size& size = GetParam();
  for (int round = 0; round < size.rounds; ++round) {
    uint32_t seed = uint32_t(size.columns * 100003 + size.rows * 1009 + round);
    std::string difference = RunRound(size, seed);
    ASSERT_TRUE(difference.empty())
        << "seed " << seed << " at " << size.columns << "x" << size.rows << ": " << difference;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenRender,
                         testing::Values(Size{80, 25, 120}, Size{40, 10, 250}, Size{132, 50, 40},
                                         Size{1, 1, 100}),
                         [](const testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.columns) + "x" +
                                  std::to_string(info.param.rows);
                         });

// Every byte value on one screen, so that each glyph is checked at least once whatever the seeds
// draw: all 256 in each colour, on every wire.
TEST(ScreenRenderGlyphs, EveryByteInEveryColour) {
  for (Wire wire : {Wire::kAnsi, Wire::kTrueColour, Wire::kCp437}) {
    VtermScreen terminal(80, 25);
    ResetBoth(80, 25, wire, terminal);
    for (int ink = 0; ink <= 16; ++ink) {
      ScreenClear();
      ScreenSetInk(uint8_t(ink));
      for (int code = 0; code < 256; ++code) {
        if (code == 7 || code == 8 || code == 10 || code == 13) continue;
        ScreenWrite(uint8_t(code));
      }
      std::string difference = Flush(terminal);
      if (difference.empty()) difference = FirstDifference(terminal);
      ASSERT_TRUE(difference.empty())
          << "ink " << ink << " " << WireName(wire) << ": " << difference;
    }
  }
}

// Without colour (NO_COLOR) the terminal shows no colour at all, only the bright colours as bold,
// and the text, positions and glyphs stay those of the model.
TEST(ScreenRenderMonochrome, BrightColoursAreBoldAndNoColourIsSent) {
  for (bool true_colour : {false, true}) {
    ResetScreen(80, 25, true_colour);
    ScreenWithoutColour();
    VtermScreen terminal(80, 25);
    terminal.Feed(kAutowrapOff);
    ScreenClear();
    // Every colour twice, so that a change of intensity and a change of colour alone both occur.
    const uint8_t inks[] = {kDefaultInk, 0, 1, 9, 12, 4, 7, 8, 15, 16, 14, 2, 10, 3, 11, 5, 13, 6};
    for (uint8_t ink : inks) {
      ScreenSetInk(ink);
      ScreenWrite('A');
      ScreenWrite('b');
    }
    const std::string sent(Form.screen.output);
    terminal.Feed(sent);
    Form.screen.output.clear();
    for (const char* colour : {"\x1b[3", "\x1b[9", "\x1b[38"}) {
      EXPECT_EQ(sent.find(colour), std::string::npos) << EscapeBytes(sent);
    }
    for (size_t i = 0; i < std::size(inks); ++i) {
      bool bright = inks[i] >= 8 && inks[i] < 16;
      for (int column : {int(2 * i + 1), int(2 * i + 2)}) {
        EXPECT_EQ(terminal.InkAt(column, 1), -1) << "ink " << int(inks[i]);
        EXPECT_EQ(terminal.BoldAt(column, 1), bright) << "ink " << int(inks[i]);
        EXPECT_EQ(terminal.CharAt(column, 1), column % 2 == 1 ? "A" : "b");
      }
    }
    EXPECT_EQ(terminal.CursorColumn(), int(2 * std::size(inks) + 1));
  }
}

}  // namespace

}  // namespace qor
