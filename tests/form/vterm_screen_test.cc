// The emulator screen of the end-to-end tests reads colours back in the PC palette: checked here
// against the fixed SGR forms, so that a slip in the harness cannot hide one in the renderer.
#include "tests/support/vterm_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VtermScreen, ColoursReadBackAsPcColours) {
  struct Case {
    const char* sgr;
    int pc_colour;
  };
  const Case kCases[] = {
      {"\x1b[30m", 0},
      {"\x1b[34m", 1},
      {"\x1b[32m", 2},
      {"\x1b[36m", 3},
      {"\x1b[31m", 4},
      {"\x1b[35m", 5},
      {"\x1b[33m", 6},
      {"\x1b[37m", 7},
      {"\x1b[90m", 8},
      {"\x1b[94m", 9},
      {"\x1b[92m", 10},
      {"\x1b[96m", 11},
      {"\x1b[91m", 12},
      {"\x1b[95m", 13},
      {"\x1b[93m", 14},
      {"\x1b[97m", 15},
      {"\x1b[39m", -1},
      // The exact VGA colours; brown is AA5500, and a colour off the palette is no PC colour.
      {"\x1b[38;2;170;85;0m", 6},
      {"\x1b[38;2;85;85;255m", 9},
      {"\x1b[38;2;255;255;255m", 15},
      {"\x1b[38;2;170;170;0m", -2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(EscapeBytes(c.sgr));
    VtermScreen screen(10, 2);
    screen.Feed(std::string(c.sgr) + "x");
    EXPECT_EQ(screen.InkAt(1, 1), c.pc_colour);
  }
}

TEST(VtermScreen, CellsRowsAndCursor) {
  VtermScreen screen(10, 3);
  // A UTF-8 character split across two writes still lands whole.
  screen.Feed("\x1b[2;3H\xe2\x96");
  screen.Feed("\xa0\x1b[96mab");
  EXPECT_EQ(screen.CharAt(3, 2), "■");
  EXPECT_EQ(screen.CharAt(1, 1), " ");  // never written
  EXPECT_EQ(screen.RowText(2), "  ■ab     ");
  EXPECT_EQ(screen.RowTrimmed(2), "  ■ab");
  EXPECT_EQ(screen.InkRuns(2, 3, 6),
            (std::vector<std::pair<std::string, int>>{{"■", -1}, {"ab", 11}, {" ", -1}}));
  EXPECT_EQ(screen.CursorColumn(), 6);
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_TRUE(RowsAre(screen, 1, {"", "  ■ab", ""}));
  EXPECT_FALSE(RowsAre(screen, 1, {"", "  ■ac"}));
}

TEST(VtermScreen, RepliesReachTheCallback) {
  VtermScreen screen(10, 3);
  std::string replies;
  screen.OnReply([&](std::string_view bytes) { replies.append(bytes); });
  screen.Feed("\x1b[2;4H\x1b[6n");  // where is the cursor?
  EXPECT_EQ(replies, "\x1b[2;4R");
}

}  // namespace
