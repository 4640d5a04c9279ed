// The application file written by the real qorapp on a pseudo-terminal in a temporary
// directory: its exact bytes, its mode and name, and the real file-system faults (as root),
// each with its report on standard output, its exit status and the file left as written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/application_fixtures.h"
#include "tests/support/fault_injection.h"
#include "tests/support/pty_session.h"

namespace {

using std::chrono_literals::operator""s;

// The keys of the applicant answering yes everywhere, in one paste.
const std::string kYesKeys = Keys(YesApplicantLines());

// A temporary directory of the test's own, removed with all it holds.
struct TemporaryDirectory {
  std::string path = MakeTemporaryDirectory();
  ~TemporaryDirectory() { RemoveDirectory(path); }
  std::string operator/(std::string_view name) const { return path + "/" + std::string(name); }
};

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

int ModeOf(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return -1;
  return int(status.st_mode & 07777);
}

// One run of the form: waits for the opening question, types the keys, waits for the end.
struct FormRun {
  ExitResult end;
  std::string stdout_bytes;  // what the program wrote to its standard output
  std::string screen;        // for failure messages
};

FormRun RunForm(PtyOptions options, const std::string& keys) {
  TemporaryDirectory out;
  options.stdout_path = out / "stdout";
  FormRun run;
  PtySession session;
  if (!session.Start(options)) {
    run.screen = "could not start: " + session.error();
    return run;
  }
  if (!session.WaitForText(8, "[Y/N] ? : ")) {
    run.end = session.WaitForExit();
    run.screen = "no opening question:\n" + session.Describe();
    run.stdout_bytes = ReadFile(options.stdout_path);
    return run;
  }
  session.Type(keys);
  run.end = session.WaitForExit(20s);
  run.screen = session.Describe();
  run.stdout_bytes = ReadFile(options.stdout_path);
  return run;
}

FormRun RunFormIn(const std::string& directory, const std::string& keys) {
  PtyOptions options;
  options.directory = directory;
  return RunForm(options, keys);
}

TEST(ApplicationFileOnDisk, AWholeRunWritesTheExpectedBytesWithMode0600) {
  TemporaryDirectory dir;
  FormRun run = RunFormIn(dir.path, kYesKeys);
  ASSERT_EQ(run.end.status, 0) << Describe(run.end) << "\n" << run.screen;
  EXPECT_EQ(run.stdout_bytes, "");
  EXPECT_EQ(ListDirectory(dir.path), std::vector<std::string>{"Ze-qor.APP"});
  EXPECT_EQ(EscapeBytes(ReadFile(dir / "Ze-qor.APP")), EscapeBytes(YesApplicantFile()));
  EXPECT_EQ(ModeOf(dir / "Ze-qor.APP"), 0600);
}

TEST(ApplicationFileOnDisk, ASecondRunEmptiesAndRewritesTheFile) {
  TemporaryDirectory dir;
  // An older file of the name, longer than the new one and readable by everyone.
  WriteFileBytes(dir / "Ze-qor.APP", std::string(4000, 'x'));
  chmod((dir / "Ze-qor.APP").c_str(), 0644);
  FormRun first = RunFormIn(dir.path, kYesKeys);
  ASSERT_EQ(first.end.status, 0) << Describe(first.end) << "\n" << first.screen;
  EXPECT_EQ(ReadFile(dir / "Ze-qor.APP"), YesApplicantFile());
  EXPECT_EQ(ModeOf(dir / "Ze-qor.APP"), 0600);

  FormRun second = RunFormIn(dir.path, Keys(ShortApplicantLines("Zebra")));
  ASSERT_EQ(second.end.status, 0) << Describe(second.end) << "\n" << second.screen;
  EXPECT_EQ(ListDirectory(dir.path), std::vector<std::string>{"Ze-qor.APP"});
  EXPECT_EQ(EscapeBytes(ReadFile(dir / "Ze-qor.APP")), EscapeBytes(ShortApplicantFile("Zebra")));
  EXPECT_LT(ShortApplicantFile("Zebra").size(), YesApplicantFile().size());
}

TEST(ApplicationFileOnDisk, ADeclineLeavesTheDirectoryUntouched) {
  TemporaryDirectory dir;
  WriteFileBytes(dir / "Ze-qor.APP", "an older application\r\n");
  chmod((dir / "Ze-qor.APP").c_str(), 0644);
  for (const std::string& keys : {Keys({"n"}), Keys({"", "y"}), Keys({" y"})}) {
    SCOPED_TRACE(EscapeBytes(keys));
    FormRun run = RunFormIn(dir.path, keys);
    ASSERT_EQ(run.end.status, 0) << Describe(run.end) << "\n" << run.screen;
    EXPECT_EQ(run.stdout_bytes, "");
    EXPECT_EQ(ListDirectory(dir.path), std::vector<std::string>{"Ze-qor.APP"});
    EXPECT_EQ(ReadFile(dir / "Ze-qor.APP"), "an older application\r\n");
    EXPECT_EQ(ModeOf(dir / "Ze-qor.APP"), 0644);
  }
}

struct AliasName {
  const char* label;
  std::string alias;   // typed, UTF-8
  std::string name;    // of the file, and as the upload notice shows it
  std::string stored;  // in the alias row, code page 437
};

void PrintTo(const AliasName& alias, std::ostream* out) {
  *out << alias.label;
}

class ShortAndSeparatorAliases : public testing::TestWithParam<AliasName> {};

TEST_P(ShortAndSeparatorAliases, NameAFileInTheDirectory) {
  const AliasName& alias = GetParam();
  TemporaryDirectory dir;
  // A directory that a slash in the name would lead into.
  mkdir((dir / "a").c_str(), 0755);
  FormRun run = RunFormIn(dir.path, Keys(ShortApplicantLines(alias.alias)));
  ASSERT_EQ(run.end.status, 0) << Describe(run.end) << "\n" << run.screen;
  EXPECT_EQ(run.stdout_bytes, "") << "nothing of the application on standard output";
  std::vector<std::string> names = {alias.name, "a"};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(ListDirectory(dir.path), names);
  EXPECT_EQ(ListDirectory(dir / "a"), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(dir / alias.name), ShortApplicantFile(alias.stored));
  EXPECT_NE(run.screen.find("The name of the file is : " + alias.name), std::string::npos)
      << run.screen;
}

INSTANTIATE_TEST_SUITE_P(
    ApplicationFileOnDisk, ShortAndSeparatorAliases,
    testing::Values(AliasName{"OneCharacter", "Z", "Z_-qor.APP", "Z"},
                    AliasName{"Empty", "", "__-qor.APP", ""},
                    AliasName{"Slash", "a/b", "a_-qor.APP", "a/b"},
                    AliasName{"TwoSlashes", "//", "__-qor.APP", "//"},
                    AliasName{"Backslash", "a\\", "a_-qor.APP", "a\\"},
                    AliasName{"Colon", ":x", "_x-qor.APP", ":x"},
                    AliasName{"AboveAscii", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t-qor.APP", "\x82t\x82"}),
    [](const testing::TestParamInfo<AliasName>& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- faults on the file system

TEST(ApplicationFileFaults, ADirectoryOfTheNameEndsTheRunWith5) {
  TemporaryDirectory dir;
  mkdir((dir / "Ze-qor.APP").c_str(), 0755);
  FormRun run = RunFormIn(dir.path, kYesKeys);
  EXPECT_EQ(run.end.status, 5) << Describe(run.end) << "\n" << run.screen;
  EXPECT_EQ(run.stdout_bytes, RuntimeErrorReport(5, "0002:0010"));
  EXPECT_EQ(ListDirectory(dir.path), std::vector<std::string>{"Ze-qor.APP"});
  EXPECT_EQ(ListDirectory(dir / "Ze-qor.APP"), std::vector<std::string>{});
  EXPECT_EQ(run.screen.find("Full Name"), std::string::npos) << "no question after the alias";
}

// A symbolic link of the file's name is not followed: the run ends as for a path not found, and
// the file it points to, outside the directory, stays as it was.
TEST(ApplicationFileFaults, ASymbolicLinkOfTheNameEndsTheRunWith3AndIsNotFollowed) {
  TemporaryDirectory dir;
  TemporaryDirectory elsewhere;
  WriteFileBytes(elsewhere / "target", "untouched");
  ASSERT_EQ(symlink((elsewhere / "target").c_str(), (dir / "Ze-qor.APP").c_str()), 0);
  FormRun run = RunFormIn(dir.path, kYesKeys);
  EXPECT_EQ(run.end.status, 3) << Describe(run.end) << "\n" << run.screen;
  EXPECT_EQ(run.stdout_bytes, RuntimeErrorReport(3, "0002:0010"));
  EXPECT_EQ(ReadFile(elsewhere / "target"), "untouched");
}

// Runs `command` through the shell; true when it exits with 0.
TEST(ApplicationFileFaults, AReadOnlyFileOfTheNameEndsTheRunWith5AndStaysAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the form as another user";
  const std::string old_text = "an older application\r\n";
  // As nobody, in a directory nobody may read but not write, with a file nobody may only read.
  // The form runs from a copy in a directory of its own, since the build tree may lie where
  // nobody cannot reach it.
  {
    TemporaryDirectory dir;
    chmod(dir.path.c_str(), 0755);
    WriteFileBytes(dir / "Ze-qor.APP", old_text);
    chmod((dir / "Ze-qor.APP").c_str(), 0644);
    TemporaryDirectory bin;
    chmod(bin.path.c_str(), 0755);
    const std::string program = bin / "qorapp";
    WriteFileBytes(program, ReadFile(QORAPP_PATH));
    chmod(program.c_str(), 0755);
    PtyOptions options;
    options.directory = dir.path;
    options.program = "/usr/bin/setpriv";
    options.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
    if (!ShellSucceeds("/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups test -x '" +
                       program + "'")) {
      GTEST_SKIP() << "setpriv cannot run the form as nobody here";
    }
    FormRun run = RunForm(options, kYesKeys);
    EXPECT_EQ(run.end.status, 5) << Describe(run.end) << "\n" << run.screen;
    EXPECT_EQ(run.stdout_bytes, RuntimeErrorReport(5, "0002:0010"));
    EXPECT_EQ(ListDirectory(dir.path), std::vector<std::string>{"Ze-qor.APP"});
    EXPECT_EQ(ReadFile(dir / "Ze-qor.APP"), old_text);
    EXPECT_EQ(ModeOf(dir / "Ze-qor.APP"), 0644);
  }
  // As root, with the file made immutable (ext4 and the like).
  {
    TemporaryDirectory dir;
    WriteFileBytes(dir / "Ze-qor.APP", old_text);
    if (!ShellSucceeds("chattr +i '" + (dir / "Ze-qor.APP") + "'")) {
      GTEST_SKIP() << "chattr +i is not supported on the temporary directory's file system";
    }
    FormRun run = RunFormIn(dir.path, kYesKeys);
    ShellSucceeds("chattr -i '" + (dir / "Ze-qor.APP") + "'");
    EXPECT_EQ(run.end.status, 5) << Describe(run.end) << "\n" << run.screen;
    EXPECT_EQ(run.stdout_bytes, RuntimeErrorReport(5, "0002:0010"));
    EXPECT_EQ(ReadFile(dir / "Ze-qor.APP"), old_text);
  }
}

TEST(ApplicationFileFaults, AFullDiskEndsTheRunWith101AndKeepsWhatTheDiskTook) {
  // A limit inside a 128-byte piece gives a short write; one on a piece boundary makes the next
  // piece fail at once (EFBIG). Either way the file holds the text up to the limit.
  for (long limit : {300L, 256L, 128L + 5}) {
    SCOPED_TRACE(limit);
    TemporaryDirectory dir;
    PtyOptions options;
    options.directory = dir.path;
    options.file_size_limit = limit;
    FormRun run = RunForm(options, kYesKeys);
    EXPECT_EQ(run.end.status, 101) << Describe(run.end) << "\n" << run.screen;
    EXPECT_EQ(run.stdout_bytes, RuntimeErrorReport(101, "0002:0020"));
    EXPECT_EQ(EscapeBytes(ReadFile(dir / "Ze-qor.APP")),
              EscapeBytes(YesApplicantFile().substr(0, size_t(limit))));
    EXPECT_EQ(run.screen.find("Coded By"), std::string::npos) << "no credits after a failure";
  }
}

TEST(ApplicationFileFaults, AReadOnlyFileSystemEndsTheRunWith150) {
  TemporaryDirectory dir;
  const std::string remount = "mount --bind '" + dir.path + "' '" + dir.path +
                              "' && mount -o remount,bind,ro '" + dir.path + "' '" + dir.path + "'";
  if (!ShellSucceeds("unshare -r -m sh -c \"" + remount + "\"")) {
    GTEST_SKIP() << "no private mount namespace here (unshare -r -m with a read-only bind mount)";
  }
  PtyOptions options;
  options.directory = dir.path;
  options.program = "/usr/bin/unshare";
  options.environment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  // The working directory must be entered again to be the read-only mount, not the one below.
  options.arguments = {"-r", "-m", "sh", "-c",
                       remount + " && cd '" + dir.path + "' && exec " QORAPP_PATH};
  FormRun run = RunForm(options, kYesKeys);
  EXPECT_EQ(run.end.status, 150) << Describe(run.end) << "\n" << run.screen;
  EXPECT_EQ(run.stdout_bytes, RuntimeErrorReport(150, "0002:0010"));
  EXPECT_EQ(ListDirectory(dir.path), std::vector<std::string>{});
}

// One system call on the file made to fail by strace, and what the run must end with.
struct InjectedFault {
  const char* label;
  const char* injection;  // strace's -e inject=... on the file's path
  int number;
  const char* location;
  size_t kept;  // bytes of the file left
};

void PrintTo(const InjectedFault& fault, std::ostream* out) {
  *out << fault.label;
}

class InjectedFaults : public testing::TestWithParam<InjectedFault> {};

TEST_P(InjectedFaults, EndTheRunWithTheirNumberAndTheFileAsFarAsItWasWritten) {
  const InjectedFault& fault = GetParam();
  if (!StraceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  TemporaryDirectory dir;
  PtyOptions options;
  options.directory = dir.path;
  // The name as opened (relative) and as the open file's path (absolute).
  InjectUnderStrace(&options, {"Ze-qor.APP", dir / "Ze-qor.APP"}, fault.injection, {QORAPP_PATH});
  FormRun run = RunForm(options, kYesKeys);
  EXPECT_EQ(run.end.status, fault.number) << Describe(run.end) << "\n" << run.screen;
  EXPECT_EQ(run.stdout_bytes, RuntimeErrorReport(fault.number, fault.location));
  EXPECT_EQ(EscapeBytes(ReadFile(dir / "Ze-qor.APP")),
            EscapeBytes(YesApplicantFile().substr(0, fault.kept)));
}

INSTANTIATE_TEST_SUITE_P(
    ApplicationFileFaults, InjectedFaults,
    testing::Values(
        InjectedFault{"CreateNoHandle", "openat:error=EMFILE", 4, "0002:0010", 0},
        InjectedFault{"FirstWriteIo", "write:error=EIO", 160, "0002:0020", 0},
        InjectedFault{"ThirdWriteIo", "write:error=EIO:when=3", 160, "0002:0020", 256},
        InjectedFault{"WriteNoSpace", "write:error=ENOSPC:when=2", 101, "0002:0020", 128},
        InjectedFault{"CloseIo", "close:error=EIO", 160, "0002:0030", YesApplicantFile().size()}),
    [](const testing::TestParamInfo<InjectedFault>& info) {
      return std::string(info.param.label);
    });

}  // namespace
