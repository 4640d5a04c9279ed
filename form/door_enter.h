// Enter as callers of a door send it. A caller's terminal or client ends a line with CR, CR LF,
// CR NUL (telnet) or LF alone (a cooked terminal behind `ssh -T`, a pipe): each is one Enter,
// which the keyboard reads as CR. The local terminal's keys never pass through here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor {

struct DoorEnterState {
  bool after_cr = false;  // the last byte was CR: an LF or NUL right behind it is dropped
};

// Makes each line end of the bytes one CR, in place, and returns how many bytes are left. The
// state carries a CR over to the next call, so the LF of a CR LF cut between two reads is never a
// second Enter.
size_t TakeDoorEnter(DoorEnterState& state, uint8_t* bytes, size_t count);

}  // namespace qor
