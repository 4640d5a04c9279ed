// The three forms of qorread's output, all built from the rows the file holds.
#include "reader/output.h"

namespace qor {

namespace {

bool IsPassword(const ReadRow& read) {
  return read.row == kRowNewUserPassword && !read.instead;
}

void AppendCsvCell(std::string* out, std::string_view cell) {
  bool quote = cell.find_first_of(",\"\r\n") != std::string_view::npos || cell.starts_with(' ') ||
               cell.ends_with(' ');
  if (!quote) {
    out->append(cell);
    return;
  }
  out->push_back('"');
  for (char c : cell) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

std::string_view StateWord(const Application& app) {
  return app.state == AppFileState::kComplete ? "true" : "false";
}

}  // namespace

std::vector<Field> ReadFields(const Application& app, bool show_password) {
  std::vector<Field> fields;
  for (const ReadRow& read : app.rows) {
    const AppRow& row = kAppRows[read.row];
    if (!row.choice_key.empty()) fields.push_back({row.choice_key, true, !read.instead, {}});
    if (read.instead || row.key.empty()) continue;
    if (row.kind == AppRowKind::kVerdict) {
      fields.push_back({row.key, true, read.answer == kAppYes, {}});
    } else if (IsPassword(read) && !show_password) {
      fields.push_back({row.key, false, false, std::string(kHiddenPassword)});
    } else {
      fields.push_back({row.key, false, false, Utf8(read.answer)});
    }
  }
  return fields;
}

const std::vector<std::string_view>& FieldKeys() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> all;
    for (const AppRow& row : kAppRows) {
      if (!row.choice_key.empty()) all.push_back(row.choice_key);
      if (!row.key.empty()) all.push_back(row.key);
    }
    return all;
  }();
  return keys;
}

std::string ApplicationAsText(const Application& app, bool show_password) {
  std::string text;
  for (const ReadRow& read : app.rows) {
    if (IsPassword(read) && !show_password) {
      AppendUtf8(&text, kAppRows[kRowNewUserPassword].text);
      text.append(kHiddenPassword);
    } else {
      AppendUtf8(&text, read.line);
    }
    text.push_back('\n');
  }
  if (app.has_cut_line && !app.cut_line.empty()) {
    std::string_view label = kAppRows[kRowNewUserPassword].text;
    if (app.missing == kRowNewUserPassword && app.cut_line.starts_with(label) && !show_password) {
      AppendUtf8(&text, label);
      text.append(kHiddenPassword);
    } else {
      AppendUtf8(&text, app.cut_line);
    }
    text.push_back('\n');
  }
  return text;
}

nlohmann::ordered_json ApplicationAsJson(std::string_view file_name, const Application& app,
                                         bool show_password) {
  nlohmann::ordered_json object;
  object["file"] = std::string(file_name);
  object["complete"] = app.state == AppFileState::kComplete;
  if (app.state == AppFileState::kNotApplication) {
    object["error"] = app.cause;
    return object;
  }
  for (Field& field : ReadFields(app, show_password)) {
    std::string key(field.key);
    if (field.is_flag) {
      object[key] = field.flag;
    } else {
      object[key] = std::move(field.text);
    }
  }
  return object;
}

std::string CsvHeader() {
  std::string header = "file,complete";
  for (std::string_view key : FieldKeys()) {
    header.push_back(',');
    header.append(key);
  }
  return header + "\n";
}

std::string ApplicationAsCsv(std::string_view file_name, const Application& app,
                             bool show_password) {
  std::string line;
  AppendCsvCell(&line, file_name);
  line.push_back(',');
  line.append(StateWord(app));
  std::vector<Field> fields;
  if (app.state != AppFileState::kNotApplication) fields = ReadFields(app, show_password);
  size_t next = 0;
  for (std::string_view key : FieldKeys()) {
    line.push_back(',');
    if (next < fields.size() && fields[next].key == key) {
      const Field& field = fields[next++];
      AppendCsvCell(&line, field.is_flag ? (field.flag ? "true" : "false") : field.text);
    }
  }
  return line + "\n";
}

std::string PrintableName(std::string_view name) {
  std::string printable(name);
  for (char& c : printable) {
    if (uint8_t(c) < 0x20 || c == 0x7F) c = '?';
  }
  return printable;
}

}  // namespace qor
