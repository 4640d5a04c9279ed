// A door caller's line ends, however the reads cut them: each is one CR.
#include "form/door_enter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/vterm_screen.h"

namespace qor {

namespace {

// The chunk comes in by value so that the filter can rewrite it in place; bytes past the kept
// count are leftovers, so the result is cut there.
std::string Take(DoorEnterState& state, std::string chunk) {
  size_t kept = TakeDoorEnter(state, reinterpret_cast<uint8_t*>(chunk.data()), chunk.size());
  return chunk.substr(0, kept);
}

TEST(DoorEnter, EachLineEndIsOneCrHoweverTheReadsAreCut) {
  struct Case {
    const char* name;
    std::string stream;
    std::string keys;
  };
  // The strings with a NUL give their length, since a plain literal would end at its first NUL.
  const std::vector<Case> cases = {
      {"CR", "Zed\rAnn\r", "Zed\rAnn\r"},
      {"CR LF", "Zed\r\nAnn\r\n", "Zed\rAnn\r"},
      {"CR NUL", std::string("Zed\r\0Ann\r\0", 10), "Zed\rAnn\r"},
      {"LF", "Zed\nAnn\n", "Zed\rAnn\r"},
      {"empty answers", "\n\n\r\n\r\r\n", "\r\r\r\r\r"},
      {"LF CR is two", "a\n\rb", "a\r\rb"},
      {"NUL alone stays a key", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"CR LF LF is two", "\r\n\n", "\r\r"},
  };
  for (const Case& c : cases) {
    // Cuts at 0 and at the full size make one read empty, which must leave the state alone.
    // "Zed\r\nAnn\r\n" cut at 4 starts the second read with LF, dropped because the state
    // remembers the CR.
    for (size_t cut = 0; cut <= c.stream.size(); ++cut) {
      DoorEnterState state;
      std::string keys = Take(state, c.stream.substr(0, cut));
      keys += Take(state, c.stream.substr(cut));
      EXPECT_EQ(EscapeBytes(keys), EscapeBytes(c.keys)) << c.name << ", cut at " << cut;
    }
  }
}

TEST(DoorEnter, EachByteInAReadOfItsOwn) {
  DoorEnterState state;
  std::string keys;
  for (char c : std::string("Zed\r\nAnn\n\r\n")) keys += Take(state, std::string(1, c));
  EXPECT_EQ(EscapeBytes(keys), EscapeBytes("Zed\rAnn\r\r"));
}

}  // namespace

}  // namespace qor
