// A typed key as strace sees it, on a real pseudo-terminal: once the first key is in, each key is
// the one wait, its read and its echo's one write.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/call_trace.h"
#include "tests/support/fault_injection.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kApplyPrompt[] = "[Y/N] ? : ";

TEST(KeyCalls, EveryKeyAfterTheFirstIsAWaitAReadAndAWrite) {
  if (!StraceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  PtySession session;
  ASSERT_TRUE(session.Start({})) << session.error();
  ASSERT_TRUE(session.WaitForText(8, kApplyPrompt)) << session.Describe();
  ASSERT_TRUE(session.Type("a"));
  ASSERT_TRUE(session.WaitForText(8, std::string(kApplyPrompt) + "a")) << session.Describe();
  session.ReadFor(std::chrono::milliseconds(100));
  TempDir dir;
  CallTrace trace(dir.path + "/trace");
  if (!trace.Attach(session.pid())) GTEST_SKIP() << "strace cannot attach here";
  std::string typed = "a";
  auto type_key = [&](char key) {
    typed += key;
    return session.Type(std::string(1, key)) && session.WaitForText(8, kApplyPrompt + typed);
  };
  ASSERT_TRUE(trace.TypeUntilFollowed("klmnopqrst", type_key)) << session.Describe();
  for (char key : std::string("bcdefghij")) ASSERT_TRUE(type_key(key)) << session.Describe();
  EXPECT_EQ(KeysNotWaitReadAndEcho(trace.Stop(), "write("), "");
  ASSERT_TRUE(session.Type("\x1c"));
  EXPECT_EQ(session.WaitForExit().status, 255);
}

}  // namespace
