// Reading an application file back: its lines matched against the form's table of rows, in file
// order, with the forgiving parts of files that have travelled (LF-only line ends, a Ctrl-Z end
// mark, a SAUCE record).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "form/appfile_rows.h"

namespace qor {

// More than this is no application file (the longest one is under 2 KiB; a SAUCE record with
// its longest comment adds 16 KiB).
inline constexpr size_t kMaxAppFileSize = 64 * 1024;

enum class AppFileState {
  kComplete,        // every row of the table, up to the last empty line
  kIncomplete,      // the rows of a run that ended early: the file stops before a row
  kNotApplication,  // empty, no banner, or a line that is not the row due there
};

struct ReadRow {
  AppRowId row;
  bool instead;             // the line that stands instead of the row (and its group) after a no
  std::string_view line;    // the whole line, without its line end (code page 437)
  std::string_view answer;  // an answer row's answer, without label and suffix
};

struct Application {
  AppFileState state = AppFileState::kNotApplication;
  std::vector<ReadRow> rows;  // the whole rows, in file order
  // A last line without its line end (a file cut in the middle of a row); shown, not read.
  std::string_view cut_line;
  bool has_cut_line = false;
  AppRowId missing = kAppRowCount;  // when incomplete: the first row that is not there
  int missing_line = 0;             // and the line it was due on, counted from 1
  std::string cause;                // when not an application: why, in UTF-8
};

// Reads the bytes of a file; the result points into them, so they must outlive it.
Application ReadApplication(std::string_view bytes);
Application ReadApplication(std::string&& bytes) = delete;

// The text of the file without what follows its end mark: a SAUCE record at the end (and its
// comment block), Ctrl-Z bytes at the end, and everything from a Ctrl-Z at the start of a line.
std::string_view ApplicationText(std::string_view bytes);

// The row "Birth Date : " or, for a row with a line instead, both (the row "Voice Mail Box : "
// or "I Don't Have a VMB."); an empty line as such. For messages, in UTF-8.
std::string DescribeRow(AppRowId row);

// Code page 437 bytes as UTF-8, through the form's table.
void AppendUtf8(std::string* out, std::string_view cp437);
std::string Utf8(std::string_view cp437);

}  // namespace qor
