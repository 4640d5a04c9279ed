// Handing the screen model's bytes to the terminal, and drawing the whole screen again.
#pragma once

namespace qor {

// Hands what the model has queued to the terminal in one write, without looking for
// Ctrl-Break; ends the run when the terminal is gone (unless the run is ending already).
void SendOutputWithoutWatch();

// Draws the whole screen again, after the terminal was stopped and continued or resized, and on
// Ctrl-L; a terminal smaller than the model shows its top-left part. The bytes go with the next
// hand-over.
void RedrawConsole();

}  // namespace qor
