// A typed key as strace sees it, on a real pseudo-terminal: once the first key is in, the read
// that takes a key is itself the wait, and its echo is one write, and the kernel no longer
// updates the C library's restartable sequences area on the return from it.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/call_trace.h"
#include "tests/support/fault_injection.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kApplyPrompt[] = "[Y/N] ? : ";

// The kernel's answer to PTRACE_GET_RSEQ_CONFIGURATION (linux/ptrace.h, which clashes with
// sys/ptrace.h).
struct RseqConfiguration {
  uint64_t area;  // the registered area's address; 0 when the thread has none
  uint32_t size;
  uint32_t signature;
  uint32_t flags;
  uint32_t pad;
};

// The address of the area that the process's thread has registered for restartable sequences
// (0 for none), read while the process is held by ptrace; nothing when it cannot be read.
std::optional<uint64_t> RegisteredRseqArea(pid_t pid) {
  if (ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0) return std::nullopt;
  std::optional<uint64_t> area;
  int status = 0;
  if (ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) == 0 && waitpid(pid, &status, 0) == pid &&
      WIFSTOPPED(status)) {
    RseqConfiguration configuration{};
    long size = ptrace(PTRACE_GET_RSEQ_CONFIGURATION, pid, sizeof configuration, &configuration);
    if (size > 0) area = configuration.area;
  }
  ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
  return area;
}

TEST(KeyCalls, EveryKeyAfterTheFirstIsOneReadAndOneWrite) {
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
  std::vector<std::string> calls = trace.Stop();
  std::vector<std::string> keys = CallsOfKeys(calls, 'b', 'j');
  ASSERT_EQ(keys.size(), 16u) << "the calls of keys b to i:\n"
                              << Listed(keys.empty() ? calls : keys);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].rfind(i % 2 == 0 ? "read(" : "write(", 0), 0u) << keys[i];
  }
  ASSERT_TRUE(session.Type("\x1c"));
  EXPECT_EQ(session.WaitForExit().status, 255);
}

TEST(KeyCalls, TheFormLeavesTheRestartableSequencesAtTheWaitAfterItsFirstKey) {
  PtySession session;
  ASSERT_TRUE(session.Start({})) << session.error();
  ASSERT_TRUE(session.WaitForText(8, kApplyPrompt)) << session.Describe();
  std::optional<uint64_t> at_start = RegisteredRseqArea(session.pid());
  if (!at_start) GTEST_SKIP() << "the process's restartable sequences cannot be read here";
  if (*at_start == 0) GTEST_SKIP() << "the C library registered no restartable sequences";
  ASSERT_TRUE(session.Type("a"));
  ASSERT_TRUE(session.WaitForText(8, std::string(kApplyPrompt) + "a")) << session.Describe();
  session.ReadFor(std::chrono::milliseconds(100));
  EXPECT_EQ(RegisteredRseqArea(session.pid()), std::optional<uint64_t>(0));
  // The form goes on as before: the next key echoes, and Ctrl-Break ends it.
  ASSERT_TRUE(session.Type("b"));
  EXPECT_TRUE(session.WaitForText(8, std::string(kApplyPrompt) + "ab")) << session.Describe();
  ASSERT_TRUE(session.Type("\x1c"));
  EXPECT_EQ(session.WaitForExit().status, 255);
}

}  // namespace
