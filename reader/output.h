// What qorread prints of an application: UTF-8 text with LF line ends, a JSON object, a CSV row.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "reader/application.h"

namespace qor {

// What stands for the new-user password unless it is asked for.
inline constexpr std::string_view kHiddenPassword = "********";

// One answered field: a text answer, or a yes/no (a choice or a role) as a flag.
struct Field {
  std::string_view key;
  bool is_flag;
  bool flag;
  std::string text;  // UTF-8
};

// The fields of the rows the file holds, in file order.
std::vector<Field> ReadFields(const Application& app, bool show_password);
// Every field key that a file can hold, in file order: the CSV columns after "file", "complete".
const std::vector<std::string_view>& FieldKeys();

// The file's lines as UTF-8, each ended by LF; a line cut short gets its LF too.
std::string ApplicationAsText(const Application& app, bool show_password);

// {"file": ..., "complete": ..., then the fields}; a file that is no application has "error".
nlohmann::ordered_json ApplicationAsJson(std::string_view file_name, const Application& app,
                                         bool show_password);

std::string CsvHeader();  // with its LF
std::string ApplicationAsCsv(std::string_view file_name, const Application& app,
                             bool show_password);  // with its LF

// The bytes as UTF-8: what is not part of a well-formed UTF-8 character (a stray byte, a
// sequence cut short, an overlong or surrogate form) becomes U+FFFD, as the JSON output has it.
// A file name may hold any bytes but '/' and NUL, and goes out in every form as this gives it.
std::string ValidUtf8(std::string_view bytes);

// A name for a header line or a message: ValidUtf8, then control characters (C0, DEL and C1,
// which a terminal may take for the start of a sequence) become '?'.
std::string PrintableName(std::string_view name);

}  // namespace qor
