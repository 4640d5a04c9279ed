// qorapp's start on a real pseudo-terminal as strace sees it: what the form asks of the system
// before its first screen, and that the screen goes out in one write with autowrap turned off at
// its head.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fault_injection.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace {

using std::chrono::milliseconds;

constexpr char kApplyPrompt[] = "[Y/N] ? : ";

// The system calls of one run up to its first wait for a key, one a line as strace wrote them
// (strings in full).
std::vector<std::string> CallsBeforeFirstWait(const std::vector<std::string>& form_arguments,
                                              std::string* described) {
  TempDir dir;
  std::string log = dir.path + "/trace";
  PtyOptions options;
  options.directory = dir.path;
  options.program = "/usr/bin/strace";
  options.arguments = {"-o", log, "-s", "4096", QORAPP_PATH};
  options.arguments.insert(options.arguments.end(), form_arguments.begin(), form_arguments.end());
  PtySession session;
  if (!session.Start(options) || !session.WaitForText(8, kApplyPrompt)) {
    *described = session.Describe();
    return {};
  }
  session.Type("\x1c");  // Ctrl-Break
  session.WaitForExit(milliseconds(5000));
  std::istringstream trace(ReadFile(log));
  std::vector<std::string> calls;
  for (std::string line; std::getline(trace, line) && line.rfind("ppoll(", 0) != 0;) {
    calls.push_back(line);
  }
  return calls;
}

bool Begins(const std::string& line, const std::string& call) {
  return line.rfind(call + "(", 0) == 0;
}

struct StartCase {
  const char* name;
  std::vector<std::string> arguments;
  bool asks = false;  // a door that asks its caller's terminal first, and waits for the answers
};

// Everything drawn before the first wait is one write, the enter sequence (autowrap off) first (a
// door that asks its caller's terminal writes the questions alone before it waits for answers);
// no timer is made, with an idle limit or without (a wait's deadline is its own timeout); and the
// standard descriptors are looked at in one call.
TEST(FirstScreen, IsOneWriteAfterFewCalls) {
  if (!StraceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  const StartCase cases[] = {
      {"the local form", {}},
      {"a door without an idle limit", {"--stdio", "--charset", "cp437", "--idle", "0"}},
      {"a door with its idle limit", {"--stdio", "--charset", "cp437"}},
      {"a door that asks", {"--stdio"}, true},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string described;
    std::vector<std::string> calls = CallsBeforeFirstWait(c.arguments, &described);
    ASSERT_FALSE(calls.empty()) << described;
    // The dialogue's descriptor: the form's own /dev/tty, or standard output for a door.
    std::string link = "1";
    for (const std::string& line : calls) {
      size_t result = line.rfind(" = ");
      if (Begins(line, "openat") && line.find("\"/dev/tty\"") != std::string::npos &&
          result != std::string::npos) {
        link = line.substr(result + 3);
      }
    }
    std::vector<std::string> writes;
    int descriptor_looks = 0, timers = 0;
    for (const std::string& line : calls) {
      if (Begins(line, "write") || Begins(line, "writev")) {
        if (line.compare(line.find('(') + 1, link.size() + 1, link + ",") == 0) {
          writes.push_back(line);
        }
      }
      bool standard_look = line.rfind("poll([{fd=0, ", 0) == 0 ||
                           (Begins(line, "fcntl") && line.find("F_GETFD") != std::string::npos &&
                            line[6] <= '2' && line[7] == ',');
      if (standard_look) ++descriptor_looks;
      if (Begins(line, "timer_create")) ++timers;
    }
    ASSERT_EQ(writes.size(), 1u) << "writes before the first wait:\n"
                                 << (writes.empty() ? "" : writes[0] + "\n...");
    EXPECT_EQ(descriptor_looks, 1) << "looks at the standard descriptors";
    EXPECT_EQ(timers, 0) << "timers made: a wait's deadline is its own timeout";
    if (c.asks) {
      // The questions alone: the first screen waits for the answers.
      EXPECT_NE(writes[0].find("\\33[6n"), std::string::npos) << writes[0];
      EXPECT_EQ(writes[0].find("\\33[2J"), std::string::npos) << writes[0];
      continue;
    }
    EXPECT_NE(writes[0].find(", \"\\33[?7l"), std::string::npos) << writes[0];
    EXPECT_LT(writes[0].find("\\33[?7l"), writes[0].find("\\33[2J")) << writes[0];
    EXPECT_NE(writes[0].find(kApplyPrompt), std::string::npos) << writes[0];
  }
}

}  // namespace
