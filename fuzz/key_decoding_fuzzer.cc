// Fuzzes key decoding with whole keys as terminals send them: characters (ASCII and UTF-8), keys
// that yield no character (arrows, function keys, Home... in the xterm, VT220 and Linux console
// forms, with modifiers), Alt chords, ignored controls, and Enter. Since no editing key is among
// them, each answer must be exactly the characters typed on its line: a key that yields no
// character may leave nothing behind, and no character may be lost.
//
// Input: one mode byte, then one byte per key (the key is the byte's index in kKeys, wrapped).
//   bit 0  each key arrives in a read of its own; otherwise all keys arrive in one paste
//   bit 1  each byte arrives in a read of its own (an Alt chord's two bytes excepted)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "form/console.h"
#include "form/keyboard.h"
#include "form/line_entry.h"
#include "form/run_state.h"
#include "form/system.h"
#include "fuzz/fuzz_form_system.h"

using namespace qor;

namespace {

constexpr int kCapacity = 60;

struct Key {
  std::string_view bytes;   // what the terminal sends
  std::string_view yields;  // the code page 437 character it types; "" for none
};

// Enter is the first key; then keys that type a character; then keys that type none.
const std::vector<Key>& Keys() {
  static const std::vector<Key> keys = [] {
    std::vector<Key> k = {{"\r", ""}};
    static char ascii[95][2];
    for (int c = 32; c < 127; ++c) {
      ascii[c - 32][0] = char(c);
      k.push_back({std::string_view(ascii[c - 32], 1), std::string_view(ascii[c - 32], 1)});
    }
    const Key more[] = {
        // UTF-8 characters that code page 437 has.
        {"\xC3\xA9", "\x82"},      // é
        {"\xC3\x87", "\x80"},      // Ç
        {"\xC3\x9F", "\xE1"},      // ß
        {"\xC2\xA3", "\x9C"},      // £
        {"\xC2\xBD", "\xAB"},      // ½
        {"\xC2\xB0", "\xF8"},      // °
        {"\xCE\xB1", "\xE0"},      // α
        {"\xE2\x96\xA0", "\xFE"},  // ■
        {"\xE2\x94\x80", "\xC4"},  // ─
        {"\xE2\x95\x90", "\xCD"},  // ═
        {"\xE2\x96\x91", "\xB0"},  // ░
        {"\xE2\x88\x9E", "\xEC"},  // ∞
        // Characters that it has not.
        {"\xE2\x82\xAC", ""},      // €
        {"\xE6\x97\xA5", ""},      // 日
        {"\xF0\x9F\x98\x80", ""},  // an emoji
        {"\xC5\x93", ""},          // œ
        // Cursor keys, normal and application mode, with modifiers.
        {"\x1b[A", ""},
        {"\x1b[B", ""},
        {"\x1b[C", ""},
        {"\x1b[D", ""},
        {"\x1bOA", ""},
        {"\x1bOB", ""},
        {"\x1bOC", ""},
        {"\x1bOD", ""},
        {"\x1b[1;5A", ""},
        {"\x1b[1;2D", ""},
        {"\x1b[1;3C", ""},
        {"\x1b[1;8B", ""},
        {"\x1b[H", ""},
        {"\x1b[F", ""},
        {"\x1bOH", ""},
        {"\x1bOF", ""},
        {"\x1b[1~", ""},
        {"\x1b[2~", ""},
        {"\x1b[3~", ""},
        {"\x1b[4~", ""},
        {"\x1b[5~", ""},
        {"\x1b[6~", ""},
        {"\x1b[3;5~", ""},
        {"\x1b[5;2~", ""},
        // Function keys: xterm, VT220, with modifiers, the Linux console.
        {"\x1bOP", ""},
        {"\x1bOQ", ""},
        {"\x1bOR", ""},
        {"\x1bOS", ""},
        {"\x1b[11~", ""},
        {"\x1b[15~", ""},
        {"\x1b[17~", ""},
        {"\x1b[21~", ""},
        {"\x1b[24~", ""},
        {"\x1b[1;2P", ""},
        {"\x1b[15;5~", ""},
        {"\x1b[24;8~", ""},
        {"\x1bO2P", ""},
        {"\x1bO5Q", ""},
        {"\x1b[[A", ""},
        {"\x1b[[B", ""},
        {"\x1b[[C", ""},
        {"\x1b[[D", ""},
        {"\x1b[[E", ""},
        {"\x1b[Z", ""},  // Shift-Tab
        // Alt chords.
        {"\x1b"
         "a",
         ""},
        {"\x1b"
         "Z",
         ""},
        {"\x1b"
         "5",
         ""},
        {"\x1b"
         " ",
         ""},
        // Controls that edit nothing.
        {"\t", ""},
        {"\n", ""},
        {"\x03", ""},
        {"\x1a", ""},
        {"\x02", ""},
        {"\x0b", ""},
        {"\x00", ""},
        {"\x1f", ""},
    };
    // The NUL key has one byte, which a string_view of a literal would lose.
    for (Key key : more) {
      if (key.bytes.empty()) key.bytes = std::string_view("\0", 1);
      k.push_back(key);
    }
    return k;
  }();
  return keys;
}

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "key decoding fuzzer: %s\n", what);
  std::abort();
}

