// Application files read back row by row against the form's table; see application.h.
#include "reader/application.h"

#include <cstring>

#include "form/cp437.h"

namespace qor {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr size_t kSauceSize = 128;
constexpr size_t kSauceCommentsAt = 104;  // number of 64-byte comment lines in front
constexpr size_t kCommentLineSize = 64;

// The length test keeps label and suffix from sharing bytes. "HD Space : Megz." has 16 bytes and
// both starts with "HD Space : " (11) and ends with " Megz." (6), yet it is refused because 17 are
// needed.
bool AnswerFits(const AppRow& row, std::string_view line) {
  return line.size() >= row.text.size() + row.suffix.size() && line.starts_with(row.text) &&
         line.ends_with(row.suffix);
}

bool IsPrefixOf(std::string_view part, std::string_view whole) {
  return whole.starts_with(part);
}

// Whether a line cut short could be the beginning of the row.
bool CouldBeginRow(const AppRow& row, std::string_view cut) {
  switch (row.kind) {
    case AppRowKind::kEmpty:
      // A cut line is empty only when the file ends in a lone CR, which ReadApplication has
      // already taken off.
      return cut.empty();
    case AppRowKind::kFixed:
      return IsPrefixOf(cut, row.text);
    case AppRowKind::kAnswer:
      // The cut may fall after the label, inside it, or inside the line that stands instead. The
      // suffix is not asked for, since the cut may have taken it.
      return cut.starts_with(row.text) || IsPrefixOf(cut, row.text) ||
             (!row.instead.empty() && IsPrefixOf(cut, row.instead));
    case AppRowKind::kVerdict:
      if (!cut.starts_with(row.text)) return IsPrefixOf(cut, row.text);
      // Past the label, what is left must begin one of the two verdicts: "Courier LD : Ya" leaves
      // "Ya" and passes, while "Courier LD : Maybe" does not.
      cut.remove_prefix(row.text.size());
      return IsPrefixOf(cut, kAppYes) || IsPrefixOf(cut, kAppNo);
  }
  return false;
}

// Matches one whole line against the row due; false when it is not that row.
bool MatchRow(const AppRow& row, std::string_view line, ReadRow* read) {
  *read = {AppRowId(row.id), false, line, {}};
  switch (row.kind) {
    case AppRowKind::kEmpty:
      return line.empty();
    case AppRowKind::kFixed:
      return line == row.text;
    case AppRowKind::kAnswer:
      // A match here leaves the answer empty, and the flag tells ReadApplication to step over the
      // row's whole group.
      if (!row.instead.empty() && line == row.instead) {
        read->instead = true;
        return true;
      }
      if (!AnswerFits(row, line)) return false;
      // AnswerFits has shown that label and suffix fit side by side, so this subtraction cannot
      // wrap below zero.
      read->answer =
          line.substr(row.text.size(), line.size() - row.text.size() - row.suffix.size());
      return true;
    case AppRowKind::kVerdict:
      if (!line.starts_with(row.text)) return false;
      read->answer = line.substr(row.text.size());
      return read->answer == kAppYes || read->answer == kAppNo;
  }
  return false;
}

std::string Quoted(std::string_view cp437) {
  std::string quoted = "\"";
  AppendUtf8(&quoted, cp437);
  quoted.push_back('"');
  return quoted;
}

}  // namespace

void AppendUtf8(std::string* out, std::string_view cp437) {
  for (char byte : cp437) {
    // Bytes 0x20 to 0x7E are the same in both encodings. The others, control codes included, stand
    // for glyphs of the code page, so 0x1A comes out as an arrow. The casts keep bytes from 0x80
    // up from comparing as negative where char is signed.
    if (uint8_t(byte) < 0x80 && uint8_t(byte) >= 0x20 && byte != 0x7F) {
      out->push_back(byte);
    } else {
      out->append(GlyphUtf8(uint8_t(byte)));
    }
  }
}

