// The screen model's output on its way to the terminal.
#include "form/screen_output.h"

#include "form/key_path.h"
#include "form/run_end.h"
#include "form/run_state.h"
#include "form/screen.h"
#include "form/system.h"

QOR_KEY_PATH void SendOutputWithoutWatch() {
  Screen& s = ConsoleScreen;
  if (s.output.empty()) return;
  bool sent = System->WriteTerminal(s.output.view());
  s.output.clear();
  if (!sent && !Ending) EndOnInterruption();  // the terminal is gone
}

void RedrawConsole() {
  int columns = ConsoleScreen.columns, rows = ConsoleScreen.rows;
  System->TerminalSize(&columns, &rows);
  ScreenRedraw(columns, rows);  // handed over before the wait that follows
}
