// Keys from the terminal: the input queue, the Ctrl-Break watch, and the decoding of escape
// sequences and UTF-8 into the keys of the PC keyboard.
#pragma once

namespace qor {

// Keys are 0-31 for control codes and 32-255 for code page 437 characters. Backspace is 8 (the
// terminal's DEL as well), Enter 13, Esc 27.
inline constexpr int kNoKey = -1;  // a key that yields no character: arrows, function keys...

// How long an Esc waits for the rest of an escape sequence before it counts as the Esc key, and
// how long each further byte of a sequence may take: wide enough for a slow network link.
inline constexpr int kEscapeTimeoutMs = 250;

// Ctrl-\, the terminal's quit key, stands for Ctrl-Break (Ctrl-C stays an ignored key).
inline constexpr unsigned char kCtrlBreakByte = 0x1C;
// Ctrl-L draws the screen again, as in most terminal programs.
inline constexpr unsigned char kRedrawByte = 0x0C;

// Waits for the next key and decodes it; ends the run on Ctrl-Break or an interruption.
int ReadKey();

// Throws away the keys typed so far and waits at most timeout_ms for any new byte of input, which
// it takes; false when none came. Ends the run on Ctrl-Break, an interruption or the end of
// input, as ReadKey does.
bool TakeNewKey(int timeout_ms);

// Takes what input is pending without waiting, so that a Ctrl-Break typed meanwhile is seen.
void PeekPendingInput();

// Whether bytes read from the terminal wait in the queue, to be decoded without a read.
bool KeysQueued();

// Whether bytes above 127 are code page 437 characters as they are, instead of UTF-8.
void ReadKeysAsCp437(bool cp437);

}  // namespace qor