std::string Utf8(std::string_view cp437) {
  std::string out;
  AppendUtf8(&out, cp437);
  return out;
}

// The id indexes the table directly, so it must be below kAppRowCount.
std::string DescribeRow(AppRowId id) {
  const AppRow& row = kAppRows[id];
  std::string text =
      row.kind == AppRowKind::kEmpty ? "an empty line" : "the row " + Quoted(row.text);
  if (!row.instead.empty()) text += " or " + Quoted(row.instead);
  return text;
}

std::string_view ApplicationText(std::string_view bytes) {
  if (bytes.size() >= kSauceSize && bytes.substr(bytes.size() - kSauceSize).starts_with("SAUCE")) {
    // The count is a raw byte from 0 to 255; two comment lines make a block of 5 + 2 * 64 = 133
    // bytes, the 5 being "COMNT".
    size_t comments = uint8_t(bytes[bytes.size() - kSauceSize + kSauceCommentsAt]);
    bytes.remove_suffix(kSauceSize);
    size_t block = 5 + comments * kCommentLineSize;
    // Without the "COMNT" mark at the computed place the count is ignored and those bytes stay in
    // the text.
    if (comments > 0 && bytes.size() >= block &&
        bytes.substr(bytes.size() - block).starts_with("COMNT")) {
      bytes.remove_suffix(block);
    }
  }
  while (!bytes.empty() && bytes.back() == kCtrlZ) bytes.remove_suffix(1);
  // The search below needs a line feed before the Ctrl-Z, so one at the very start is handled
  // here.
  if (bytes.starts_with(kCtrlZ)) return bytes.substr(0, 0);
  size_t mark = bytes.find("\n\x1A");
  // The line feed is kept; without it the last row would count as cut short.
  if (mark != std::string_view::npos) bytes = bytes.substr(0, mark + 1);
  return bytes;
}

// Each whole line must match the row due and adds one entry to rows. The row index can run ahead
// of the line number, because one line standing instead of a group moves it by instead_rows.
Application ReadApplication(std::string_view bytes) {
  Application app;
  std::string_view text = ApplicationText(bytes);
  if (text.empty()) {
    app.cause = "the file is empty";
    return app;
  }
  int row_index = 0;
  int line_number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    bool whole = end != std::string_view::npos;
    std::string_view line = text.substr(0, whole ? end : text.size());
    text.remove_prefix(whole ? end + 1 : text.size());
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++line_number;
    // This must come before the table is indexed, as the index is now one past its end. Even a
    // last piece without a line end is refused here.
    if (row_index == kAppRowCount) {
      app.cause = "line " + std::to_string(line_number) + " follows the end of the application";
      return app;
    }
    const AppRow& row = kAppRows[row_index];
    if (!whole) {
      // A last line without its line feed never becomes a row, even if its text is all there. A
      // cut banner is not accepted, since nothing has yet shown what the file is.
      if (row_index > kRowBanner && CouldBeginRow(row, line)) {
        app.cut_line = line;
        app.has_cut_line = true;
        break;
      }
    } else {
      ReadRow read;
      if (MatchRow(row, line, &read)) {
        app.rows.push_back(read);
        row_index += read.instead ? row.instead_rows : 1;
        continue;
      }
    }
    app.cause = row_index <= kRowBanner ? "it does not begin with the QOR Application banner"
                                        : "line " + std::to_string(line_number) + " is not " +
                                              DescribeRow(AppRowId(row_index));
    return app;
  }
  if (row_index <= kRowBanner) {
    app.cause = "it does not begin with the QOR Application banner";
    return app;
  }
  if (row_index < kAppRowCount) {
    app.state = AppFileState::kIncomplete;
    app.missing = AppRowId(row_index);
    app.missing_line = int(app.rows.size()) + 1;
    return app;
  }
  app.state = AppFileState::kComplete;
  return app;
}

}  // namespace qor
