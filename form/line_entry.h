// Line entry into the 128-byte line buffer, and the answer readers that take from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

inline constexpr int kMaxLineLength = 126;  // room is left for CR and LF in kLineBufferSize

// The first character of the next line, a-z upper-cased.
uint8_t ReadYesNo();
// The first max characters of the next line.
std::string ReadAnswer(int max);
// The same, with `typed_in` (its first max characters) already typed on the line for the user,
// who keeps it with Enter or changes it with the editing keys.
std::string ReadAnswerTypedIn(int max, std::string_view typed_in);
// The first max characters of the next line, echoed as asterisks; nothing of it can be recalled
// afterwards.
std::string ReadMaskedAnswer(int max);

}  // namespace qor
