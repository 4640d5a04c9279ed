// The terminal at a door caller's end, as the tests play it: its size, whether it shows code page
// 437 or UTF-8, and whether it answers the program's requests (position reports) at once, late or
// not at all. Replies wait in a ReplyQueue until their time.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CallerTerminal {
  int columns = 80;
  int rows = 25;
  bool cp437 = true;
  bool answers = true;
  std::chrono::milliseconds answer_delay{0};
};

class ReplyQueue {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ReplyQueue(const CallerTerminal& terminal) : terminal_(terminal) {}
  // A reply of the emulator: kept for its time, or dropped by a terminal that answers nothing.
  void Add(std::string_view bytes);
  // The replies whose time has come, in order.
  std::string TakeDue();
  // How long until the next reply is due: -1 for none waiting.
  int MsUntilNext() const;

 private:
  CallerTerminal terminal_;
  std::vector<std::pair<Clock::time_point, std::string>> waiting_;
};

// The loop of a session with a caller: pump (one look at both ends, waiting at most the given
// milliseconds; false once the program's end is closed) until done holds or the timeout has
// passed. Whether done held.
bool PumpUntil(const std::function<bool(int)>& pump, const std::function<bool()>& done,
               std::chrono::milliseconds timeout);
