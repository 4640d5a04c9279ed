// Key decoding. Bytes are taken from a queue that is filled from the terminal; a Ctrl-Break
// anywhere in what arrives ends the run at once, discarding the keys before it as the PC did.
// The queue remembers where each read began: an Esc and the byte after it in one read are one
// Alt chord, while over a slow link the bytes of one escape sequence come in several reads.
#include "form/keyboard.h"

#include <algorithm>
#include <cstdint>

#include "form/caller_time.h"
#include "form/cp437.h"
#include "form/run_end.h"
#include "form/run_state.h"
#include "form/screen_output.h"
#include "form/system.h"

namespace qor {

namespace {

constexpr int kTimedOut = -1;

// The most bytes one read takes. Small enough that a key's wait, read and echo stay in the page
// of stack they began in; a longer paste comes in several reads.
constexpr int kReadCapacity = 256;

// The most bytes the queue holds, as a keyboard buffer has a size. What comes while it is full (a
// caller who floods while no key is taken, as in the credits) is looked at for a Ctrl-Break and
// dropped, so that no caller can make the form hold more of their input than this.
constexpr size_t kHeldInputLimit = 64 * 1024;

// Appends the bytes of a read to the queue, noting where the read begins unless it goes on with
// the one before.
void QueueRead(const uint8_t* bytes, int count, bool starts_read) {
  if (starts_read) Form.keys.read_starts.push_back(Form.keys.queue.size());
  Form.keys.queue.insert(Form.keys.queue.end(), bytes, bytes + count);
}

// After a read that brought no byte: true when the wait goes on (after a redraw, or after the bell
// of the caller's time), false when its time ran out. Ends the run when the input ended.
bool WaitGoesOn(int count, int timeout_ms) {
  if (count == kInputEnded) EndOnInterruption();
  if (count == kInputResumed) {
    RedrawConsole();
    return true;
  }
  if (Form.system->InterruptedFromOutside()) EndOnInterruption();
  if (timeout_ms >= 0) return false;
  OnCallerWaitOver();
  return true;
}

// Keys typed before raw mode was set came through the cooked settings, which made each Enter (CR)
// an LF.
void TakeTypedAhead(uint8_t* bytes, int count) {
  for (int i = 0; i < count && Form.keys.typed_ahead_left > 0; ++i, --Form.keys.typed_ahead_left) {
    if (bytes[i] == '\n') bytes[i] = '\r';
  }
}

// Reads from the terminal into the queue; false when nothing came within the timeout. Before a
// read that may wait, everything drawn since the last wait goes to the terminal.
bool FillInputQueue(int timeout_ms) {
  uint8_t bytes[kReadCapacity];
  int count;
  do {
    if (timeout_ms != 0) SendOutputWithoutWatch();
    // A wait for a key lasts until the caller's next bell or the end of the caller's time.
    int wait_ms = timeout_ms < 0 ? CallerTimeWaitMs() : timeout_ms;
    count = Form.system->ReadTerminal(bytes, sizeof bytes, wait_ms);
    if (count <= 0 && !WaitGoesOn(count, timeout_ms)) return false;
  } while (count <= 0);
  if (Form.system->InterruptedFromOutside()) EndOnInterruption();
  OnCallerInput();
  // A read that filled the buffer left bytes waiting, which this read goes on with: an Alt chord
  // cut by the end of the buffer is still one chord. (Bytes in the queue with no read start are
  // such a continuation.)
  size_t last_read_start = Form.keys.read_starts.empty() ? 0 : Form.keys.read_starts.back();
  bool goes_on = Form.keys.queue.size() - last_read_start >= size_t(kReadCapacity);
  if (Form.keys.head == Form.keys.queue.size()) {
    Form.keys.Clear();
  }
  if (Form.keys.typed_ahead_left > 0) TakeTypedAhead(bytes, count);
  if (Form.keys.queue.size() < kHeldInputLimit) QueueRead(bytes, count, !goes_on);
  for (int i = 0; i < count; ++i) {
    if (bytes[i] == kCtrlBreakByte) EndOnBreak();
  }
  return true;
}

// The next byte, waiting at most timeout_ms (-1: no limit), or kTimedOut.
int NextByte(int timeout_ms) {
  if (Form.keys.head == Form.keys.queue.size() && !FillInputQueue(timeout_ms)) return kTimedOut;
  return Form.keys.queue[Form.keys.head++];
}

// Gives back a byte that ended a sequence, so that it is decoded on its own.
void PutBack() {
  --Form.keys.head;
}

// Whether the byte just taken came in the same read as the one before it.
bool CameWithThePrevious() {
  size_t taken = Form.keys.head - 1;
  return !std::binary_search(Form.keys.read_starts.begin(), Form.keys.read_starts.end(), taken);
}

// CSI: parameter and intermediate bytes up to a final byte. A byte that cannot be part of it
// ends the sequence and is decoded afresh; so does a pause, so a cut sequence swallows nothing.
void SkipControlSequence() {
  for (;;) {
    int byte = NextByte(kEscapeTimeoutMs);
    if (byte == kTimedOut) return;
    if (byte >= 0x40 && byte <= 0x7E) return;
    if (byte < 0x20 || byte > 0x7E) {
      PutBack();
      return;
    }
    // 0x20-0x3F: a parameter or intermediate byte.
  }
}

// The one byte that ends the Linux console's F1-F5 (ESC [ [ A to ESC [ [ E).
void SkipFinalByte() {
  int byte = NextByte(kEscapeTimeoutMs);
  if (byte != kTimedOut && (byte < 0x20 || byte > 0x7E)) PutBack();
}

// The rest of an escape sequence after Esc and its introducer, `[` or `O`, ignored whole.
void SkipEscapeSequence(int introducer) {
  if (introducer == 'O') {
    // SS3 may carry parameters too (ESC O 1 ; 2 P for Shift-F1 on some terminals).
    SkipControlSequence();
    return;
  }
  int first = NextByte(kEscapeTimeoutMs);
  if (first == '[') {
    SkipFinalByte();
  } else if (first != kTimedOut) {
    PutBack();
    SkipControlSequence();
  }
}

bool IsIntroducer(int byte) {
  return byte == '[' || byte == 'O';
}

// After an Esc: an escape sequence when `[` or `O` follows within the timeout, however the link
// splits it; an Alt chord when another byte came in the same read; otherwise the Esc key, which
// acts when the timeout passes or a later key arrives (that key is then decoded on its own).
int ReadEscape() {
  int next = NextByte(kEscapeTimeoutMs);
  if (next == kTimedOut) return 27;
  if (IsIntroducer(next)) {
    SkipEscapeSequence(next);
    return kNoKey;
  }
  if (next == 0x1B) {
    // Esc twice (Alt with Esc on many terminals) is the Esc key; Alt with an arrow or a function
    // key (Esc and its sequence) is ignored whole.
    int after = NextByte(kEscapeTimeoutMs);
    if (IsIntroducer(after)) {
      SkipEscapeSequence(after);
      return kNoKey;
    }
    if (after != kTimedOut) PutBack();
    return 27;
  }
  if (CameWithThePrevious()) return kNoKey;  // an Alt chord, ignored with its Esc
  PutBack();
  return 27;
}

// A UTF-8 sequence after its lead byte; the character's code page 437 byte, or kNoKey when it is
// malformed or has no glyph there. Control glyphs (below 32) give no character.
int ReadUtf8(int lead) {
  int length;
  char32_t code_point;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    return kNoKey;
  }
  for (int i = 1; i < length; ++i) {
    int byte = NextByte(-1);
    // The second byte also rules out overlong forms, surrogates and code points past U+10FFFF.
    int low = 0x80, high = 0xBF;
    if (i == 1) {
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (byte < low || byte > high) {
      if ((byte & 0xC0) != 0x80) PutBack();
      return kNoKey;
    }
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  int character = Cp437FromUnicode(code_point);
  return character >= 32 ? character : kNoKey;
}

}  // namespace

int ReadKey() {
  int byte = NextByte(-1);
  if (byte == 0x1B) return ReadEscape();
  if (byte == 0x7F) return 8;
  if (byte == kRedrawByte) {
    RedrawConsole();
    return kNoKey;
  }
  if (byte < 0x80 || Form.keys.cp437) return byte;
  return ReadUtf8(byte);
}

bool TakeNewKey(int timeout_ms) {
  // A key typed before the question was on the screen does not answer it.
  Form.keys.Clear();
  Form.system->DiscardTerminalInput();
  return NextByte(timeout_ms) != kTimedOut;
}

void PeekPendingInput() {
  FillInputQueue(0);
}

void ReadKeysAsCp437(bool cp437) {
  Form.keys.cp437 = cp437;
}

bool KeysQueued() {
  return Form.keys.head < Form.keys.queue.size();
}

}  // namespace qor
