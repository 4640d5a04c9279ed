// The caller's time in a door: the longest wait for a key (the idle limit) and the minutes the
// board gives the caller. A bell goes to the caller a minute before either limit; at the limit
// the run ends as a hang-up does (255, every given answer kept). Nothing is drawn.
#pragma once

#include <cstdint>

namespace qor {

// A limit of a minute or less warns at its half instead.
inline constexpr int64_t kCallerWarningNanoseconds = 60'000'000'000;

// Takes the limits from the system; the idle time and the caller's minutes count from now.
void StartCallerTime();

// How long a wait for a key may last before the next bell or the end: milliseconds, or -1 when
// there is no limit.
int CallerTimeWaitMs();

// After such a wait ran out: sounds the bell, or ends the run, when its time has come.
void OnCallerWaitOver();

// Input came: the idle time starts again, counted from the next look at the limits.
void OnCallerInput();

}  // namespace qor
