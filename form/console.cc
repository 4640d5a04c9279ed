// The console operations over the screen model. They only change the model; what they draw is
// collected and handed to the terminal in one write just before the console waits (for a key,
// or a pause of the credits) and before the run ends, and a Ctrl-Break is looked for there.
#include "form/console.h"

#include "form/caller_time.h"
#include "form/failure.h"
#include "form/keyboard.h"
#include "form/run_end.h"
#include "form/screen.h"
#include "form/screen_output.h"
#include "form/system.h"

namespace qor {

void PrepareConsole() {
  int error = Form.system->OpenTerminal();
  if (error != 0) Fail(DosErrorNumber(error, FileOperation::kOpen), kAtOpenTerminal);
  int columns = 80, rows = 25;
  Form.system->TerminalSize(&columns, &rows);
  ResetScreen(columns, rows, Form.system->TerminalHasTrueColour());
  bool cp437 = Form.system->TerminalSpeaksCp437();
  if (cp437) ScreenSpeakCp437();
  if (Form.system->TerminalWithoutColour()) ScreenWithoutColour();
  ReadKeysAsCp437(cp437);
  StartCallerTime();
  Form.keys.typed_ahead_left = size_t(Form.system->TypedAheadBytes());
}

void SendScreenOutput() {
  SendOutputWithoutWatch();
}

void PauseUntil(int64_t nanoseconds) {
  SendOutputWithoutWatch();
  while (Form.system->SleepUntil(nanoseconds)) PeekPendingInput();
}

void SendBeforeEnd() {
  SendOutputWithoutWatch();
  PeekPendingInput();
}

void WatchAfterEcho() {
  if (KeysQueued()) PeekPendingInput();
}

void ClearScreen() {
  ScreenClear();
}

void SetColour(Colour colour) {
  ScreenSetInk(colour);
}

void MoveCursor(int column, int row) {
  ScreenMoveCursor(column, row);
}

void WriteText(std::string_view text) {
  ScreenWriteText(text);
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

}  // namespace qor
