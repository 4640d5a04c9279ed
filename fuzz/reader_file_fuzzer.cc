// Fuzzes qorread's reading of an application file with any bytes, and its three forms of output.
// Checks: the state and its fields agree, the text holds no control byte but LF, the JSON always
// dumps and parses back to itself, the CSV row is one well-formed record with as many cells as
// its header and the file name whole in its first, every form is UTF-8 whatever bytes the name
// holds (replaced as the JSON output replaces them), and the password never shows unless asked
// for.
//
// Input: the file's bytes; its first 16 bytes are also the file's name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "reader/application.h"
#include "reader/output.h"
#include "tests/support/csv_records.h"

namespace qor {
namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsUtf8(const std::string& text) {
  return ValidUtf8(text) == text;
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

  const std::string name = bytes.substr(0, 16);
  nlohmann::ordered_json object = ApplicationAsJson(name, app, false);
  std::string dumped = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  Check(nlohmann::ordered_json::parse(dumped).dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace) == dumped);
  if (object.contains("new_user_password")) Check(object["new_user_password"] == "********");

  // The name as every form gives it: as the JSON output replaces what is no UTF-8.
  const std::string utf8_name = ValidUtf8(name);
  Check(IsUtf8(utf8_name));
  Check(nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) ==
        nlohmann::json(utf8_name).dump());
  std::string printable = PrintableName(name);
  Check(IsUtf8(printable));
  for (size_t i = 0; i < printable.size(); ++i) {
    uint8_t c = uint8_t(printable[i]);
    Check(c >= 0x20 && c != 0x7F);
    Check(c != 0xC2 || i + 1 == printable.size() || uint8_t(printable[i + 1]) >= 0xA0);  // C1
  }
  Check(IsUtf8(text));

  std::string row = ApplicationAsCsv(name, app, false);
  Check(IsUtf8(row));
  auto records = ParseCsv(CsvHeader() + row);
  Check(records.has_value() && records->size() == 2);
  Check((*records)[1].size() == (*records)[0].size());
  Check((*records)[1][0] == utf8_name);
  return 0;
}
