// The caller's time, on the system's monotonic clock.
#include "form/caller_time.h"

#include <algorithm>
#include <cstdint>

#include "form/run_end.h"
#include "form/run_state.h"
#include "form/screen.h"
#include "form/screen_output.h"
#include "form/system.h"

namespace qor {

namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

// How long before a limit its bell sounds.
int64_t WarningBefore(int64_t limit) {
  return limit > kCallerWarningNanoseconds ? kCallerWarningNanoseconds : limit / 2;
}

int64_t IdleEnd() {
  return Form.caller_time.last_input + Form.caller_time.idle_limit;
}

// Input that came since the last look starts the idle time again from now. The clock is read
// here, when the form next waits or looks at its limits, rather than when the input is taken: a
// key's echo then waits for no clock, and the idle time counts from the moment the form is ready
// for the caller again, a few microseconds after the key.
int64_t NowAfterInput() {
  int64_t now = Form.system->NowNanoseconds();
  if (Form.caller_time.input_came) {
    Form.caller_time.input_came = false;
    Form.caller_time.last_input = now;
    Form.caller_time.idle_warned = false;
  }
  return now;
}

}  // namespace

void StartCallerTime() {
  Form.caller_time = CallerTimeState{};
  Form.caller_time.idle_limit = int64_t(Form.system->IdleLimitSeconds()) * kNanosecondsPerSecond;
  int minutes = Form.system->MinutesLeft();
  // Without a limit nothing reads the clock: a local form starts without a look at it.
  if (Form.caller_time.idle_limit == 0 && minutes <= 0) return;
  int64_t now = Form.system->NowNanoseconds();
  if (minutes > 0) Form.caller_time.ends_at = now + int64_t(minutes) * 60 * kNanosecondsPerSecond;
  Form.caller_time.last_input = now;
}

int CallerTimeWaitMs() {
  if (Form.caller_time.idle_limit == 0 && Form.caller_time.ends_at == 0) return -1;
  int64_t now = NowAfterInput();
  int64_t next = INT64_MAX;
  if (Form.caller_time.idle_limit > 0) {
    next = std::min(next, Form.caller_time.idle_warned
                              ? IdleEnd()
                              : IdleEnd() - WarningBefore(Form.caller_time.idle_limit));
  }
  if (Form.caller_time.ends_at > 0) {
    next = std::min(next, Form.caller_time.time_warned
                              ? Form.caller_time.ends_at
                              : Form.caller_time.ends_at - kCallerWarningNanoseconds);
  }
  int64_t left = next - now;
  if (left <= 0) return 0;
  return int(std::min<int64_t>((left + 999'999) / 1'000'000, 24 * 3600 * 1000));
}

void OnCallerWaitOver() {
  int64_t now = NowAfterInput();
  bool idle_over = Form.caller_time.idle_limit > 0 && now >= IdleEnd();
  bool time_over = Form.caller_time.ends_at > 0 && now >= Form.caller_time.ends_at;
  if (idle_over || time_over) EndOnInterruption();
  bool bell = false;
  if (Form.caller_time.idle_limit > 0 && !Form.caller_time.idle_warned &&
      now >= IdleEnd() - WarningBefore(Form.caller_time.idle_limit)) {
    Form.caller_time.idle_warned = true;
    bell = true;
  }
  if (Form.caller_time.ends_at > 0 && !Form.caller_time.time_warned &&
      now >= Form.caller_time.ends_at - kCallerWarningNanoseconds) {
    Form.caller_time.time_warned = true;
    bell = true;
  }
  if (bell) {
    ScreenWrite(7);  // BEL: nothing on the screen changes
    SendOutputWithoutWatch();
  }
}

void OnCallerInput() {
  Form.caller_time.input_came = true;
}

}  // namespace qor
