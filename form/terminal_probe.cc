// The position reports read as a small state machine, byte by byte, so that a report cut anywhere
// over reads is still one report, and everything else passes through as it came.
#include "form/terminal_probe.h"

#include <algorithm>

namespace qor {

namespace {

// CR, U+FEFF, ESC[6n; CR, ESC[K; ESC[255;255H, ESC[6n.
constexpr char kQuestions[] = "\r\xEF\xBB\xBF\x1b[6n\r\x1b[K\x1b[255;255H\x1b[6n";

// The most digits of a row or a column: a longer number is no report.
constexpr size_t kMaxDigits = 5;

// A report whose CSI body (between ESC [ and R) is digits ; digits: its row and column.
bool ReadReport(std::string_view body, int* row, int* column) {
  size_t separator = body.find(';');
  if (separator == std::string_view::npos || separator == 0 || separator + 1 == body.size()) {
    return false;
  }
  int numbers[2] = {0, 0};
  std::string_view parts[2] = {body.substr(0, separator), body.substr(separator + 1)};
  for (int i = 0; i < 2; ++i) {
    for (char digit : parts[i]) {
      if (digit < '0' || digit > '9') return false;
      numbers[i] = numbers[i] * 10 + (digit - '0');
    }
  }
  *row = numbers[0];
  *column = numbers[1];
  return true;
}

void TakeReport(TerminalProbe& probe, int row, int column) {
  ++probe.answers;
  if (probe.answers == 1) {
    probe.first_column = column;
  } else if (probe.answers == 2 && row > 0 && column > 0) {
    probe.columns = std::min(column, kProbeMaxSide);
    probe.rows = std::min(row, kProbeMaxSide);
  }
}

// Whether the byte may go on the partial report: ESC, then `[`, then digits and one `;`.
bool Continues(const std::string& partial, char byte) {
  if (partial.size() == 1) return byte == '[';
  size_t separator = partial.find(';');
  if (byte >= '0' && byte <= '9') {
    size_t digits = partial.size() - (separator == std::string::npos ? 2 : separator + 1);
    return digits < kMaxDigits;
  }
  return byte == ';' && separator == std::string::npos;
}

}  // namespace

std::string_view TerminalQuestions() {
  return {kQuestions, sizeof kQuestions - 1};
}

void TakePositionReports(TerminalProbe& probe, std::string_view bytes, std::string* keys) {
  for (char byte : bytes) {
    if (!probe.partial.empty()) {
      if (Continues(probe.partial, byte)) {
        probe.partial += byte;
        continue;
      }
      int row, column;
      if (byte == 'R' && probe.partial.size() > 2 &&
          ReadReport(std::string_view(probe.partial).substr(2), &row, &column)) {
        TakeReport(probe, row, column);
        probe.partial.clear();
        continue;
      }
      // No report after all: the bytes are keys, and this one is looked at afresh.
      *keys += probe.partial;
      probe.partial.clear();
    }
    if (byte == '\x1b') {
      probe.partial = byte;
    } else {
      *keys += byte;
    }
  }
}

bool ProbeAnswered(const TerminalProbe& probe) {
  return probe.answers >= 2;
}

bool ProbeFoundUtf8(const TerminalProbe& probe) {
  return probe.answers >= 1 && probe.first_column >= 1 && probe.first_column - 1 < 3;
}

void EndProbe(TerminalProbe& probe, std::string* keys) {
  *keys += probe.partial;
  probe.partial.clear();
}

}  // namespace qor
