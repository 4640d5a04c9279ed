// The line ends of a door's input, as one CR each.
#include "form/door_enter.h"

namespace qor {

size_t TakeDoorEnter(DoorEnterState& state, uint8_t* bytes, size_t count) {
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = bytes[i];
    const bool after_cr = state.after_cr;
    state.after_cr = byte == '\r';
    if (after_cr && (byte == '\n' || byte == 0)) continue;
    bytes[kept++] = byte == '\n' ? uint8_t('\r') : byte;
  }
  return kept;
}

}  // namespace qor
