// Fuzzes key decoding and line entry: any bytes typed at a run of questions, read by both answer
// readers. After every write the cursor must be on the screen and where a terminal puts it; after
// every answer (and the hand-over of what it drew) the line, the answer and the whole screen are
// checked against a terminal emulator (libvterm) fed with the bytes the console sent.
//
// Input: one mode byte, then the bytes typed.
//   bits 0-2  the reader that takes the first answer (then the next ones in turn)
//   bit 3     markers: 0xFF is a pause (a waiting Esc times out), 0xFE a continue after a stop
//   bit 4     one byte per read, as a slow typist; otherwise a paste, as much as a read takes
//   bit 5     a look at pending input after a write sees what is typed ahead
//   bits 6-7  the terminal size: 80x25, 40x10, 13x4 or 7x3
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "form/console.h"
#include "form/cp437.h"
#include "form/keyboard.h"
#include "form/line_entry.h"
#include "form/questions.h"
#include "form/run_state.h"
#include "form/screen.h"
#include "form/system.h"
#include "fuzz/fuzz_form_system.h"

using namespace qor;

namespace {

constexpr uint8_t kPauseMarker = 0xFF;
constexpr uint8_t kResumeMarker = 0xFE;
constexpr int kSizes[4][2] = {{80, 25}, {40, 10}, {13, 4}, {7, 3}};

// PC colour order to the ANSI order and back (the mapping is its own inverse). Written out here
// on purpose rather than taken from the form's renderer or the tests' emulator: the target checks
// the renderer against an oracle of its own, so a wrong table there cannot agree with itself.
constexpr int kAnsiIndex[8] = {0, 4, 2, 6, 1, 5, 3, 7};

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "line entry fuzzer: %s\n", what);
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Fault(what);
}

// The terminal that the console's bytes go to.
struct Terminal {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;

  void Open(int columns, int rows) {
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    state = vterm_obtain_state(vt);
    // Autowrap is off while the form runs; the terminal layer sends this first.
    Feed("\x1b[?7l");
  }
  void Close() {
    if (vt != nullptr) vterm_free(vt);
    vt = nullptr;
  }
  void Feed(std::string_view bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }
};

Terminal Vt;

// Feeds the fuzz bytes to the console as terminal input.
struct FuzzSystem final : FuzzFormSystem {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t next = 0;
  bool markers = false;
  bool byte_reads = false;
  bool peeks_see_input = false;
  int columns = 80;
  int rows = 25;

  void TerminalSize(int* c, int* r) override {
    *c = columns;
    *r = rows;
  }

  bool WriteTerminal(std::string_view bytes) override {
    Vt.Feed(bytes);
    const Screen& s = Form.screen;
    Check(s.cursor_column >= 1 && s.cursor_column <= s.columns && s.cursor_row >= 1 &&
              s.cursor_row <= s.rows,
          "the cursor left the screen");
    VTermPos pos;
    vterm_state_get_cursorpos(Vt.state, &pos);
    Check(pos.row == s.cursor_row - 1 && pos.col == s.cursor_column - 1,
          "the terminal's cursor differs from the model's");
    return true;
  }

  int ReadTerminal(uint8_t* bytes, int capacity, int timeout_ms) override {
    if (timeout_ms == 0 && !peeks_see_input) return kInputTimedOut;
    for (;;) {
      if (next == size) return timeout_ms < 0 ? kInputEnded : kInputTimedOut;
      if (markers && data[next] == kPauseMarker) {
        ++next;
        if (timeout_ms >= 0) return kInputTimedOut;
        continue;
      }
      if (markers && data[next] == kResumeMarker) {
        ++next;
        return kInputResumed;
      }
      int count = 0;
      int limit = byte_reads ? 1 : capacity;
      while (count < limit && next < size) {
        if (markers && (data[next] == kPauseMarker || data[next] == kResumeMarker)) break;
        bytes[count++] = data[next++];
      }
      return count;
    }
  }
};

FuzzSystem Fake;

std::string Utf8(uint32_t c) {
  std::string out;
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
  return out;
}

