// The rules of the screen model, as the PC console keeps them: wrap right after the last column,
// scroll on a line end in the bottom row, BS never past column 1, clear, moves outside ignored,
// and the colour sent to the terminal only when it changes.
#include "form/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/console.h"
#include "form/cp437.h"
#include "tests/support/fake_form_system.h"
#include "tests/support/vterm_screen.h"

namespace qor {

namespace {

// A small screen, so that wrapping and scrolling are a few characters away.
class ScreenModel : public testing::Test {
 protected:
  void SetUp() override { ResetScreen(10, 4, false); }

  static void Write(const std::string& text) {
    for (char c : text) ScreenWrite(uint8_t(c));
  }
  static void ExpectCursor(int column, int row) {
    EXPECT_EQ(Form.screen.cursor_column, column);
    EXPECT_EQ(Form.screen.cursor_row, row);
  }
  // Takes the bytes for the terminal, as the console does after each operation.
  static std::string TakeOutput() {
    std::string output(Form.screen.output);
    Form.screen.output.clear();
    return output;
  }
};

TEST_F(ScreenModel, WrapsRightAfterTheLastColumn) {
  Write("012345678");
  ExpectCursor(10, 1);
  Write("9");
  ExpectCursor(1, 2);  // at once, not at the next character
  EXPECT_EQ(CellAt(10, 1).character, '9');
  Write("A");
  EXPECT_EQ(CellAt(1, 2).character, 'A');
  EXPECT_EQ(ScreenRowTrimmed(1), "0123456789");
  EXPECT_EQ(ScreenRowTrimmed(2), "A");
  // The terminal is moved on explicitly, so its own deferred wrap never comes into play.
  EXPECT_EQ(TakeOutput(), "\x1b[39m0123456789\r\nA");
}

TEST_F(ScreenModel, TheBottomRightCellScrollsAtOnce) {
  Write("top");
  ScreenMoveCursor(1, 4);
  Write("0123456789");
  ExpectCursor(1, 4);
  EXPECT_EQ(ScreenRowTrimmed(1), "");  // "top" scrolled away
  EXPECT_EQ(ScreenRowTrimmed(3), "0123456789");
  EXPECT_EQ(ScreenRowTrimmed(4), "");
}

TEST_F(ScreenModel, ALineEndInTheBottomRowScrollsAndBlanksTheNewRowInTheCurrentColour) {
  for (const char* text : {"one\r\n", "two\r\n", "three\r\n"}) Write(text);
  ScreenSetInk(LightRed);
  Write("four");
  ScreenSetInk(Blue);
  Write("\r\n");
  ExpectCursor(1, 4);
  EXPECT_EQ(ScreenRowTrimmed(1), "two");
  EXPECT_EQ(ScreenRowTrimmed(2), "three");
  EXPECT_EQ(ScreenRowTrimmed(3), "four");
  EXPECT_EQ(InkAt(1, 3), LightRed);
  for (int column = 1; column <= 10; ++column) {
    EXPECT_EQ(CellAt(column, 4).character, ' ');
    EXPECT_EQ(InkAt(column, 4), Blue);
  }
}

TEST_F(ScreenModel, CarriageReturnAndLineFeedAreTheirHalvesOfALineEnd) {
  Write("abcd");
  Write("\n");
  ExpectCursor(5, 2);  // down, same column
  Write("\r");
  ExpectCursor(1, 2);
  Write("xy");
  EXPECT_EQ(ScreenRowTrimmed(1), "abcd");
  EXPECT_EQ(ScreenRowTrimmed(2), "xy");
}

TEST_F(ScreenModel, BackspaceStepsLeftWithoutErasingAndNeverLeavesColumnOne) {
  Write("abc");
  TakeOutput();
  Write("\b");
  ExpectCursor(3, 1);
  EXPECT_EQ(CellAt(3, 1).character, 'c');
  EXPECT_EQ(TakeOutput(), "\b");
  Write("\b\b\b\b");
  ExpectCursor(1, 1);
  EXPECT_EQ(TakeOutput(), "\b\b");  // nothing for the steps that found column 1
  // Column 1 of a wrapped row: BS does not go back to the row above.
  ScreenMoveCursor(1, 3);
  TakeOutput();
  Write("\b");
  ExpectCursor(1, 3);
  EXPECT_EQ(TakeOutput(), "");
}

TEST_F(ScreenModel, BellSoundsAndMovesNothing) {
  Write("ab");
  TakeOutput();
  Write("\a");
  ExpectCursor(3, 1);
  EXPECT_EQ(ScreenRowTrimmed(1), "ab");
  EXPECT_EQ(TakeOutput(), "\a");
}

TEST_F(ScreenModel, ClearBlanksEveryCellInTheCurrentColourAndHomesTheCursor) {
  ScreenSetInk(LightCyan);
  Write("0123456789abcdefghij");
  ScreenMoveCursor(4, 3);
  ScreenSetInk(Yellow);
  ScreenClear();
  ExpectCursor(1, 1);
  for (int row = 1; row <= 4; ++row) {
    for (int column = 1; column <= 10; ++column) {
      EXPECT_EQ(CellAt(column, row).character, ' ');
      EXPECT_EQ(InkAt(column, row), Yellow);
    }
  }
  EXPECT_EQ(CurrentAttribute(), Yellow);
}

TEST_F(ScreenModel, AMoveOutsideTheScreenIsIgnored) {
  ScreenMoveCursor(3, 2);
  TakeOutput();
  const int outside[][2] = {{0, 1}, {11, 1}, {1, 0}, {1, 5}, {-1, 2}, {0, 0}, {11, 5}};
  for (const auto& place : outside) {
    ScreenMoveCursor(place[0], place[1]);
    ExpectCursor(3, 2);
  }
  EXPECT_EQ(TakeOutput(), "");
  ScreenMoveCursor(10, 4);  // the last cell is inside
  ExpectCursor(10, 4);
  EXPECT_EQ(TakeOutput(), "\x1b[4;10H");
}

// Every width of number a position can have, up to the largest screen.
TEST(ScreenMoves, EachPositionAsItsDigits) {
  ResetScreen(255, 255, false);
  const struct {
    int column, row;
    const char* bytes;
  } moves[] = {{1, 1, "\x1b[1;1H"},     {9, 10, "\x1b[10;9H"},       {10, 99, "\x1b[99;10H"},
               {100, 7, "\x1b[7;100H"}, {255, 255, "\x1b[255;255H"}, {200, 109, "\x1b[109;200H"}};
  for (const auto& move : moves) {
    Form.screen.output.clear();
    ScreenMoveCursor(move.column, move.row);
    EXPECT_EQ(Form.screen.output, move.bytes);
  }
}

TEST_F(ScreenModel, AColourAlreadyInForceIsNotSentAgain) {
  ScreenSetInk(LightRed);
  Write("ab");
  EXPECT_EQ(TakeOutput(),
            "\x1b[91m"
            "ab");
  ScreenSetInk(LightRed);
  Write("c");
  EXPECT_EQ(TakeOutput(), "c");
  // A colour set and replaced before anything is drawn in it is never sent.
  ScreenSetInk(LightBlue);
  ScreenSetInk(LightRed);
  Write("d");
  EXPECT_EQ(TakeOutput(), "d");
  // Controls draw nothing, so they send no colour.
  ScreenSetInk(Blue);
  Write("\r\n\b\a");
  EXPECT_EQ(TakeOutput(), "\r\n\a");
  Write("e");
  EXPECT_EQ(TakeOutput(),
            "\x1b[34m"
            "e");
}

TEST(ScreenColours, EachPcColourAsItsSgr) {
  const char* const ansi[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                                "90", "94", "92", "96", "91", "95", "93", "97"};
  const char* const vga[16] = {"0;0;0",     "0;0;170",    "0;170;0",    "0;170;170",
                               "170;0;0",   "170;0;170",  "170;85;0",   "170;170;170",
                               "85;85;85",  "85;85;255",  "85;255;85",  "85;255;255",
                               "255;85;85", "255;85;255", "255;255;85", "255;255;255"};
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    ResetScreen(80, 25, false);
    ScreenSetInk(uint8_t(colour));
    ScreenWrite('x');
    EXPECT_EQ(Form.screen.output, std::string("\x1b[") + ansi[colour] + "mx");
    ResetScreen(80, 25, true);
    ScreenSetInk(uint8_t(colour));
    ScreenWrite('x');
    EXPECT_EQ(Form.screen.output, std::string("\x1b[38;2;") + vga[colour] + "mx");
    EXPECT_EQ(CurrentAttribute(), colour);
  }
  // Before a colour is set: the terminal's own foreground, counted as LightGray on Black.
  ResetScreen(80, 25, true);
  EXPECT_EQ(CurrentAttribute(), 0x07);
  ScreenWrite('x');
  EXPECT_EQ(Form.screen.output, "\x1b[39mx");
}

// Everything but BEL, BS, CR and LF is drawn as its glyph, so no stored or typed byte can reach
// the terminal as a control of its own.
TEST(ScreenCharacters, EveryOtherCodeIsDrawnAsItsGlyph) {
  for (int code = 0; code < 256; ++code) {
    if (code == 7 || code == 8 || code == 10 || code == 13) continue;
    SCOPED_TRACE(code);
    ResetScreen(80, 25, false);
    ScreenWrite('-');
    Form.screen.output.clear();
    ScreenWrite(uint8_t(code));
    EXPECT_EQ(Form.screen.output, GlyphUtf8(uint8_t(code)));
    for (char byte : Form.screen.output) {
      EXPECT_TRUE(uint8_t(byte) >= 0x20 && uint8_t(byte) != 0x7F) << "raw control sent";
    }
    EXPECT_EQ(CellAt(2, 1).character, code);
    EXPECT_EQ(Form.screen.cursor_column, 3);
  }
}

// On a board's wire the bright colours are bold with 30-37, and a normal colour after a bright
// one (or before bold is known) resets bold with SGR 0, which every board terminal knows.
TEST(ScreenColours, BrightAsBoldOnACodePage437Wire) {
  struct Step {
    int ink;  // kDefaultInk for the terminal's own
    const char* sent;
  };
  const std::vector<Step> steps = {
      {LightCyan, "\x1b[1;36m"}, {LightBlue, "\x1b[1;34m"}, {Blue, "\x1b[0;34m"},
      {Cyan, "\x1b[36m"},        {DarkGray, "\x1b[1;30m"},  {LightRed, "\x1b[1;31m"},
      {kDefaultInk, "\x1b[0m"},  {Red, "\x1b[31m"},         {White, "\x1b[1;37m"},
      {LightGray, "\x1b[0;37m"}, {Brown, "\x1b[33m"},       {Yellow, "\x1b[1;33m"},
  };
  ResetScreen(80, 25, true);  // 24-bit colour is not for a board's caller
  ScreenSpeakCp437();
  ScreenSetInk(Green);
  ScreenWrite('x');
  EXPECT_EQ(Form.screen.output, "\x1b[0;32mx") << "bold is not known before the first SGR";
  for (const Step& step : steps) {
    Form.screen.output.clear();
    ScreenSetInk(uint8_t(step.ink));
    ScreenWrite('x');
    EXPECT_EQ(EscapeBytes(Form.screen.output), EscapeBytes(std::string(step.sent) + "x"))
        << "ink " << step.ink;
  }
  // A redraw does not know what ran meanwhile: its first normal colour resets bold.
  ScreenSetInk(Red);
  ScreenClear();
  Form.screen.output.clear();
  ScreenRedraw();
  EXPECT_EQ(Form.screen.output.find("\x1b[1;3"), std::string::npos);
  EXPECT_EQ(Form.screen.output.substr(0, 13), "\x1b[1;1H\x1b[0;31m");
}

TEST(ScreenCharacters, EachCharacterIsOneByteOnACodePage437Wire) {
  for (int code = 0; code < 256; ++code) {
    if (code == 7 || code == 8 || code == 10 || code == 13) continue;
    SCOPED_TRACE(code);
    ResetScreen(80, 25, false);
    ScreenSpeakCp437();
    ScreenWrite('-');
    Form.screen.output.clear();
    ScreenWrite(uint8_t(code));
    std::string expected = code == 0                  ? " "
                           : code < 32 || code == 127 ? "?"
                                                      : std::string(1, char(code));
    EXPECT_EQ(EscapeBytes(Form.screen.output), EscapeBytes(expected));
    EXPECT_EQ(CellAt(2, 1).character, code);
  }
}

}  // namespace

}  // namespace qor
