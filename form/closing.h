// The closing screens: the credit line that slides in on row 3, and the upload notice.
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

}  // namespace qor
