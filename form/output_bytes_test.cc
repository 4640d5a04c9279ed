// The output buffer against a plain string: the same bytes after every step, kept in the object
// itself until more than it holds has come since the last clear, and copies that stand alone.
#include "form/output_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kHeld = OutputBytes::kHeld;

bool InObject(const OutputBytes& buffer) {
  const char* data = buffer.view().data();
  const char* start = reinterpret_cast<const char*>(&buffer);
  return data >= start && data < start + sizeof buffer;
}

// One step: a byte, a run of bytes, or a clear.
struct Step {
  enum Kind { kByte, kBytes, kClear } kind;
  size_t count = 0;  // bytes of a run
};

// Runs the steps on a buffer and on a string, comparing them after each step. The bytes of each
// step differ from those of the others, so that a byte lost, doubled or left from before a
// clear shows.
void RunAgainstString(const std::vector<Step>& steps, const std::string& name) {
  OutputBytes buffer;
  std::string model;
  size_t most_since_clear = 0;
  char next = 'a';
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    next = next == 'z' ? 'a' : char(next + 1);
    if (step.kind == Step::kByte) {
      buffer += next;
      model += next;
    } else if (step.kind == Step::kBytes) {
      std::string bytes(step.count, next);
      if (!bytes.empty()) bytes.back() = '!';
      buffer += bytes;
      model += bytes;
    } else {
      buffer.clear();
      model.clear();
      most_since_clear = 0;
    }
    most_since_clear = std::max(most_since_clear, model.size());
    ASSERT_EQ(buffer.view(), model) << name << ", step " << i;
    ASSERT_EQ(buffer.size(), model.size()) << name << ", step " << i;
    ASSERT_EQ(buffer.empty(), model.empty()) << name << ", step " << i;
    ASSERT_EQ(InObject(buffer), most_since_clear <= kHeld) << name << ", step " << i;
  }
}

TEST(OutputBytes, KeepsTheBytesOfAString) {
  const Step byte{Step::kByte}, clear{Step::kClear};
  auto bytes = [](size_t count) { return Step{Step::kBytes, count}; };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"bytes up to full, then one more", {bytes(kHeld - 1), byte, byte, byte}},
      {"a run that fills it exactly, then an empty run", {bytes(kHeld), bytes(0), byte}},
      {"a run across the end", {bytes(kHeld - 3), bytes(7), bytes(5)}},
      {"one run larger than it holds", {byte, bytes(3 * kHeld), byte}},
      {"held again after a clear", {bytes(kHeld + 1), clear, bytes(10), byte, bytes(kHeld - 11)}},
      {"a second move after a clear", {bytes(2 * kHeld), clear, bytes(kHeld), bytes(2), clear}},
      {"a clear of the held bytes", {bytes(40), clear, byte, clear, clear, bytes(kHeld)}},
  };
  for (const Case& c : cases) RunAgainstString(c.steps, c.name);

  // And a long walk of steps whose sizes gather about the end of the held bytes.
  std::mt19937 random(20261221);
  std::vector<Step> walk;
  for (int i = 0; i < 3000; ++i) {
    unsigned roll = random() % 100;
    if (roll < 3) {
      walk.push_back(clear);
    } else if (roll < 60) {
      walk.push_back(byte);
    } else if (roll < 95) {
      walk.push_back(bytes(random() % 64));
    } else {
      walk.push_back(bytes(random() % (2 * kHeld)));
    }
  }
  RunAgainstString(walk, "random walk");
}

TEST(OutputBytes, CopiesStandAlone) {
  for (size_t count : {size_t(0), size_t(5), kHeld, kHeld + 5}) {
    OutputBytes original;
    original += std::string(count, 'o');
    OutputBytes copy(original);
    OutputBytes assigned;
    assigned += std::string(2 * kHeld, 'x');  // larger than the copy: nothing of it may stay
    assigned = original;
    for (const OutputBytes* each : {&copy, &assigned}) {
      EXPECT_EQ(each->view(), std::string(count, 'o')) << count;
      EXPECT_EQ(InObject(*each), count <= kHeld) << count;
    }
    copy += 'c';
    assigned.clear();
    EXPECT_EQ(original.view(), std::string(count, 'o')) << count;
    const OutputBytes& same = original;
    original = same;
    EXPECT_EQ(original.view(), std::string(count, 'o')) << count;
  }
}

}  // namespace
