// Line entry into the 128-byte line buffer, and the two steps that the answer readers take
// from it.
#pragma once

#include <cstdint>

inline constexpr int kLineBufferSize = 128;
inline constexpr int kMaxLineLength = 126;  // room is left for CR and LF

struct LineBufferState {
  uint8_t bytes[kLineBufferSize];  // the line last entered, then CR LF; older bytes behind it
  int end;                         // how many bytes the last line filled, CR LF included
  int read_position;               // how many of those the readers have taken
  int recall_extent;               // how far recall may reach on the next line
};

extern LineBufferState LineBuffer;

// Empties the buffer: nothing to take, nothing to recall.
void ResetLineBuffer();

// Reads keys until Enter, echoing in the current colour (asterisks when masked).
void EnterLine(bool masked);

// The next byte of the buffer, entering a line first when every byte has been taken.
uint8_t TakeCharacter(bool masked);

// Takes characters up to and including the CR, and the LF behind it.
void SkipToLineEnd(bool masked);
