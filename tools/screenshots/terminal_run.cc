// The terminal of the picture tool: the pseudo-terminal driver runs the program, libvterm plays
// the terminal and gives its cells in PC colours.
#include "tools/screenshots/terminal_run.h"

#include <vterm.h>

#include "tools/screenshots/vga_palette.h"

namespace qor {

namespace {

// `user` is the run's cursor visibility flag.
int SetTermProp(VTermProp property, VTermValue* value, void* user) {
  // The property is stored through `user`, which Start sets to the address of cursor_visible_.
  // Returning 1 for every property, even those ignored here, tells libvterm that the change is
  // accepted.
  if (property == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(user) = value->boolean;
  return 1;
}

// Static storage matters: libvterm keeps the pointer to this table, not a copy.
const VTermScreenCallbacks kCallbacks = [] {
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = SetTermProp;
  return callbacks;
}();

// The default flags are tested first because a default colour also carries an index or RGB value.
// Indexed colours are renumbered, so ANSI 12 becomes PC 9 (1 + 8); an RGB value must equal a
// palette entry exactly, otherwise the default for that side is used.
int PcColour(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return foreground ? kPcLightGray : kPcBlack;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    return colour.indexed.idx < 16 ? PcColourFromAnsi(colour.indexed.idx) : kPcLightGray;
  }
  int pc = PcColourFromRgb({colour.rgb.red, colour.rgb.green, colour.rgb.blue});
  return pc >= 0 ? pc : foreground ? kPcLightGray : kPcBlack;
}

// U+2500, for example, takes the three-byte branch and gives E2 94 80.
void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    *out += char(c);
  } else if (c < 0x800) {
    *out += char(0xC0 | c >> 6);
    *out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += char(0xE0 | c >> 12);
    *out += char(0x80 | (c >> 6 & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  } else {
    *out += char(0xF0 | c >> 18);
    *out += char(0x80 | (c >> 12 & 0x3F));
    *out += char(0x80 | (c >> 6 & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

// `row` counts from 1 and must lie within the screen, since At checks no range.
std::string RowText(const TextScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= screen.columns; ++column) {
    AppendUtf8(screen.At(column, row).code_point, &text);
  }
  return text;
}

TerminalRun::~TerminalRun() {
  // The process stops before the terminal is freed because its output handler writes into vt_. vt_
  // is null if Start never ran.
  process_.Stop();
  if (vt_ != nullptr) vterm_free(vt_);
}

bool TerminalRun::Start(const TerminalOptions& options) {
  columns_ = options.columns;
  rows_ = options.rows;
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, &cursor_visible_);
  // The reset comes after the callbacks are set, so the initial cursor visibility reaches
  // cursor_visible_ too.
  vterm_screen_reset(screen_, 1);
  process_.OnOutput([this](std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    // Answers of the terminal (to a status request, say) go back to the program.
    char reply[256];
    // A reply longer than the buffer is drained over several passes, until libvterm has nothing
    // left.
    while (size_t length = vterm_output_read(vt_, reply, sizeof reply)) {
      process_.Queue(std::string_view(reply, length));
    }
  });
  PtyLaunch launch{.argv = {options.program},
                   .environment = options.environment,
                   .directory = options.directory,
                   .columns = columns_,
                   .rows = rows_};
  if (!process_.Start(launch)) {
    error_ = process_.error();
    return false;
  }
  return true;
}

bool TerminalRun::Type(std::string_view keys, std::chrono::milliseconds timeout) {
  return process_.Type(keys, timeout);
}

bool TerminalRun::RowsContain(std::string_view text) const {
  // Works on one snapshot and row by row, so text that wraps onto the next row is not found.
  TextScreen screen = Screen();
  for (int row = 1; row <= screen.rows; ++row) {
    if (RowText(screen, row).find(text) != std::string::npos) return true;
  }
  return false;
}

bool TerminalRun::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return process_.WaitUntil([&] { return RowsContain(text); }, timeout);
}

void TerminalRun::Settle(std::chrono::milliseconds quiet, std::chrono::milliseconds longest) {
  process_.Settle(quiet, longest);
}

int TerminalRun::WaitForEnd(std::chrono::milliseconds timeout) {
  ExitResult end = process_.WaitForExit(timeout);
  return end.timed_out || end.signal_number != 0 ? -1 : end.status;
}

// Needs an earlier Start, which creates vt_ and screen_.
TextScreen TerminalRun::Screen() const {
  TextScreen screen;
  screen.columns = columns_;
  screen.rows = rows_;
  screen.cells.resize(size_t(columns_) * size_t(rows_));
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
      TextCell& out = screen.cells[size_t(row) * size_t(columns_) + size_t(column)];
      // An empty cell has 0 here and becomes a blank. Only the first code point is kept, so
      // combining marks are dropped.
      out.code_point = cell.chars[0] == 0 ? ' ' : cell.chars[0];
      out.ink = PcColour(cell.fg, true);
      out.paper = PcColour(cell.bg, false);
      // Swapped after the defaults are resolved: reversed default text becomes 0 on 7.
      if (cell.attrs.reverse) std::swap(out.ink, out.paper);
    }
  }
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  // libvterm counts from 0, TextScreen from 1.
  screen.cursor_column = cursor.col + 1;
  screen.cursor_row = cursor.row + 1;
  screen.cursor_visible = cursor_visible_;
  return screen;
}

}  // namespace qor
