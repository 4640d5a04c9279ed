// The ends of a run. An early end hands the application file's buffer over itself, so that no
// module below has to call up into the file's own code.
#include "form/run_end.h"

#include <cstdlib>

#include "form/run_state.h"
#include "form/screen.h"
#include "form/system.h"

namespace qor {

void EndRun(int status, std::string_view report) {
  if (Form.screen.cursor_column != 1) Form.system->CursorLeftMidLine();
  Form.system->EndProcess(status, report);
  std::abort();  // EndProcess does not come back
}

namespace {

// What was drawn since the last wait, handed over at an early end. A terminal that is gone by now
// changes nothing: the run ends either way.
void HandOverScreenOutput() {
  if (!Form.screen.output.empty()) Form.system->WriteTerminal(Form.screen.output);
  Form.screen.output.clear();
}

}  // namespace

void Fail(int error_number, Location location, const char* cause) {
  char report[40];
  FormatFailureReport(error_number, location, report);
  HandOverScreenOutput();  // what was drawn before the failure stays on the screen, above it
  Form.system->LogFailure(FailureLogLine(error_number, location, cause));
  EndRun(error_number, report);
}

void HandOverAppFileBuffer() {
  if (!AppFile.open || AppFile.failed || AppFile.buffered == 0) return;
  Form.system->WriteFile(AppFile.handle, AppFile.buffer, AppFile.buffered);
  AppFile.buffered = 0;
}

void EndOnBreak() {
  Form.ending = true;
  Form.keys.Clear();  // the keys before the break are discarded, as on the PC
  Form.system->DiscardTerminalInput();
  ScreenWriteText("^C\r\n");
  HandOverScreenOutput();
  HandOverAppFileBuffer();
  EndRun(255, "");
}

void EndOnInterruption() {
  Form.ending = true;
  HandOverAppFileBuffer();
  EndRun(255, "");
}

}  // namespace qor
