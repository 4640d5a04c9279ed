// The telnet protocol, as a state machine over the bytes of the connection. Options are answered
// only when the answer changes the state (no loops of acknowledgements), and an option the form
// does not do is refused once, so a caller repeating a request gets no flood back.
#include "form/telnet.h"

namespace qor {

namespace {

using Phase = TelnetState::Phase;

void Reply(TelnetState& state, uint8_t verb, uint8_t option) {
  state.replies += char(kTelnetIac);
  state.replies += char(verb);
  state.replies += char(option);
}

// An option on the form's side (WILL/WONT from the form): ECHO and SUPPRESS-GO-AHEAD.
void OnDoOrDont(TelnetState& state, uint8_t verb, uint8_t option) {
  bool* enabled = option == kTelnetOptionEcho              ? &state.echo
                  : option == kTelnetOptionSuppressGoAhead ? &state.suppress_go_ahead
                                                           : nullptr;
  if (enabled != nullptr) {
    if (verb == kTelnetDo && !*enabled) {
      *enabled = true;
      Reply(state, kTelnetWill, option);
    } else if (verb == kTelnetDont && *enabled) {
      *enabled = false;
      Reply(state, kTelnetWont, option);
    }
    return;
  }
  if (option == kTelnetOptionTimingMark) {
    // Asked after an interrupt or abort: the caller's client discards the form's output until
    // the answer comes, so each request gets one (everything before it has been taken in). A
    // flood of them is answered only as far as the answers of one read stay small.
    if (verb == kTelnetDo && state.replies.size() < kTelnetMaxReplies) {
      Reply(state, kTelnetWill, option);
    }
    return;
  }
  if (verb == kTelnetDo && !state.refused[option]) {
    state.refused[option] = true;
    Reply(state, kTelnetWont, option);
  }
}

// An option on the caller's side (WILL/WONT from the caller): only NAWS is wanted.
void OnWillOrWont(TelnetState& state, uint8_t verb, uint8_t option) {
  if (option == kTelnetOptionNaws) {
    // DO NAWS was asked at the start: WILL is its acknowledgement, WONT its refusal.
    if (verb == kTelnetWont) state.window_size_refused = true;
    return;
  }
  if (verb == kTelnetWill && !state.refused[option]) {
    state.refused[option] = true;
    Reply(state, kTelnetDont, option);
  }
}

void OnSubnegotiationEnd(TelnetState& state) {
  const std::string& s = state.subnegotiation;
  if (s.size() == 5 && uint8_t(s[0]) == kTelnetOptionNaws) {
    int columns = uint8_t(s[1]) << 8 | uint8_t(s[2]);
    int rows = uint8_t(s[3]) << 8 | uint8_t(s[4]);
    // 0 means "not known" in NAWS: keep what was known before.
    if (columns > 0 && rows > 0) {
      state.window_columns = columns;
      state.window_rows = rows;
    }
  }
  state.subnegotiation.clear();
}

void AddSubnegotiationByte(TelnetState& state, uint8_t byte) {
  if (state.subnegotiation.size() < kTelnetMaxSubnegotiation) state.subnegotiation += char(byte);
}

// The byte after an IAC; true when it is a data byte (IAC IAC stands for 0xFF).
bool OnCommand(TelnetState& state, uint8_t byte) {
  state.phase = Phase::kData;
  if (byte == kTelnetIac) return true;
  if (byte >= kTelnetWill) {
    state.verb = byte;
    state.phase = Phase::kOption;
  } else if (byte == kTelnetSb) {
    state.subnegotiation.clear();
    state.phase = Phase::kSubnegotiation;
  }
  // Any other command (NOP, AYT, IP, BREAK, a stray SE...) carries nothing for the form.
  return false;
}

// The bytes from `from` on, where a command or a data byte to drop begins; `kept` data bytes are
// already in place.
size_t FilterFrom(TelnetState& state, uint8_t* bytes, size_t from, size_t count, size_t kept) {
  for (size_t i = from; i < count; ++i) {
    uint8_t byte = bytes[i];
    switch (state.phase) {
      case Phase::kData:
        if (byte == kTelnetIac) {
          state.phase = Phase::kCommand;
          break;
        }
        bytes[kept++] = byte;
        break;
      case Phase::kCommand:
        if (OnCommand(state, byte)) bytes[kept++] = byte;
        break;
      case Phase::kOption:
        state.phase = Phase::kData;
        if (state.verb == kTelnetDo || state.verb == kTelnetDont) {
          OnDoOrDont(state, state.verb, byte);
        } else {
          OnWillOrWont(state, state.verb, byte);
        }
        break;
      case Phase::kSubnegotiation:
        if (byte == kTelnetIac) {
          state.phase = Phase::kSubnegotiationCommand;
        } else {
          AddSubnegotiationByte(state, byte);
        }
        break;
      case Phase::kSubnegotiationCommand:
        if (byte == kTelnetIac) {
          AddSubnegotiationByte(state, byte);
          state.phase = Phase::kSubnegotiation;
        } else if (byte == kTelnetSe) {
          OnSubnegotiationEnd(state);
          state.phase = Phase::kData;
        } else {
          // Another command inside a subnegotiation: the subnegotiation was broken off.
          state.subnegotiation.clear();
          OnCommand(state, byte);
        }
        break;
    }
  }
  return kept;
}

}  // namespace

std::string_view TelnetOpening() {
  static constexpr char kOpening[] = {
      char(kTelnetIac), char(kTelnetWill), char(kTelnetOptionEcho),
      char(kTelnetIac), char(kTelnetWill), char(kTelnetOptionSuppressGoAhead),
      char(kTelnetIac), char(kTelnetDo),   char(kTelnetOptionNaws),
  };
  return {kOpening, sizeof kOpening};
}

size_t TelnetFilterInput(TelnetState& state, uint8_t* bytes, size_t count) {
  // Plain data stays where it is: until the first byte that is not, nothing moves.
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = bytes[i];
    bool plain = state.phase == Phase::kData && byte != kTelnetIac;
    if (!plain) return FilterFrom(state, bytes, i, count, i);
  }
  return count;
}

void TelnetEncodeOutput(std::string_view bytes, std::string* wire) {
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (uint8_t(bytes[i]) != kTelnetIac) continue;
    wire->append(bytes.substr(start, i + 1 - start));
    *wire += char(kTelnetIac);
    start = i + 1;
  }
  wire->append(bytes.substr(start));
}

}  // namespace qor
