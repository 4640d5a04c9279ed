// Two hundred callers at once through the test host, as on a board with many lines: each form
// started with a DOOR32.SYS of its own naming its socket and an alias that shares its first two
// letters with every other, all in one --dir. Every caller answers the whole form; every file is
// whole, exactly what a single run gives, and each caller's upload notice names its own file.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/application_fixtures.h"
#include "tests/support/door_host.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCallers = 200;
constexpr char kOpeningQuestion[] = "[Y/N] ? : ";
// The caller will not tell its window size: the form need not wait for it.
constexpr char kWontNaws[] = "\xFF\xFC\x1F";

struct Caller {
  int fd = -1;
  std::string alias;
  std::string wire;  // every byte the form sent
  bool answered = false;
  bool closed = false;
  DoorRun* form = nullptr;
};

std::string Door32Sys(int handle, const std::string& alias) {
  return "2\r\n" + std::to_string(handle) + "\r\n115200\r\nTest BBS\r\n1\r\n" + alias +
         " Smith\r\n" + alias + "\r\n20\r\n60\r\n1\r\n" + std::to_string(handle) + "\r\n";
}

bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      struct pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

TEST(DoorCrowd, TwoHundredCallersAtOnceEachGetTheirOwnWholeFile) {
  DoorHost host;
  TempDir files, boards;
  std::vector<Caller> callers(kCallers);
  for (int i = 0; i < kCallers; ++i) {
    Caller& caller = callers[size_t(i)];
    caller.alias = "Ze" + std::to_string(i);
    int form_end = -1;
    ASSERT_TRUE(LoopbackPair(&caller.fd, &form_end)) << "caller " << i;
    const std::string drop_file = boards.path + "/DOOR32." + std::to_string(i);
    WriteFile(drop_file, Door32Sys(form_end, caller.alias));
    // No pause after the notice: the callers' files are what is looked at.
    caller.form = host.StartWithSocket(
        form_end, {"--dropfile", drop_file, "--dir", files.path, "--pause", "0"});
    close(form_end);
    ASSERT_NE(caller.form, nullptr) << "caller " << i;
    ASSERT_TRUE(SendAll(caller.fd, kWontNaws));
  }
  // The alias stands typed in: the caller keeps it with Enter.
  const std::string keys = Keys(ShortApplicantLines(""));

  Clock::time_point deadline = Clock::now() + std::chrono::seconds(90);
  int open = kCallers;
  std::vector<struct pollfd> waits(kCallers);
  while (open > 0 && Clock::now() < deadline) {
    for (int i = 0; i < kCallers; ++i) {
      waits[size_t(i)] = {callers[size_t(i)].closed ? -1 : callers[size_t(i)].fd, POLLIN, 0};
    }
    if (poll(waits.data(), waits.size(), 100) <= 0) continue;
    for (int i = 0; i < kCallers; ++i) {
      Caller& caller = callers[size_t(i)];
      if (caller.closed || waits[size_t(i)].revents == 0) continue;
      char buffer[8192];
      ssize_t n = recv(caller.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) {
        caller.closed = true;
        --open;
        continue;
      }
      caller.wire.append(buffer, size_t(n));
      if (!caller.answered && caller.wire.find(kOpeningQuestion) != std::string::npos) {
        // The whole form at once, typed ahead of each question.
        ASSERT_TRUE(SendAll(caller.fd, keys)) << caller.alias;
        caller.answered = true;
      }
    }
  }
  ASSERT_EQ(open, 0) << "callers still connected at the end of the wait";

  // Which caller holds which file: by the name in its upload notice.
  const std::regex notice("The name of the file is : (Ze-qor[0-9]*)\\.A");
  std::set<std::string> names;
  for (Caller& caller : callers) {
    SCOPED_TRACE(caller.alias);
    ExitResult end = caller.form->WaitForExit();
    EXPECT_EQ(end.status, 0) << Describe(end) << caller.form->Stderr();
    std::smatch match;
    // The colours between the pieces of the notice are left out of the text searched.
    std::string text = std::regex_replace(caller.wire, std::regex("\x1B\\[[0-9;]*m"), "");
    ASSERT_TRUE(std::regex_search(text, match, notice)) << "no upload notice";
    const std::string name = match[1].str() + ".APP";
    EXPECT_TRUE(names.insert(name).second) << name << " named to two callers";
    EXPECT_EQ(EscapeBytes(ReadFile(files.path + "/" + name)),
              EscapeBytes(ShortApplicantFile(caller.alias)))
        << name;
  }
  std::set<std::string> expected = {"Ze-qor.APP"};
  for (int n = 2; n <= kCallers; ++n) expected.insert("Ze-qor" + std::to_string(n) + ".APP");
  EXPECT_EQ(names, expected);
  const std::vector<std::string> made = ListDirectory(files.path);
  EXPECT_EQ(std::set<std::string>(made.begin(), made.end()), expected) << "nothing else is made";
}

}  // namespace
