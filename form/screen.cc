// The screen model and its renderer. Escape sequences sent:
//   ESC[2J          erase the whole screen (the background stays the terminal's)
//   ESC[row;colH    move the cursor
//   ESC[39m         the terminal's default foreground
//   ESC[3Nm, 9Nm    ANSI colour N (PC colours 0-7 and 8-15 in the ANSI order)
//   ESC[38;2;r;g;bm the exact VGA colour, where the terminal takes 24-bit colour
//   ESC[1m, ESC[22m bold and normal for the bright and the other colours, where no colour is sent
//   CR, LF, BS, BEL as themselves; every other byte as the UTF-8 form of its glyph.
// On a code page 437 wire (board software and its callers):
//   ESC[1;3Nm       a bright colour as bold with ANSI colour N
//   ESC[0;3Nm       a normal colour where bold may be on (SGR 0: older terminals know no 22)
//   ESC[0m          the terminal's default foreground
//   each character as its own byte; a blank for code 0, and "?" for the other control codes
//   and DEL, which a terminal would act on instead of showing.
// Autowrap is off (the terminal layer sets it), so after a character in the last column the
// renderer moves the cursor on itself and the terminal never holds a deferred wrap.
#include "form/screen.h"

#include <algorithm>
#include <string_view>

#include "form/cp437.h"