// Delivers the keys' bytes as chunks: one per key, one per byte, or all at once.
struct FuzzSystem final : FuzzFormSystem {
  std::vector<std::string> chunks;
  size_t next = 0;

  void TerminalSize(int* c, int* r) override {
    *c = 80;
    *r = 25;
  }
  bool WriteTerminal(std::string_view) override { return true; }
  int ReadTerminal(uint8_t* bytes, int capacity, int timeout_ms) override {
    if (timeout_ms == 0) return kInputTimedOut;  // a look at pending input finds nothing
    if (next == chunks.size()) return timeout_ms < 0 ? kInputEnded : kInputTimedOut;
    std::string& chunk = chunks[next];
    int count = std::min<int>(capacity, int(chunk.size()));
    std::copy_n(chunk.begin(), count, bytes);
    chunk.erase(0, count);
    if (chunk.empty()) ++next;
    return count;
  }
};

FuzzSystem Fake;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool key_reads = (data[0] & 1) != 0;
  bool byte_reads = (data[0] & 2) != 0;
  const std::vector<Key>& keys = Keys();

  // The answers due: the characters of each line ended by Enter, as far as they fit.
  std::vector<std::string> expected(1);
  std::string paste;
  Fake.chunks.clear();
  Fake.next = 0;
  for (size_t i = 1; i < size; ++i) {
    const Key& key = keys[data[i] % keys.size()];
    if (key.bytes == "\r") {
      expected.emplace_back();
    } else if (expected.back().size() < kCapacity) {
      expected.back() += key.yields;
    }
    // An Alt chord is one write of the terminal, so it comes in one read even over a slow line:
    // split, its Esc would be the Esc key and its byte a key of its own.
    bool alt_chord = key.bytes.size() == 2 && key.bytes[0] == '\x1b' && key.bytes[1] != '[' &&
                     key.bytes[1] != 'O';
    if (byte_reads && !alt_chord) {
      for (char c : key.bytes) Fake.chunks.emplace_back(1, c);
    } else if (key_reads) {
      Fake.chunks.emplace_back(key.bytes);
    } else {
      paste += key.bytes;
    }
  }
  if (!paste.empty()) Fake.chunks.push_back(paste);
  expected.pop_back();  // the last line has no Enter: no answer comes of it

  ResetRunState(Fake);
  std::vector<std::string> answers;
  try {
    PrepareConsole();
    for (;;) answers.push_back(ReadAnswer(kCapacity));
  } catch (const RunEnded&) {
    // The keys ran out.
  }
  if (answers.size() != expected.size()) Fault("a line was lost or made up");
  for (size_t i = 0; i < answers.size(); ++i) {
    if (answers[i] != expected[i]) {
      std::fprintf(stderr, "line %zu: expected '%s', got '%s'\n", i + 1, expected[i].c_str(),
                   answers[i].c_str());
      Fault("an answer differs from the characters typed");
    }
  }
  return 0;
}
