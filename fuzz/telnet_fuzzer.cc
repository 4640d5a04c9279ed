// Fuzzes the telnet layer: a caller's stream, however it is cut into reads, must give the same
// data, the same answers and the same window size as in one read; answers and subnegotiations
// stay bounded; and data sent with 0xFF doubled comes back whole.
//
// Input: one byte that says where the reads are cut (every (byte % 16) + 1 bytes), then the
// stream as the caller sends it.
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
  // Never more data than was sent, and answers of bounded size: one refusal per option and verb,
  // and timing marks only while the answers are small.
  if (whole.data.size() > stream.size()) std::abort();
  if (whole.replies.size() > 2 * 3 * 256 + 2 * 3 + kTelnetMaxReplies + 3) std::abort();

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
