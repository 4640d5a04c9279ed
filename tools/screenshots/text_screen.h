// What a terminal shows at one moment: each cell's character and colours, and the cursor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor {

struct TextCell {
  uint32_t code_point = ' ';  // Unicode; a cell never written holds a blank
  int ink = 7;                // foreground, PC colour 0-15
  int paper = 0;              // background, PC colour 0-15
};

struct TextScreen {
  int columns = 0;
  int rows = 0;
  std::vector<TextCell> cells;  // row by row from the top left
  int cursor_column = 1;        // counted from 1
  int cursor_row = 1;
  bool cursor_visible = true;

  const TextCell& At(int column, int row) const {
    return cells[size_t(row - 1) * size_t(columns) + size_t(column - 1)];
  }
};

// A row as UTF-8, every column of it (trailing blanks kept: prompts end in one).
std::string RowText(const TextScreen& screen, int row);

}  // namespace qor
