// CSV read back strictly, as a spreadsheet would take qorread's output: records end in LF, a
// cell is plain or quoted, a quote inside a quoted cell is doubled, and nothing else is allowed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

using CsvRecord = std::vector<std::string>;

// The records of the text, each cell unquoted; nullopt when the text is no well-formed CSV (a
// quote inside a plain cell, a quoted cell not closed or followed by other than ',' or LF, a
// last record without its LF).
std::optional<std::vector<CsvRecord>> ParseCsv(std::string_view text);

}  // namespace qor
