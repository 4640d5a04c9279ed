// What qorapp finds under the application file's name decides whether it writes there: only a
// regular file of the user's own, with one link, that the owner may write, and that no other run
// holds. Anything else ends the run with error 5 at 0002:0010, at once, and is left as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/application_fixtures.h"
#include "tests/support/fault_injection.h"
#include "tests/support/pty_session.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const char kName[] = "Ze-qor.APP";
const std::string kOldText = "an older application\r\n";

std::string In(const TempDir& dir, const std::string& name) {
  return dir.path + "/" + name;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Stat {
  bool exists = false;
  mode_t mode = 0;
  uid_t owner = 0;
  nlink_t links = 0;
};

Stat StatOf(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return {};
  return {true, status.st_mode, status.st_uid, status.st_nlink};
}

// A run that answers the opening question and gives the alias; what it ended with, its report on
// standard output, and how long it took from the alias to its end.
struct AliasRun {
  ExitResult end;
  std::string report;
  std::string screen;
  milliseconds after_alias{0};
};

AliasRun RunUpToTheFile(const std::string& directory, const std::string& alias,
                        milliseconds timeout = milliseconds(3000)) {
  TempDir out;
  PtyOptions options;
  options.directory = directory;
  options.stdout_path = In(out, "stdout");
  AliasRun run;
  PtySession session;
  if (!session.Start(options) || !session.WaitForText(8, "[Y/N] ? : ")) {
    run.screen = session.error() + session.Describe();
    return run;
  }
  session.Type("y\r");
  session.WaitForText(10, "Alias : ");
  Clock::time_point typed = Clock::now();
  session.Type(alias + "\r");
  run.end = session.WaitForExit(timeout);
  run.after_alias = std::chrono::duration_cast<milliseconds>(Clock::now() - typed);
  run.report = ReadFile(options.stdout_path);
  run.screen = session.Describe();
  return run;
}

void ExpectRefused(const AliasRun& run) {
  EXPECT_FALSE(run.end.timed_out) << "the run did not end\n" << run.screen;
  EXPECT_EQ(run.end.status, 5) << Describe(run.end) << "\n" << run.screen;
  EXPECT_EQ(run.report, RuntimeErrorReport(5, "0002:0010"));
  EXPECT_LT(run.after_alias.count(), 1000)
      << "the run ended only after " << run.after_alias.count() << " ms";
}

// ------------------------------------------------------------ what is not a regular file

struct NotAFile {
  const char* label;
  std::function<bool(const std::string& path)> make;  // false: cannot be made here
  mode_t type;
};

void PrintTo(const NotAFile& kind, std::ostream* out) {
  *out << kind.label;
}

class NotARegularFile : public testing::TestWithParam<NotAFile> {};

// A FIFO would block the open until a reader comes; a socket or a device is no file at all.
TEST_P(NotARegularFile, EndsTheRunAtOnceWith5AndIsLeftAlone) {
  const NotAFile& kind = GetParam();
  TempDir dir;
  if (!kind.make(In(dir, kName))) GTEST_SKIP() << "cannot make a " << kind.label << " here";
  AliasRun run = RunUpToTheFile(dir.path, "Zed");
  ExpectRefused(run);
  Stat after = StatOf(In(dir, kName));
  EXPECT_TRUE(after.exists);
  EXPECT_EQ(after.mode & S_IFMT, kind.type);
  EXPECT_EQ(ListDirectory(dir.path), std::vector<std::string>{kName});
}

int socket_fd = -1;  // the bound socket stays open while its test runs

INSTANTIATE_TEST_SUITE_P(
    ApplicationFileRefused, NotARegularFile,
    testing::Values(
        NotAFile{"Fifo", [](const std::string& path) { return mkfifo(path.c_str(), 0666) == 0; },
                 S_IFIFO},
        NotAFile{"Socket",
                 [](const std::string& path) {
                   sockaddr_un address{};
                   address.sun_family = AF_UNIX;
                   if (path.size() >= sizeof address.sun_path) return false;
                   path.copy(address.sun_path, path.size());
                   if (socket_fd >= 0) close(socket_fd);
                   socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                   return socket_fd >= 0 &&
                          bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) ==
                              0 &&
                          listen(socket_fd, 1) == 0;
                 },
                 S_IFSOCK},
        NotAFile{"Device",
                 [](const std::string& path) {
                   // The null device under another name: writing to it would lose the answers.
                   return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
                 },
                 S_IFCHR}),
    [](const testing::TestParamInfo<NotAFile>& info) { return std::string(info.param.label); });

// ------------------------------------------------------------ a file that is not the user's to use

