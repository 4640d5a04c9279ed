// Fuzzes qorread's reading of an application file with any bytes, and its three forms of output.
// Checks: the state and its fields agree, the text holds no control byte but LF, the JSON always
// dumps and parses back to itself, the CSV row has as many cells as its header, and the password
// never shows unless asked for.
//
// Input: the file's bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "reader/application.h"
#include "reader/output.h"

namespace qor {
namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

int CsvCells(const std::string& line) {
  int cells = 1;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) ++cells;
  }
  return cells;
}

}  // namespace
}  // namespace qor

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Application app = ReadApplication(bytes);

  switch (app.state) {
    case AppFileState::kComplete:
      Check(app.cause.empty() && !app.has_cut_line && app.missing == kAppRowCount);
      Check(app.rows.back().row == kRowLast);
      break;
    case AppFileState::kIncomplete:
      Check(app.cause.empty() && app.missing > kRowBanner && app.missing < kAppRowCount);
      Check(app.missing_line == int(app.rows.size()) + 1);
      break;
    case AppFileState::kNotApplication:
      Check(!app.cause.empty());
      break;
  }
  for (size_t i = 1; i < app.rows.size(); ++i) Check(app.rows[i - 1].row < app.rows[i].row);

  std::string text = ApplicationAsText(app, false);
  for (char c : text) Check(c == '\n' || uint8_t(c) >= 0x20);
  std::string shown = ApplicationAsText(app, true);
  Check(text.size() <= shown.size() + kHiddenPassword.size());

  nlohmann::ordered_json object = ApplicationAsJson(bytes.substr(0, 16), app, false);
  std::string dumped = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  Check(nlohmann::ordered_json::parse(dumped).dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace) == dumped);
  if (object.contains("new_user_password")) Check(object["new_user_password"] == "********");

  std::string row = ApplicationAsCsv("f", app, false);
  Check(row.ends_with('\n'));
  Check(CsvCells(row) == CsvCells(CsvHeader()));
  return 0;
}
