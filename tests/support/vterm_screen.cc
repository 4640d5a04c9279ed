// The libvterm screen of the end-to-end tests, read back in the PC palette.
#include "tests/support/vterm_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>

#include "form/cp437.h"

using namespace qor;  // the form's text: its rows and code page 437

namespace {

// ANSI colour order to PC colour order (red and blue, brown and cyan trade places). This table and
// the VGA colours below are the tests' own on purpose, apart from the form's renderer (and from
// the picture tool's palette): a fault in the renderer's tables cannot pass as its own check.
constexpr int kPcFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The index is the PC colour that InkAt returns: bit 0 is blue, bit 1 green, bit 2 red and bit 3
// bright. Colour 6 is the exception, brown with half the green instead of dark yellow.
constexpr uint8_t kVgaRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// An RGB colour that is no VGA colour: the program sent something outside the palette.
constexpr int kNotInPalette = -2;

// The lead byte tells the length, and each further byte carries six bits: U+2588 becomes E2 96 88.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// user points to the reply_ member, not to a copy of it, so a handler set after construction is
// found. The test matters because calling an empty std::function throws.
void ForwardReply(const char* bytes, size_t length, void* user) {
  auto* reply = static_cast<std::function<void(std::string_view)>*>(user);
  if (*reply) (*reply)(std::string_view(bytes, length));
}

// Number of UTF-8 characters, for lining up the side-by-side columns.
size_t DisplayLength(const std::string& text) {
  // Continuation bytes have the form 10xxxxxx; every other byte starts a character.
  return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

VtermScreen::VtermScreen(int columns, int rows) : columns_(columns), rows_(rows) {
  // libvterm takes rows before columns, the reverse of this class.
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);  // without it the first write crashes
  // The address of reply_ is handed over for the life of the terminal, so the object must stay
  // where it is; copying is deleted.
  vterm_output_set_callback(vt_, ForwardReply, &reply_);
}

VtermScreen::~VtermScreen() {
  // This frees the screen layer too; screen_ needs no release of its own.
  vterm_free(vt_);
}

void VtermScreen::Resize(int columns, int rows) {
  vterm_set_size(vt_, rows, columns);
  columns_ = columns;
  rows_ = rows;
}

void VtermScreen::Feed(std::string_view bytes) {
  // Nothing to do is a normal case: a telnet read may have held commands only.
  if (bytes.empty()) return;
  if (!cp437_) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    return;
  }
  std::string decoded;
  for (char c : bytes) {
    // ASCII passes unchanged, and with it the escape sequences. Each byte above is a whole
    // character in code page 437, so no state is needed between calls: 0xDB, the full block, goes
    // in as E2 96 88.
    if (uint8_t(c) < 0x80) {
      decoded += c;
    } else {
      decoded += GlyphUtf8(uint8_t(c));
    }
  }
  vterm_input_write(vt_, decoded.data(), decoded.size());
}

std::string VtermScreen::CharAt(int column, int row) const {
  VTermScreenCell cell;
  // libvterm counts from 0, hence the subtraction. A position outside the screen fails the call
  // and reads as a blank, like a cell never written.
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell) || cell.chars[0] == 0)
    return " ";
  std::string text;
  // A cell may hold a base character with combining marks; the list ends at a 0 or when the array
  // is full.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    AppendUtf8(text, cell.chars[i]);
  }
  return text;
}

bool VtermScreen::BoldAt(int column, int row) const {
  VTermScreenCell cell;
  return vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell) && cell.attrs.bold;
}

int VtermScreen::InkAt(int column, int row) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return -1;
  // Must come before the tests below: the default mark is a flag beside the colour's kind, so a
  // default colour would also pass as an indexed or RGB one. The -1 also stands for a position
  // outside the screen.
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&cell.fg)) {
    int index = cell.fg.indexed.idx;
    // On a board caller's terminal bold red (index 4) counts as bright red (12). In UTF-8 mode
    // bold leaves the colour alone, and BoldAt tells it apart.
    if (cp437_ && index < 8 && cell.attrs.bold) index += 8;
    // The low three bits are reordered and the bright bit is kept: ANSI 12, bright blue, gives 4
    // exchanged for 1, plus 8, so PC colour 9.
    if (index < 16) return kPcFromAnsi[index & 7] + (index & 8);
    return kNotInPalette;
  }
  // Direct RGB colours must match exactly: AA 55 00 is 6, while AA 55 01 is outside the palette.
  for (int pc = 0; pc < 16; ++pc) {
    if (cell.fg.rgb.red == kVgaRgb[pc][0] && cell.fg.rgb.green == kVgaRgb[pc][1] &&
        cell.fg.rgb.blue == kVgaRgb[pc][2])
      return pc;
  }
  return kNotInPalette;
}

