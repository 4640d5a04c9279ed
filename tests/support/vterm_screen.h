// A terminal emulator (libvterm) for end-to-end tests: fed with the bytes a program sent, it shows
// what a real terminal would, cell by cell, in the PC palette the form speaks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

class VtermScreen {
 public:
  VtermScreen(int columns, int rows);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  // Bytes from the program; a UTF-8 character may be split across calls.
  void Feed(std::string_view bytes);
  // A board caller's terminal: bytes above 127 are code page 437 characters (decoded here, since
  // libvterm reads UTF-8), and bold with colours 30-37 shows the bright colour.
  void SpeakCp437() { cp437_ = true; }
  // Receives what the terminal answers (to a status request and the like).
  void OnReply(std::function<void(std::string_view)> reply) { reply_ = std::move(reply); }

  // A new size, as a terminal window resized; what the cells held is kept where it still fits.
  void Resize(int columns, int rows);

  int columns() const { return columns_; }
  int rows() const { return rows_; }

  // Columns and rows count from 1. A cell never written reads as a blank.
  std::string CharAt(int column, int row) const;
  // The foreground as a PC colour 0-15, or -1 for the terminal's default foreground.
  int InkAt(int column, int row) const;
  // Whether the cell is drawn bold (SGR 1).
  bool BoldAt(int column, int row) const;
  int CursorColumn() const;
  int CursorRow() const;

  // A row as UTF-8, trailing blanks kept or removed.
  std::string RowText(int row) const;
  std::string RowTrimmed(int row) const;
  // Whether the row holds the text anywhere.
  bool RowContains(int row, std::string_view text) const;
  // The cells of columns first..last of a row as runs of one colour each: {text, PC colour}.
  std::vector<std::pair<std::string, int>> InkRuns(int row, int first, int last) const;
  // Every row, trimmed, with row numbers and the cursor: for failure messages.
  std::string Dump() const;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int columns_;
  int rows_;
  bool cp437_ = false;
  std::function<void(std::string_view)> reply_;
};

// Compares rows first.. of the screen (trailing blanks ignored) with the expected texts; on a
// difference the message shows both screens side by side.
testing::AssertionResult RowsAre(const VtermScreen& screen, int first_row,
                                 const std::vector<std::string>& expected);

// Makes control bytes and escape sequences readable in a failure message.
std::string EscapeBytes(std::string_view bytes);
