// The credit line at the end of every run as a terminal shows it, for the end-to-end tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Its colours, as VtermScreen::InkRuns reads them from row 3: runs of {text, PC colour}.
const std::vector<std::pair<std::string, int>>& CreditLineRuns();
