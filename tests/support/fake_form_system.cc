/*
 * Plays the form's system in memory, so a whole run needs no terminal, disk or real clock. Reads
 * take scripted chunks from input, time moves only when the fake moves it, and files live in a map
 * reached through handles. Calls leave records, such as read_timeouts and write_sizes, for a test
 * to check afterwards. RunOnFake resets the run state, runs the body and turns the exception
 * thrown by EndProcess into a RunResult.
 */
#include "tests/support/fake_form_system.h"

#include <algorithm>
#include <cerrno>

#include "form/cp437.h"
#include "form/main_flow.h"
#include "form/run_end.h"
#include "form/run_state.h"
#include "form/screen.h"

namespace qor {

// One chunk for each byte makes the form meet an escape sequence split across reads.
void FakeFormSystem::TypeEachByte(const std::string& bytes) {
  for (char c : bytes) Type(std::string(1, c));
}

void FakeFormSystem::TypeLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) Type(line + "\r");
}

void FakeFormSystem::TypeReads(const std::vector<std::string>& reads) {
  for (const std::string& read : reads) {
    if (read == kPause) {
      Pause();
    } else {
      Type(read);
    }
  }
}

std::vector<std::string> EachByte(const std::string& text) {
  std::vector<std::string> chunks;
  for (char c : text) chunks.push_back(std::string(1, c));
  return chunks;
}

bool FakeFormSystem::WriteTerminal(std::string_view bytes) {
  if (terminal_gone) return false;
  terminal_output.append(bytes);
  write_sizes.push_back(bytes.size());
  return true;
}

int FakeFormSystem::ReadTerminal(uint8_t* bytes, int capacity, int timeout_ms) {
  int result = ReadScripted(bytes, capacity, timeout_ms);
  // Milliseconds become nanoseconds: a wait of 50 that times out moves the clock by 50,000,000. A
  // read that gets bytes takes no time.
  if (result == kInputTimedOut && clock_runs_in_waits) now += int64_t(timeout_ms) * 1'000'000;
  return result;
}

int FakeFormSystem::ReadScripted(uint8_t* bytes, int capacity, int timeout_ms) {
  read_timeouts.push_back(timeout_ms);
  // The number of writes so far shows what had been sent before this read.
  reads.push_back({timeout_ms, write_sizes.size()});
  if (interrupted) return kInputEnded;
  if (resume_pending) {
    resume_pending = false;
    return kInputResumed;
  }
  for (;;) {
    // A read without a time limit on an empty script ends the input, so a run cannot hang waiting
    // for keys.
    if (input.empty()) return timeout_ms < 0 ? kInputEnded : kInputTimedOut;
    Chunk& chunk = input.front();
    // A read that does not wait sees only typed-ahead chunks; others stay queued for a later read.
    if (timeout_ms == 0 && !chunk.typed_ahead) return kInputTimedOut;
    if (chunk.pause) {
      input.pop_front();
      // A pause uses up one timed read, while a read without a limit waits it out and goes on to
      // the next chunk.
      if (timeout_ms >= 0) return kInputTimedOut;
      continue;
    }
    int count = std::min<int>(capacity, int(chunk.bytes.size()));
    std::copy_n(chunk.bytes.begin(), count, bytes);
    // The rest of a long chunk stays in front: "abc" read with capacity 2 gives "ab", then "c".
    // Two chunks are not joined in one read.
    chunk.bytes.erase(0, count);
    if (chunk.bytes.empty()) input.pop_front();
    if (count > 0) return count;
  }
}

bool FakeFormSystem::SleepUntil(int64_t nanoseconds) {
  sleep_deadlines.push_back(nanoseconds);
  now = std::max(now, nanoseconds);
  // Called before the result is worked out, so a key or an interrupt it brings ends this sleep
  // early.
  if (on_sleep) on_sleep();
  return interrupted || resume_pending || (!input.empty() && input.front().typed_ahead);
}

int FakeFormSystem::CreateFile(const std::string& name) {
  if (create_errno != 0) return -create_errno;
  // made_since is consulted here but not in NameTaken, which plays a file that appears between the
  // look and the creation.
  if (create_new && (every_name_taken || files.count(name) != 0 || made_since.count(name) != 0)) {
    return -EEXIST;
  }
  files[name] = File{"", true};
  created.push_back(name);
  handles.push_back(name);
  // Handles start at 3, above the standard streams: the first file made gets 3, and handle - 3 is
  // its index.
  return int(handles.size()) - 1 + 3;
}

bool FakeFormSystem::NameTaken(const std::string& name) {
  looked_up.push_back(name);
  return every_name_taken || files.count(name) != 0;
}

int FakeFormSystem::WriteFile(int handle, const uint8_t* bytes, int count) {
  int number = int(file_write_sizes.size());
  file_write_sizes.push_back(count);
  if (number == fail_write_number) {
    if (fail_write_errno != 0) return -fail_write_errno;
    // Without an errno the chosen write, counted from 0, is a short one: of 10 bytes, 5 are kept
    // and reported.
    count /= 2;
  }
  files[handles.at(handle - 3)].bytes.append(reinterpret_cast<const char*>(bytes), count);
  return count;
}

int FakeFormSystem::CloseFile(int handle) {
  if (close_errno != 0) return -close_errno;
  files[handles.at(handle - 3)].open = false;
  return 0;
}

void FakeFormSystem::EndProcess(int status, std::string_view report) {
  // Throwing keeps the form's code after this call from running, as a real process end would.
  throw RunEnded{status, std::string(report)};
}

RunResult RunOnFake(FakeFormSystem& fake, const std::function<void()>& body) {
  ResetRunState(fake);
  RunResult result;
  try {
    body();
  } catch (const RunEnded& ended) {
    result.status = ended.status;
    result.report = ended.report;
  }
  return result;
}

RunResult RunFormOnFake(FakeFormSystem& fake) {
  return RunOnFake(fake, [] { EndRun(RunForm(), ""); });
}

std::string ScreenRowText(int row) {
  std::string text;
  for (int column = 1; column <= Form.screen.columns; ++column) {
    text += GlyphUtf8(CellAt(column, row).character);
  }
  return text;
}

std::string ScreenRowTrimmed(int row) {
  std::string text = ScreenRowText(row);
  // On a blank row find_last_not_of gives npos, and adding 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int InkAt(int column, int row) {
  return CellAt(column, row).ink;
}

}  // namespace qor
