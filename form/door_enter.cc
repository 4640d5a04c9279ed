// The line ends of a door's input, as one CR each.
#include "form/door_enter.h"

namespace qor {

namespace {

// The rest of the bytes from the first LF or NUL on.
size_t TakeFrom(DoorEnterState& state, uint8_t* bytes, size_t from, size_t count) {
  size_t kept = from;
  for (size_t i = from; i < count; ++i) {
    uint8_t byte = bytes[i];
    const bool after_cr = state.after_cr;
    state.after_cr = byte == '\r';
    if (after_cr && (byte == '\n' || byte == 0)) continue;
    bytes[kept++] = byte == '\n' ? uint8_t('\r') : byte;
  }
  return kept;
}

}  // namespace

size_t TakeDoorEnter(DoorEnterState& state, uint8_t* bytes, size_t count) {
  // Plain bytes stay where they are: until the first LF or NUL, nothing moves.
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] == '\n' || bytes[i] == 0) return TakeFrom(state, bytes, i, count);
    state.after_cr = bytes[i] == '\r';
  }
  return count;
}

}  // namespace qor
