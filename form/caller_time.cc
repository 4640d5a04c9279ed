// The caller's time, on the system's monotonic clock.
#include "form/caller_time.h"

#include <algorithm>
#include <cstdint>

#include "form/key_path.h"
#include "form/run_end.h"
#include "form/run_state.h"
#include "form/screen.h"
#include "form/screen_output.h"
#include "form/system.h"

namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

// How long before a limit its bell sounds.
int64_t WarningBefore(int64_t limit) {
  return limit > kCallerWarningNanoseconds ? kCallerWarningNanoseconds : limit / 2;
}

int64_t IdleEnd() {
  return CallerTime.last_input + CallerTime.idle_limit;
}

// Input that came since the last look starts the idle time again from now. The clock is read
// here, when the form next waits or looks at its limits, rather than when the input is taken: a
// key's echo then waits for no clock, and the idle time counts from the moment the form is ready
// for the caller again, a few microseconds after the key.
QOR_KEY_PATH int64_t NowAfterInput() {
  int64_t now = System->NowNanoseconds();
  if (CallerTime.input_came) {
    CallerTime.input_came = false;
    CallerTime.last_input = now;
    CallerTime.idle_warned = false;
  }
  return now;
}

}  // namespace

void StartCallerTime() {
  CallerTime = CallerTimeState{};
  CallerTime.idle_limit = int64_t(System->IdleLimitSeconds()) * kNanosecondsPerSecond;
  int minutes = System->MinutesLeft();
  // Without a limit nothing reads the clock: a local form starts without a look at it.
  if (CallerTime.idle_limit == 0 && minutes <= 0) return;
  int64_t now = System->NowNanoseconds();
  if (minutes > 0) CallerTime.ends_at = now + int64_t(minutes) * 60 * kNanosecondsPerSecond;
  CallerTime.last_input = now;
}

QOR_KEY_PATH int CallerTimeWaitMs() {
  if (CallerTime.idle_limit == 0 && CallerTime.ends_at == 0) return -1;
  int64_t now = NowAfterInput();
  int64_t next = INT64_MAX;
  if (CallerTime.idle_limit > 0) {
    next =
        std::min(next, CallerTime.idle_warned ? IdleEnd()
                                              : IdleEnd() - WarningBefore(CallerTime.idle_limit));
  }
  if (CallerTime.ends_at > 0) {
    next = std::min(next, CallerTime.time_warned ? CallerTime.ends_at
                                                 : CallerTime.ends_at - kCallerWarningNanoseconds);
  }
  int64_t left = next - now;
  if (left <= 0) return 0;
  return int(std::min<int64_t>((left + 999'999) / 1'000'000, 24 * 3600 * 1000));
}

void OnCallerWaitOver() {
  int64_t now = NowAfterInput();
  bool idle_over = CallerTime.idle_limit > 0 && now >= IdleEnd();
  bool time_over = CallerTime.ends_at > 0 && now >= CallerTime.ends_at;
  if (idle_over || time_over) EndOnInterruption();
  bool bell = false;
  if (CallerTime.idle_limit > 0 && !CallerTime.idle_warned &&
      now >= IdleEnd() - WarningBefore(CallerTime.idle_limit)) {
    CallerTime.idle_warned = true;
    bell = true;
  }
  if (CallerTime.ends_at > 0 && !CallerTime.time_warned &&
      now >= CallerTime.ends_at - kCallerWarningNanoseconds) {
    CallerTime.time_warned = true;
    bell = true;
  }
  if (bell) {
    ScreenWrite(7);  // BEL: nothing on the screen changes
    SendOutputWithoutWatch();
  }
}

QOR_KEY_PATH void OnCallerInput() {
  CallerTime.input_came = true;
}
