// Fuzzes the telnet layer: a caller's stream, however it is cut into reads, must give the same
// data, the same answers and the same window size as in one read; every answer is a whole
// command that changes the state or refuses an option once, so none loops or floods;
// subnegotiations stay bounded; and data sent with 0xFF doubled comes back whole.
//
// Input: one byte that says where the reads are cut (every (byte % 16) + 1 bytes), then the
// stream as the caller sends it.
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "form/telnet.h"

using namespace qor;

namespace {

struct Result {
  std::string data;
  std::string replies;
  int columns, rows;
  bool refused;
};

Result Filter(const std::string& stream, size_t step) {
  TelnetState state;
  Result result;
  for (size_t at = 0; at < stream.size(); at += step) {
    std::string chunk = stream.substr(at, step);
    size_t kept = TelnetFilterInput(state, reinterpret_cast<uint8_t*>(chunk.data()), chunk.size());
    if (kept > chunk.size()) std::abort();
    if (state.subnegotiation.size() > kTelnetMaxSubnegotiation) std::abort();
    result.data += chunk.substr(0, kept);
  }
  result.replies = state.replies;
  result.columns = state.window_columns;
  result.rows = state.window_rows;
  result.refused = state.window_size_refused;
  return result;
}

// The answers, one command after another: ECHO and SUPPRESS-GO-AHEAD (offered at the start)
// alternate WONT and WILL, as each request changes them; every other option is refused at most
// once; timing marks are answered only while the answers are small.
void CheckReplies(const std::string& replies) {
  if (replies.size() % 3 != 0) std::abort();
  bool echo = true, suppress_go_ahead = true;
  std::bitset<256> refused;
  for (size_t at = 0; at < replies.size(); at += 3) {
    uint8_t verb = uint8_t(replies[at + 1]), option = uint8_t(replies[at + 2]);
    if (uint8_t(replies[at]) != kTelnetIac) std::abort();
    bool* enabled = option == kTelnetOptionEcho              ? &echo
                    : option == kTelnetOptionSuppressGoAhead ? &suppress_go_ahead
                                                             : nullptr;
    if (enabled != nullptr && (verb == kTelnetWill || verb == kTelnetWont)) {
      if (*enabled != (verb == kTelnetWont)) std::abort();  // no change of state
      *enabled = verb == kTelnetWill;
    } else if (option == kTelnetOptionTimingMark && verb == kTelnetWill) {
      if (at >= kTelnetMaxReplies) std::abort();
    } else if (verb == kTelnetWont || verb == kTelnetDont) {
      if (refused[option]) std::abort();
      refused[option] = true;
    } else {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t step = (data[0] % 16) + 1;
  std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);

  Result whole = Filter(stream, stream.size() + 1);
  Result cut = Filter(stream, step);
  if (whole.data != cut.data || whole.replies != cut.replies || whole.columns != cut.columns ||
      whole.rows != cut.rows || whole.refused != cut.refused) {
    std::abort();
  }
  // Never more data than was sent; answers that each mean something.
  if (whole.data.size() > stream.size()) std::abort();
  CheckReplies(whole.replies);

  // The form's own output, IAC doubled, read back by a caller: the same bytes (CR aside, which a
  // caller's CR LF folds).
  std::string text;
  for (char c : stream) {
    if (c != '\r') text += c;
  }
  std::string wire;
  TelnetEncodeOutput(text, &wire);
  if (Filter(wire, step).data != text) std::abort();
  return 0;
}
