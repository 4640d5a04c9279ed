// A strict CSV reader for the tests and the fuzz target of qorread's CSV output.
#include "tests/support/csv_records.h"

namespace qor {

std::optional<std::vector<CsvRecord>> ParseCsv(std::string_view text) {
  std::vector<CsvRecord> records;
  CsvRecord record;
  size_t at = 0;
  while (at < text.size()) {
    std::string cell;
    if (text[at] == '"') {
      ++at;
      while (true) {
        if (at >= text.size()) return std::nullopt;  // never closed
        if (text[at] == '"') {
          if (at + 1 < text.size() && text[at + 1] == '"') {
            cell.push_back('"');
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        cell.push_back(text[at++]);
      }
    } else {
      while (at < text.size() && text[at] != ',' && text[at] != '\n') {
        if (text[at] == '"' || text[at] == '\r') return std::nullopt;
        cell.push_back(text[at++]);
      }
    }
    record.push_back(std::move(cell));
    if (at >= text.size()) return std::nullopt;  // the record has no LF
    if (text[at] == ',') {
      ++at;
      if (at >= text.size()) return std::nullopt;
      continue;
    }
    if (text[at] != '\n') return std::nullopt;  // something behind a closing quote
    ++at;
    records.push_back(std::move(record));
    record.clear();
  }
  return records;
}

}  // namespace qor
