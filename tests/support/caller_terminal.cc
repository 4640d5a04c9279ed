// Replies held until their time.
#include "tests/support/caller_terminal.h"

#include <algorithm>

void ReplyQueue::Add(std::string_view bytes) {
  if (!terminal_.answers) return;
  waiting_.emplace_back(Clock::now() + terminal_.answer_delay, std::string(bytes));
}

std::string ReplyQueue::TakeDue() {
  std::string due;
  Clock::time_point now = Clock::now();
  // The delay is the same for each reply, so the front one is due first.
  while (!waiting_.empty() && waiting_.front().first <= now) {
    due += waiting_.front().second;
    waiting_.erase(waiting_.begin());
  }
  return due;
}

int ReplyQueue::MsUntilNext() const {
  if (waiting_.empty()) return -1;
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(waiting_.front().first - Clock::now());
  // The cast drops part milliseconds: 4.7 ms left becomes 4, and the 1 added keeps the wait from
  // ending early. An overdue reply gives 1.
  return int(std::max<long long>(0, left.count()) + 1);
}

bool PumpUntil(const std::function<bool(int)>& pump, const std::function<bool()>& done,
               std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // Waits of at most 50 ms let done be asked often; after the end closes it is asked once more,
    // as the last pump may have met it.
    if (!pump(int(std::min<long long>(left.count(), 50)))) return done();
  }
}
