// The console operations over the screen model: each one hands its bytes to the terminal in one
// write; after text it then looks for a Ctrl-Break that arrived meanwhile (clearing the screen and
// moving the cursor cannot fail and are not watched, as on the PC).
#include "form/console.h"

#include "form/appfile.h"
#include "form/failure.h"
#include "form/keyboard.h"
#include "form/screen.h"
#include "form/system.h"

namespace {

// Set while the run is ending, so that the last output does not look for Ctrl-Break again.
bool Ending = false;

void SendWithoutWatch() {
  Screen& s = ConsoleScreen;
  if (s.output.empty()) return;
  bool sent = System->WriteTerminal(s.output);
  s.output.clear();
  if (!sent && !Ending) EndOnInterruption();  // the terminal is gone
}

}  // namespace

void PrepareConsole() {
  int error = System->OpenTerminal();
  if (error != 0) Fail(DosErrorNumber(error, FileOperation::kOpen), kAtOpenTerminal);
  int columns = 80, rows = 25;
  System->TerminalSize(&columns, &rows);
  ResetScreen(columns, rows, System->TerminalHasTrueColour());
  bool cp437 = System->TerminalSpeaksCp437();
  if (cp437) ScreenSpeakCp437();
  if (System->TerminalWithoutColour()) ScreenWithoutColour();
  ReadKeysAsCp437(cp437);
  ClearInputQueue();
  Ending = false;
}

void SendScreenOutput() {
  SendWithoutWatch();
  PeekPendingInput();
}

void ClearScreen() {
  ScreenClear();
  SendWithoutWatch();
}

void SetColour(Colour colour) {
  ScreenSetInk(colour);
}

void MoveCursor(int column, int row) {
  ScreenMoveCursor(column, row);
  SendWithoutWatch();
}

void WriteText(std::string_view text) {
  for (char c : text) ScreenWrite(uint8_t(c));
  SendScreenOutput();
}

void WriteLineEnd() {
  WriteText("\r\n");
}

void WriteShaded(std::string_view p1, std::string_view p2, std::string_view p3, std::string_view p4,
                 std::string_view p5) {
  SetColour(LightCyan);
  WriteText(p1);
  SetColour(LightBlue);
  WriteText(p2);
  SetColour(Blue);
  WriteText(p3);
  SetColour(LightBlue);
  WriteText(p4);
  SetColour(LightCyan);
  WriteText(p5);
}

void WriteQuestionLine(const ShadedLabel& label, std::string_view suffix) {
  SetColour(DarkGray);
  WriteText("  \xFE");
  WriteShaded(label.p1, label.p2, label.p3, label.p4, label.p5);
  SetColour(DarkGray);
  WriteText(suffix);
  SetColour(LightRed);
}

uint8_t AskYesNo(const ShadedLabel& label, std::string_view suffix) {
  WriteQuestionLine(label, suffix);
  return ReadYesNo();
}

std::string AskAnswer(const ShadedLabel& label, std::string_view suffix, int max) {
  WriteQuestionLine(label, suffix);
  return ReadAnswer(max);
}

std::string AskMaskedAnswer(const ShadedLabel& label, std::string_view suffix, int max) {
  WriteQuestionLine(label, suffix);
  return ReadMaskedAnswer(max);
}

void RedrawConsole() {
  ScreenRedraw();
  SendWithoutWatch();
}

void EndOnBreak() {
  Ending = true;
  ClearInputQueue();
  System->DiscardTerminalInput();
  for (char c : std::string_view("^C\r\n")) ScreenWrite(uint8_t(c));
  SendWithoutWatch();
  HandOverAppFileBuffer();
  EndRun(255, "");
}

void EndOnInterruption() {
  Ending = true;
  HandOverAppFileBuffer();
  EndRun(255, "");
}