TEST(ApplicationFileRefused, AFilePlantedByAnotherUserIsLeftTheirs) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a file as another user";
  TempDir dir;
  chmod(dir.path.c_str(), 0777);
  // The planter makes the file readable and writable by everyone, to read the password later.
  if (!ShellSucceeds("cd '" + dir.path +
                     "' && setpriv --reuid=65534 --regid=65534 --clear-groups sh -c "
                     "'umask 0; printf planted > " +
                     kName + "'")) {
    GTEST_SKIP() << "setpriv cannot run a shell as nobody here";
  }
  ExpectRefused(RunUpToTheFile(dir.path, "Zed"));
  Stat after = StatOf(In(dir, kName));
  EXPECT_EQ(after.owner, uid_t(65534));
  EXPECT_EQ(after.mode & 07777, mode_t(0666));
  EXPECT_EQ(ReadFile(In(dir, kName)), "planted");
}

TEST(ApplicationFileRefused, AHardLinkOfTheNameLeavesTheOtherFileAsItWas) {
  TempDir dir;
  WriteFileBytes(In(dir, "other"), kOldText);
  chmod(In(dir, "other").c_str(), 0644);
  ASSERT_EQ(link(In(dir, "other").c_str(), In(dir, kName).c_str()), 0);
  ExpectRefused(RunUpToTheFile(dir.path, "Zed"));
  EXPECT_EQ(ReadFile(In(dir, "other")), kOldText);
  EXPECT_EQ(StatOf(In(dir, "other")).mode & 07777, mode_t(0644));
  EXPECT_EQ(StatOf(In(dir, "other")).links, nlink_t(2));
}

// Root may write to any file; the form must still keep to the owner's permission.
TEST(ApplicationFileRefused, AReadOnlyFileIsLeftAsItWasEvenForRoot) {
  TempDir dir;
  WriteFileBytes(In(dir, kName), kOldText);
  chmod(In(dir, kName).c_str(), 0444);
  ExpectRefused(RunUpToTheFile(dir.path, "Zed"));
  EXPECT_EQ(ReadFile(In(dir, kName)), kOldText);
  EXPECT_EQ(StatOf(In(dir, kName)).mode & 07777, mode_t(0444));
}

// ------------------------------------------------------------ two runs at once

// Zed and Zeus name one file. The second run finds it held by the first and ends; the first
// goes on to a whole, unmixed application.
TEST(ApplicationFileRefused, ASecondRunAtOnceLeavesTheFirstRunsFileWhole) {
  TempDir dir;
  const std::vector<std::string>& lines = YesApplicantLines();
  ASSERT_EQ(lines[1], "Zed");
  PtySession first;
  ASSERT_TRUE(first.Start({.directory = dir.path})) << first.error();
  ASSERT_TRUE(first.WaitForText(8, "[Y/N] ? : ")) << first.Describe();
  ASSERT_TRUE(first.Type("y\rZed\r"));
  ASSERT_TRUE(first.WaitForText(12, "Full Name : ")) << first.Describe();

  AliasRun second = RunUpToTheFile(dir.path, "Zeus");
  ExpectRefused(second);

  std::string rest;
  for (size_t i = 2; i < lines.size(); ++i) rest += lines[i] + "\r";
  ASSERT_TRUE(first.Type(rest));
  ExitResult end = first.WaitForExit(milliseconds(20000));
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << first.Describe();
  EXPECT_EQ(ListDirectory(dir.path), std::vector<std::string>{kName});
  EXPECT_EQ(EscapeBytes(ReadFile(In(dir, kName))), EscapeBytes(YesApplicantFile()));
}

// ------------------------------------------------------------ a signal during the open

// The open of the file interrupted by a signal that asks the run to end (strace makes the call
// fail with EINTR and holds it back a while, and SIGTERM comes meanwhile): an interruption, not a
// failure, so 255 and no report.
TEST(ApplicationFileRefused, ASignalDuringTheOpenEndsWith255AndNoReport) {
  if (!StraceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  TempDir dir;
  TempDir out;
  PtyOptions options;
  options.directory = dir.path;
  options.stdout_path = In(out, "stdout");
  InjectUnderStrace(&options, {kName, In(dir, kName)}, "openat:error=EINTR:delay_exit=1500000",
                    {QORAPP_PATH});
  PtySession session;
  ASSERT_TRUE(session.Start(options)) << session.error();
  ASSERT_TRUE(session.WaitForText(8, "[Y/N] ? : ")) << session.Describe();
  ASSERT_TRUE(session.Type("y\r"));
  ASSERT_TRUE(session.WaitForText(10, "Alias : ")) << session.Describe();
  // The form itself is the traced child of strace.
  std::string children = ReadFile("/proc/" + std::to_string(session.pid()) + "/task/" +
                                  std::to_string(session.pid()) + "/children");
  pid_t form = pid_t(std::atoi(children.c_str()));
  ASSERT_GT(form, 0) << "no traced child of strace";
  ASSERT_TRUE(session.Type("Zed\r"));
  session.ReadFor(milliseconds(500));  // the open is held back now
  kill(form, SIGTERM);
  ExitResult end = session.WaitForExit(milliseconds(5000));
  EXPECT_EQ(end.status, 255) << Describe(end) << "\n" << session.Describe();
  EXPECT_EQ(ReadFile(options.stdout_path), "");
  EXPECT_TRUE(SameSettings(session.settings_before(), session.settings_after()));
}

}  // namespace
