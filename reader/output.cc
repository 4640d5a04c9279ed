// The three forms of qorread's output, all built from the rows the file holds.
#include "reader/output.h"

namespace qor {

namespace {

// The line that stands instead of the row holds no password, so it is not hidden.
bool IsPassword(const ReadRow& read) {
  return read.row == kRowNewUserPassword && !read.instead;
}

void AppendCsvCell(std::string* out, std::string_view cell) {
  // Spaces at either end also bring quotes, which marks them as part of an answer such as "  42 ".
  // An empty cell is written as nothing.
  bool quote = cell.find_first_of(",\"\r\n") != std::string_view::npos || cell.starts_with(' ') ||
               cell.ends_with(' ');
  if (!quote) {
    out->append(cell);
    return;
  }
  out->push_back('"');
  for (char c : cell) {
    // A quote inside a quoted cell is doubled: a"b becomes "a""b".
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

std::string_view StateWord(const Application& app) {
  return app.state == AppFileState::kComplete ? "true" : "false";
}

}  // namespace

// Fields come out in file order, with a choice key before the key of its row. ApplicationAsCsv
// relies on this being the order of FieldKeys.
std::vector<Field> ReadFields(const Application& app, bool show_password) {
  std::vector<Field> fields;
  for (const ReadRow& read : app.rows) {
    const AppRow& row = kAppRows[read.row];
    // The choice is true when the row itself is there and false when the other line stands
    // instead. In the second case this flag is all the row gives.
    if (!row.choice_key.empty()) fields.push_back({row.choice_key, true, !read.instead, {}});
    if (read.instead || row.key.empty()) continue;
    if (row.kind == AppRowKind::kVerdict) {
      // MatchRow lets through only the two verdicts, so whatever is not yes is no.
      fields.push_back({row.key, true, read.answer == kAppYes, {}});
    } else if (IsPassword(read) && !show_password) {
      fields.push_back({row.key, false, false, std::string(kHiddenPassword)});
    } else {
      fields.push_back({row.key, false, false, Utf8(read.answer)});
    }
  }
  return fields;
}

// The list is built once, on the first call. It has to push keys in the same order as ReadFields,
// so change the two together.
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
  // A cut line can be empty when the file ends in a lone CR; it then adds no line to the output.
  if (app.has_cut_line && !app.cut_line.empty()) {
    std::string_view label = kAppRows[kRowNewUserPassword].text;
    // A cut password row can already hold part of the password: "NUP : s3" is printed as the label
    // and the hidden text. "NUP" alone stops before the answer and is printed as it is.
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
  // Rows may have matched before the bad line, but none of them is reported; the object ends with
  // the cause.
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

// Every line has the columns of CsvHeader, since both walk FieldKeys. A file that is no
// application gets its name, "false" and empty cells.
std::string ApplicationAsCsv(std::string_view file_name, const Application& app,
                             bool show_password) {
  std::string line;
  AppendCsvCell(&line, ValidUtf8(file_name));
  line.push_back(',');
  line.append(StateWord(app));
  std::vector<Field> fields;
  if (app.state != AppFileState::kNotApplication) fields = ReadFields(app, show_password);
  size_t next = 0;
  for (std::string_view key : FieldKeys()) {
    line.push_back(',');
    // The next field waits until its own column comes up, and columns passed meanwhile stay empty.
    // After a "no" the choice cell reads "false" and the cells of the skipped rows are blank. A
    // field out of order would hold back all those after it.
    if (next < fields.size() && fields[next].key == key) {
      const Field& field = fields[next++];
      AppendCsvCell(&line, field.is_flag ? (field.flag ? "true" : "false") : field.text);
    }
  }
  return line + "\n";
}

std::string ValidUtf8(std::string_view bytes) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    uint8_t lead = uint8_t(bytes[at]);
    size_t length;
    // Only the second byte of a character can have a narrower range; later ones use 0x80 to 0xBF.
    uint8_t low = 0x80, high = 0xBF;  // the range of the byte after the lead
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      out.append(kReplacement);  // a continuation byte, or a lead that starts no character
      ++at;
      continue;
    }
    // The longest well-formed start of a character stands for one U+FFFD; the byte that broke
    // it is read again, as the start of what follows.
    size_t taken = 1;
    while (taken < length && at + taken < bytes.size()) {
      uint8_t next = uint8_t(bytes[at + taken]);
      // E2 96 41 breaks at 41, giving one U+FFFD and then "A". E0 80 breaks at once, as 80 is
      // below A0, and the 80 is read again and gives a second U+FFFD.
      if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) break;
      ++taken;
    }
    if (taken == length) {
      out.append(bytes.substr(at, length));
    } else {
      out.append(kReplacement);
    }
    // At least the lead byte is taken, so the loop always moves on.
    at += taken;
  }
  return out;
}

std::string PrintableName(std::string_view name) {
  // This must come first: in well-formed text C2 is always a lead byte with its second byte behind
  // it, so the scan below can go byte by byte.
  std::string printable = ValidUtf8(name);
  for (size_t i = 0; i < printable.size(); ++i) {
    uint8_t c = uint8_t(printable[i]);
    if (c < 0x20 || c == 0x7F) {
      printable[i] = '?';
    } else if (c == 0xC2 && i + 1 < printable.size() && uint8_t(printable[i + 1]) < 0xA0) {
      printable.replace(i, 2, "?");  // U+0080 to U+009F
    }
  }
  return printable;
}

}  // namespace qor
