// The telnet protocol of a caller's connection: what the form offers when the connection opens,
// the commands taken out of what the caller sends (with the window size it reports), the answers
// to its requests, and 0xFF doubled on the way out.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

inline constexpr uint8_t kTelnetIac = 255;
inline constexpr uint8_t kTelnetDont = 254;
inline constexpr uint8_t kTelnetDo = 253;
inline constexpr uint8_t kTelnetWont = 252;
inline constexpr uint8_t kTelnetWill = 251;
inline constexpr uint8_t kTelnetSb = 250;  // subnegotiation begins
inline constexpr uint8_t kTelnetSe = 240;  // subnegotiation ends
inline constexpr uint8_t kTelnetOptionEcho = 1;
inline constexpr uint8_t kTelnetOptionSuppressGoAhead = 3;
inline constexpr uint8_t kTelnetOptionTimingMark = 6;
inline constexpr uint8_t kTelnetOptionNaws = 31;  // negotiate about window size

// Answers to timing marks wait in replies at most this long (a flood of requests is not answered).
inline constexpr size_t kTelnetMaxReplies = 1024;

// A subnegotiation longer than this is no option the form reads; the rest of it is dropped.
inline constexpr size_t kTelnetMaxSubnegotiation = 64;

struct TelnetState {
  enum class Phase : uint8_t {
    kData,
    kCommand,                // after IAC
    kOption,                 // after IAC and WILL, WONT, DO or DONT
    kSubnegotiation,         // inside IAC SB ... IAC SE
    kSubnegotiationCommand,  // after IAC inside a subnegotiation
  };
  Phase phase = Phase::kData;
  uint8_t verb = 0;            // the WILL, WONT, DO or DONT waiting for its option
  std::string subnegotiation;  // the option and data of the subnegotiation being read
  bool echo = true;            // the form echoes (offered at the start)
  bool suppress_go_ahead = true;
  int window_columns = 0;  // from NAWS; 0 until the caller sends it
  int window_rows = 0;
  bool window_size_refused = false;  // the caller will not send NAWS
  std::bitset<256> refused;          // options already refused once, never answered again
  std::string replies;               // answers for the caller, not sent yet
};

// IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD, IAC DO NAWS.
std::string_view TelnetOpening();

// Takes the telnet commands out of bytes the caller sent, in place, and returns how many data
// bytes are left, line ends as the caller sent them (form/door_enter.h makes them Enter). A
// command cut by the end of bytes is finished by the next call. Answers to the caller's requests
// are appended to state.replies.
size_t TelnetFilterInput(TelnetState& state, uint8_t* bytes, size_t count);

// Appends bytes to wire with every 0xFF doubled, as telnet data.
void TelnetEncodeOutput(std::string_view bytes, std::string* wire);

}  // namespace qor
