// Fuzzes the reader of the terminal's answers: a caller's stream, however it is cut into reads,
// must give the same keys and the same answers as in one read; only whole position reports are
// taken out (what is left plus the reports is the stream, byte for byte); a report held across
// reads stays short; and the size is never past 255x255.
//
// Input: one byte that says where the reads are cut (every (byte % 16) + 1 bytes), then the
// stream as the caller sends it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "form/terminal_probe.h"

using namespace qor;

namespace {

struct Result {
  std::string keys;
  TerminalProbe probe;
};

Result Take(const std::string& stream, size_t step) {
  Result result;
  for (size_t at = 0; at < stream.size(); at += step) {
    TakePositionReports(result.probe, stream.substr(at, step), &result.keys);
    // ESC [, five digits, `;` and five digits at most.
    if (result.probe.partial.size() > 13) std::abort();
  }
  EndProbe(result.probe, &result.keys);
  return result;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether the bytes at `at` begin a report (ESC [ digits ; digits R); its length in *length.
bool ReportAt(const std::string& stream, size_t at, size_t* length) {
  if (stream.compare(at, 2, "\x1b[") != 0) return false;
  size_t i = at + 2, digits = 0;
  while (i < stream.size() && IsDigit(stream[i]) && digits < 5) ++i, ++digits;
  if (digits == 0 || i >= stream.size() || stream[i] != ';') return false;
  size_t j = i + 1;
  digits = 0;
  while (j < stream.size() && IsDigit(stream[j]) && digits < 5) ++j, ++digits;
  if (digits == 0 || j >= stream.size() || stream[j] != 'R') return false;
  *length = j + 1 - at;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t step = (data[0] % 16) + 1;
  std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);

  Result whole = Take(stream, stream.size() + 1);
  Result cut = Take(stream, step);
  if (whole.keys != cut.keys || whole.probe.answers != cut.probe.answers ||
      whole.probe.first_column != cut.probe.first_column ||
      whole.probe.columns != cut.probe.columns || whole.probe.rows != cut.probe.rows) {
    std::abort();
  }
  if (whole.probe.columns > kProbeMaxSide || whole.probe.rows > kProbeMaxSide) std::abort();

  // The same stream read by a plain model: each report found left to right is taken out, every
  // other byte kept in order.
  std::string keys;
  int reports = 0;
  for (size_t at = 0; at < stream.size();) {
    size_t length = 0;
    if (ReportAt(stream, at, &length)) {
      ++reports;
      at += length;
    } else {
      keys += stream[at++];
    }
  }
  if (keys != whole.keys || reports != whole.probe.answers) std::abort();
  return 0;
}