int VtermScreen::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int VtermScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

std::string VtermScreen::RowText(int row) const {
  std::string text;
  // Built cell by cell, so one column may add several bytes: an offset into the result is not a
  // column number.
  for (int column = 1; column <= columns_; ++column) text += CharAt(column, row);
  return text;
}

std::string VtermScreen::RowTrimmed(int row) const {
  std::string text = RowText(row);
  // In a blank row find_last_not_of gives npos, and adding 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool VtermScreen::RowContains(int row, std::string_view text) const {
  return RowText(row).find(text) != std::string::npos;
}

std::vector<std::pair<std::string, int>> VtermScreen::InkRuns(int row, int first, int last) const {
  std::vector<std::pair<std::string, int>> runs;
  for (int column = first; column <= last; ++column) {
    int ink = InkAt(column, row);
    // Blanks carry a colour like other cells and may start a run of their own. "AB" in 15 followed
    // by "c" in 7 gives {"AB", 15}, {"c", 7}; with first beyond last the result is empty.
    if (runs.empty() || runs.back().second != ink) runs.push_back({"", ink});
    runs.back().first += CharAt(column, row);
  }
  return runs;
}

std::string VtermScreen::Dump() const {
  std::string text;
  char line[32];
  for (int row = 1; row <= rows_; ++row) {
    std::snprintf(line, sizeof line, "%3d|", row);
    text += line;
    text += RowTrimmed(row);
    text += '\n';
  }
  // The column comes first, then the row, both counted from 1.
  std::snprintf(line, sizeof line, "cursor %d,%d\n", CursorColumn(), CursorRow());
  text += line;
  return text;
}

testing::AssertionResult RowsAre(const VtermScreen& screen, int first_row,
                                 const std::vector<std::string>& expected) {
  bool same = true;
  for (size_t i = 0; i < expected.size(); ++i) {
    int row = first_row + int(i);
    // An expected row below the screen counts as a difference and is not read.
    if (row > screen.rows() || screen.RowTrimmed(row) != expected[i]) same = false;
  }
  if (same) return testing::AssertionSuccess();
  std::string message = "screens differ (expected | actual):\n";
  size_t width = 0;
  // Measured in characters, since a line-drawing character takes three bytes but one column.
  for (const std::string& e : expected) width = std::max(width, DisplayLength(e));
  for (int row = 1; row <= screen.rows(); ++row) {
    int index = row - first_row;
    bool have_expected = index >= 0 && size_t(index) < expected.size();
    std::string left = have_expected ? expected[index] : "";
    std::string right = screen.RowTrimmed(row);
    char number[16];
    std::snprintf(number, sizeof number, "%3d", row);
    // The star marks a differing row; rows without an expected text are shown for context and
    // never marked.
    message += (have_expected && left != right) ? '*' : ' ';
    message += number;
    message += " ";
    message += left;
    // left is either empty or one of the texts measured above, so the subtraction cannot go below
    // zero.
    message += std::string(width - DisplayLength(left), ' ');
    message += " | ";
    message += right;
    message += '\n';
  }
  return testing::AssertionFailure() << message;
}

std::string EscapeBytes(std::string_view bytes) {
  std::string text;
  char hex[8];
  // unsigned char matters: as a negative char, a byte above 0x7F would pass the test for control
  // bytes. These bytes go through as they are, which keeps UTF-8 readable.
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      text += "\\e";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      // The named escapes are tested before the general range, which contains them; the bell, for
      // instance, falls through to \x07.
      text += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    } else {
      text += char(c);
    }
  }
  return text;
}