// The terminal's foreground as the model's ink.
int InkOf(const VTermScreenCell& cell) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) return kDefaultInk;
  if (!VTERM_COLOR_IS_INDEXED(&cell.fg)) return -1;
  int index = cell.fg.indexed.idx;
  if (index >= 16) return -1;
  return (index & 8) | kAnsiIndex[index & 7];
}

// Every cell the same character, and the same colour where something is drawn.
void CompareScreens() {
  const Screen& s = Form.screen;
  for (int row = 1; row <= s.rows; ++row) {
    for (int column = 1; column <= s.columns; ++column) {
      const Cell& model = CellAt(column, row);
      VTermScreenCell cell;
      vterm_screen_get_cell(Vt.screen, VTermPos{row - 1, column - 1}, &cell);
      std::string shown = cell.chars[0] == 0 ? std::string(" ") : Utf8(cell.chars[0]);
      std::string expected(GlyphUtf8(model.character));
      if (shown != expected) {
        std::fprintf(stderr, "cell %d,%d: model '%s', terminal '%s'\n", column, row,
                     expected.c_str(), shown.c_str());
        Fault("the terminal shows another character than the model");
      }
      if (expected != " " && InkOf(cell) != model.ink) {
        std::fprintf(stderr, "cell %d,%d: model ink %d, terminal ink %d\n", column, row, model.ink,
                     InkOf(cell));
        Fault("the terminal shows another colour than the model");
      }
    }
  }
}

void CheckLineBuffer() {
  Check(Form.line.buffer.end >= 0 && Form.line.buffer.end <= kMaxLineLength + 2,
        "the line is too long");
  Check(
      Form.line.buffer.read_position >= 0 && Form.line.buffer.read_position <= Form.line.buffer.end,
      "the read position left the line");
  Check(Form.line.buffer.recall_extent >= 0 && Form.line.buffer.recall_extent <= kLineBufferSize,
        "recall reaches past the buffer");
}

void CheckAnswer(const std::string& answer, int max) {
  Check(int(answer.size()) <= max, "the answer is over its capacity");
  for (char c : answer) Check(uint8_t(c) >= 32, "a control code reached an answer");
}

// The readers in the order the questions take them.
void AskOne(int reader) {
  switch (reader % 5) {
    case 0: {
      uint8_t answer = AskYesNo({" D", "o", " you have a V", "M", "B "}, "[Y/N] ? : ");
      Check(answer == '\r' || answer >= 32, "a control code reached a yes/no answer");
      Check(answer < 'a' || answer > 'z', "a yes/no answer was not upper-cased");
      break;
    }
    case 1:
      CheckAnswer(AskAnswer({" A", "l", "i", "a", "s"}, " : ", 30), 30);
      break;
    case 2:
      CheckAnswer(AskAnswer({" F", "u", "ll Na", "m", "e "}, ": ", 40), 40);
      break;
    case 3:
      CheckAnswer(
          AskAnswer({" A", "r", "e you in any group or associati", "o", "n "}, "[Y/N] ? : ", 60),
          60);
      break;
    case 4:
      CheckAnswer(AskMaskedAnswer({" N", "e", "w user passwo", "r", "d "}, ": ", 60), 60);
      Check(Form.line.buffer.recall_extent == 0 && Form.line.buffer.end == 0,
            "a masked answer can still be recalled");
      break;
  }
  CheckLineBuffer();
  // What the answer drew goes out with the next hand-over; the terminal matches the model there.
  SendScreenOutput();
  CompareScreens();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t mode = data[0];
  Fake.data = data + 1;
  Fake.size = size - 1;
  Fake.next = 0;
  Fake.markers = (mode & 0x08) != 0;
  Fake.byte_reads = (mode & 0x10) != 0;
  Fake.peeks_see_input = (mode & 0x20) != 0;
  Fake.columns = kSizes[mode >> 6][0];
  Fake.rows = kSizes[mode >> 6][1];
  ResetRunState(Fake);
  Vt.Open(Fake.columns, Fake.rows);
  try {
    PrepareConsole();
    ClearScreen();
    for (int reader = mode & 7;; ++reader) AskOne(reader);
  } catch (const RunEnded&) {
    // The input ran out (a hangup), or a Ctrl-Break ended the run.
  }
  CheckLineBuffer();
  CompareScreens();
  Vt.Close();
  return 0;
}
