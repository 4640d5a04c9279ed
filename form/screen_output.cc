// The screen model's output on its way to the terminal.
#include "form/screen_output.h"

#include "form/run_end.h"
#include "form/run_state.h"
#include "form/screen.h"
#include "form/system.h"

namespace qor {

void SendOutputWithoutWatch() {
  Screen& s = Form.screen;
  if (s.output.empty()) return;
  bool sent = Form.system->WriteTerminal(s.output);
  s.output.clear();
  if (!sent && !Form.ending) EndOnInterruption();  // the terminal is gone
}

void RedrawConsole() {
  int columns = Form.screen.columns, rows = Form.screen.rows;
  Form.system->TerminalSize(&columns, &rows);
  ScreenRedraw(columns, rows);  // handed over before the wait that follows
}

}  // namespace qor