namespace qor {

namespace {

// A byte and a few bytes for the terminal.
void Send(char byte) {
  Form.screen.output += byte;
}

void Send(std::string_view bytes) {
  Form.screen.output += bytes;
}

// PC colour order to ANSI colour order (blue and red, cyan and brown trade places).
constexpr int kAnsiIndex[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The SGR of each ink in that order, 0-7 as 30-37 and 8-15 as 90-97, then the terminal's own
// foreground (kDefaultInk).
constexpr std::string_view kInkSgr[17] = {
    "\x1b[30m", "\x1b[34m", "\x1b[32m", "\x1b[36m", "\x1b[31m", "\x1b[35m",
    "\x1b[33m", "\x1b[37m", "\x1b[90m", "\x1b[94m", "\x1b[92m", "\x1b[96m",
    "\x1b[91m", "\x1b[95m", "\x1b[93m", "\x1b[97m", "\x1b[39m",
};
static_assert(kDefaultInk == 16);

constexpr uint8_t kVgaRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The decimal digits of a number (a row, a column, a colour level), without a formatter: the
// renderer runs for every change of the screen.
void AppendDecimal(std::string* out, unsigned value) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = char('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) *out += digits[--count];
}

// ESC[row;columnH.
void AppendCursorPosition(std::string* out, int column, int row) {
  *out += "\x1b[";
  AppendDecimal(out, unsigned(row));
  *out += ';';
  AppendDecimal(out, unsigned(column));
  *out += 'H';
}

// Every cell of the model the same. Unrolled: the screen is filled twice before the first screen
// is drawn (its reset and its clear).
void FillCells(Cell value) {
  Cell* cell = Form.screen.cells.data();
  size_t count = Form.screen.cells.size();
#pragma GCC unroll 8
  for (size_t i = 0; i < count; ++i) cell[i] = value;
}

Cell& MutableCell(int column, int row) {
  Screen& s = Form.screen;
  return s.cells[size_t(row - 1) * s.columns + (column - 1)];
}

// The SGR of an ink where bright colours are bold; before the first SGR (and after a redraw)
// the terminal's bold is not known, so a normal colour then resets it too.
void SendBoldBrightInk(uint8_t ink, int terminal_ink) {
  std::string& out = Form.screen.output;
  bool bold_may_be_on = terminal_ink < 0 || (terminal_ink >= 8 && terminal_ink < 16);
  if (ink == kDefaultInk) {
    out += "\x1b[0m";
    return;
  }
  out += ink >= 8 ? "\x1b[1;3" : bold_may_be_on ? "\x1b[0;3" : "\x1b[3";
  out += char('0' + kAnsiIndex[ink & 7]);
  out += 'm';
}

bool IsBright(int ink) {
  return ink >= 8 && ink < 16;
}

void SendInk(uint8_t ink) {
  Screen& s = Form.screen;
  if (s.terminal_ink == ink) return;
  if (s.monochrome) {
    // As on a monochrome display: only the intensity tells the colours apart.
    if (s.terminal_ink < 0 || IsBright(s.terminal_ink) != IsBright(ink)) {
      s.output += IsBright(ink) ? "\x1b[1m" : "\x1b[22m";
    }
    s.terminal_ink = ink;
    return;
  }
  if (s.bold_bright) {
    SendBoldBrightInk(ink, s.terminal_ink);
  } else if (s.true_colour && ink != kDefaultInk) {
    const uint8_t* rgb = kVgaRgb[ink];
    s.output += "\x1b[38;2";
    for (int level = 0; level < 3; ++level) {
      s.output += ';';
      AppendDecimal(&s.output, rgb[level]);
    }
    s.output += 'm';
  } else {
    s.output += kInkSgr[ink];
  }
  s.terminal_ink = ink;
}

// A character as the terminal gets it.
void SendGlyph(uint8_t code) {
  Screen& s = Form.screen;
  if (code >= 32 && code < 127) {
    Send(char(code));  // printable ASCII is its own byte on every wire
  } else if (!s.cp437) {
    Send(GlyphUtf8(code));
  } else if (code == 0) {
    Send(' ');
  } else if (code < 32 || code == 127) {
    Send('?');
  } else {
    Send(char(code));
  }
}

void SendCursorPosition() {
  AppendCursorPosition(&Form.screen.output, Form.screen.cursor_column, Form.screen.cursor_row);
}

// Scrolls the model up one row; the new bottom row is blank in the current colour.
void ScrollUp() {
  Screen& s = Form.screen;
  std::copy(s.cells.begin() + s.columns, s.cells.end(), s.cells.begin());
  std::fill(s.cells.end() - s.columns, s.cells.end(), Cell{' ', s.ink});
}

void LineFeed() {
  Screen& s = Form.screen;
  if (s.cursor_row == s.rows) {
    ScrollUp();
  } else {
    ++s.cursor_row;
  }
  Send('\n');
}

}  // namespace

void ResetScreen(int columns, int rows, bool true_colour) {
  Screen& s = Form.screen;
  s.columns = columns;
  s.rows = rows;
  s.cells.resize(size_t(columns) * rows);
  FillCells(Cell{});
  s.cursor_column = 1;
  s.cursor_row = 1;
  s.ink = kDefaultInk;
  s.true_colour = true_colour;
  s.cp437 = false;
  s.bold_bright = false;
  s.monochrome = false;
  s.terminal_ink = -1;
  s.output.clear();
}

void ScreenSpeakCp437() {
  Form.screen.cp437 = true;
  Form.screen.bold_bright = true;
  Form.screen.true_colour = false;
}

void ScreenWithoutColour() {
  Form.screen.monochrome = true;
}

const Cell& CellAt(int column, int row) {
  return MutableCell(column, row);
}

uint8_t CurrentAttribute() {
  return Form.screen.ink == kDefaultInk ? 0x07 : Form.screen.ink;
}

void ScreenClear() {
  Screen& s = Form.screen;
  FillCells(Cell{' ', s.ink});
  s.cursor_column = 1;
  s.cursor_row = 1;
  s.output += "\x1b[2J\x1b[H";
}

void ScreenSetInk(uint8_t ink) {
  Form.screen.ink = ink;
}

void ScreenMoveCursor(int column, int row) {
  Screen& s = Form.screen;
  if (column < 1 || column > s.columns || row < 1 || row > s.rows) return;
  s.cursor_column = column;
  s.cursor_row = row;
  SendCursorPosition();
}

void ScreenWrite(uint8_t code) {
  Screen& s = Form.screen;
  switch (code) {
    case 7:
      Send('\a');
      return;
    case 8:
      if (s.cursor_column > 1) {
        --s.cursor_column;
        Send('\b');
      }
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      s.cursor_column = 1;
      Send('\r');
      return;
  }
  if (s.terminal_ink != s.ink) SendInk(s.ink);
  MutableCell(s.cursor_column, s.cursor_row) = Cell{code, s.ink};
  SendGlyph(code);
  if (s.cursor_column < s.columns) {
    ++s.cursor_column;
  } else {
    s.cursor_column = 1;
    Send('\r');
    LineFeed();
  }
}

void ScreenWriteText(std::string_view text) {
  Screen& s = Form.screen;
  const char* next = text.data();
  const char* end = next + text.size();
  while (next < end) {
    uint8_t code = uint8_t(*next);
    if (code < 32 || code >= 127 || s.cursor_column >= s.columns) {
      ScreenWrite(code);
      ++next;
      continue;
    }
    // A run of printable ASCII that ends before the last column is its own bytes on every wire
    // and moves the cursor on by its length: the common case, drawn in one piece.
    if (s.terminal_ink != s.ink) SendInk(s.ink);
    Cell* cell = &MutableCell(s.cursor_column, s.cursor_row);
    const char* start = next;
    const char* stop = next + std::min<ptrdiff_t>(end - next, s.columns - s.cursor_column);
    do {
      *cell++ = Cell{uint8_t(*next), s.ink};
      ++next;
    } while (next < stop && uint8_t(*next) >= 32 && uint8_t(*next) < 127);
    s.output.append(start, size_t(next - start));
    s.cursor_column += int(next - start);
  }
}

void ScreenRedraw(int visible_columns, int visible_rows) {
  Screen& s = Form.screen;
  s.terminal_ink = -1;  // whatever ran meanwhile may have left another colour
  // Rows and columns the terminal cannot show are left out: a row past its bottom would be drawn
  // over its last row, a column past its edge over its last column.
  int rows = std::min(s.rows, visible_rows);
  int columns = std::min(s.columns, visible_columns);
  for (int row = 1; row <= rows; ++row) {
    AppendCursorPosition(&s.output, 1, row);
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = CellAt(column, row);
      SendInk(cell.ink);
      SendGlyph(cell.character);
    }
  }
  SendCursorPosition();
}

}  // namespace qor
