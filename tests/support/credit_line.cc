// The credit line's colours as the terminal emulator reads them back.
#include "tests/support/credit_line.h"

namespace {

// PC colours, as the emulator gives them.
constexpr int kRed = 4, kLightGray = 7, kDarkGray = 8, kLightRed = 12, kWhite = 15;

}  // namespace

const std::vector<std::pair<std::string, int>>& CreditLineRuns() {
  static const std::vector<std::pair<std::string, int>> runs = {
      {"C", kLightGray},
      {"oded", kDarkGray},
      {" B", kLightGray},
      {"y ", kDarkGray},
      {"D", kWhite},
      {"u", kLightRed},
      {"sk ", kRed},
      {"S", kWhite},
      {"t", kLightRed},
      {"rider ", kRed},
      {"/-FoR QOR-\\", kDarkGray},
  };
  return runs;
}
