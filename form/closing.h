// The closing screens: the credit line that slides in on row 3, the upload notice, and a door's
// request for the key that returns to the board.
#pragma once

#include <cstdint>

namespace qor {

// The pause of each frame of the credit animation.
inline constexpr int64_t kCreditFramePauseNanoseconds = 20'000'000;

// The headquarters board's dial-in number, shown by the upload notice.
extern const char* const BoardPhone;

void DrawCredit();
void ShowCredits();
void ShowUploadNotice();

// A door's last line, asking for a key to return to the board, and the wait for it (at most the
// pause, and never past the idle limit). Nothing on the local form.
void AwaitReturnToBoard();

}  // namespace qor
