// qorrun under faults: an interpreter that cannot be started, that crashes or that hangs until it
// is killed; a QORPLY that is a directory, not executable or not a program; a PATH of thousands
// of entries and an environment of 100,000 strings. In every case the launcher carries on with
// its next command and never hands anything to a shell; it ends with status 0 when QORPLY ran,
// and otherwise with 1 and a line on standard error that says why.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

// Stands in for the interpreter: notes how it was called.
constexpr char kInterpreter[] = "#!/bin/sh\necho \"interpreter $*\" >> \"$QOR_RECORD\"\n";
// The same, then it dies of a segmentation fault.
constexpr char kCrashingInterpreter[] =
    "#!/bin/sh\necho \"interpreter $*\" >> \"$QOR_RECORD\"\nkill -SEGV $$\n";
// Stands in for QORPLY: notes its arguments and whether the environment reached it whole.
constexpr char kProgram[] =
    "#!/bin/sh\n{ echo \"qorply $*\"; echo \"last=${QOR_LAST-unset}\"; } >> \"$QOR_RECORD\"\n";
// Notes the call and its process id, then waits until it is killed. PATH is the test's own, so
// only shell builtins and full paths work in these scripts.
constexpr char kHanging[] =
    "#!/bin/sh\necho \"${0##*/} $*\" >> \"$QOR_RECORD\"\necho $$ >> \"$QOR_PIDS\"\n"
    "exec /bin/sleep 600\n";
// Not a program: no "#!" line and no executable format. A shell that was handed this file would
// leave a marker behind.
constexpr char kShellText[] = ": > \"$QOR_MARKER\"\necho shell-ran >> \"$QOR_RECORD\"\n";

constexpr char kRename1[] = "interpreter /C RENAME qorply.dat qorply.exe\n";
constexpr char kRename2[] = "interpreter /C RENAME qorply.exe qorply.dat\n";
constexpr char kRanProgram[] = "qorply qordisk.dat\nlast=set\n";
constexpr char kNotFound[] = "Bad command or file name\r\n";

class LauncherFaults : public testing::Test {
 protected:
  // The launcher in `work`, the stand-ins in `tools`; COMSPEC names the recording interpreter.
  ChildResult Run(std::vector<std::string> environment = {}) {
    ChildOptions options;
    options.directory = work.path;
    options.arguments = {QORRUN_PATH};
    if (environment.empty()) environment = BaseEnvironment();
    options.environment = std::move(environment);
    options.while_running = [this](pid_t) { KillHangingChildren(); };
    // Only a guard against a hang: the environment of 100,000 strings takes seconds on a busy
    // machine, in the shells that stand in for the programs.
    options.timeout_ms = 60000;
    return RunChild(options);
  }

  std::vector<std::string> BaseEnvironment() const {
    return {"COMSPEC=" + comspec,
            "PATH=" + path,
            "QOR_RECORD=" + Tool("record"),
            "QOR_PIDS=" + Tool("pids"),
            "QOR_MARKER=" + Tool("shell-ran"),
            "QOR_LAST=set"};
  }

  std::string Tool(const std::string& name) const { return tools.path + "/" + name; }
  std::string Record() const { return ReadFile(Tool("record")); }

  // What a shell would have left, had one been handed a file.
  void ExpectNoShellRan() {
    EXPECT_FALSE(Exists(Tool("shell-ran"))) << "a file was run through a shell";
    EXPECT_EQ(Record().find("shell-ran"), std::string::npos);
  }

  // Kills each stand-in that waits to be killed, once it has noted its process id.
  void KillHangingChildren() {
    std::istringstream pids(ReadFile(Tool("pids")));
    for (long pid; pids >> pid;) {
      if (killed.insert(pid).second) kill(pid_t(pid), SIGKILL);
    }
  }

  void SetUp() override {
    WriteFile(Tool("interpreter"), kInterpreter, 0755);
    comspec = Tool("interpreter");
    path = Tool("bin");
    mkdir(path.c_str(), 0755);
  }

  TempDir work;
  TempDir tools;
  std::string comspec;
  std::string path;
  std::set<long> killed;
};

// Interpreters that cannot be started: commands 1 and 3 start nothing, QORPLY still runs.
TEST_F(LauncherFaults, AnInterpreterThatCannotBeStartedIsPassedOver) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file; "" with mode 0: a directory
    int mode;
  };
  const Case cases[] = {
      {"missing", nullptr, 0},
      {"a directory", "", 0},
      {"not executable", kInterpreter, 0644},
      {"not a program", kShellText, 0755},
  };
  WriteFile(work.path + "/qorply.exe", kProgram, 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(Tool("record").c_str());
    comspec = Tool(std::string("broken ") + c.name);
    if (c.content != nullptr && c.mode == 0) mkdir(comspec.c_str(), 0755);
    if (c.content != nullptr && c.mode != 0) WriteFile(comspec, c.content, c.mode);

    ChildResult result = Run();
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(result.ExitedWith(0)) << result.wait_status;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(Record(), kRanProgram);
    ExpectNoShellRan();
  }
}

TEST_F(LauncherFaults, AnInterpreterThatCrashesDoesNotStopTheList) {
  WriteFile(Tool("interpreter"), kCrashingInterpreter, 0755);
  WriteFile(work.path + "/qorply.exe", kProgram, 0755);
  ChildResult result = Run();
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.ExitedWith(0)) << result.wait_status;
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(Record(), std::string(kRename1) + kRanProgram + kRename2);
}

// Each started program hangs until it is killed from outside; the launcher waits for each and
// then goes on.
TEST_F(LauncherFaults, ProgramsKilledWhileHangingDoNotStopTheList) {
  WriteFile(Tool("interpreter"), kHanging, 0755);
  WriteFile(work.path + "/qorply.exe", kHanging, 0755);
  ChildResult result = Run();
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.ExitedWith(0)) << result.wait_status;
  EXPECT_EQ(Record(),
            "interpreter /C RENAME qorply.dat qorply.exe\nqorply.exe qordisk.dat\n"
            "interpreter /C RENAME qorply.exe qorply.dat\n");
  // Each was still asleep when killed (the sleep lasts far longer than the run's timeout), and
  // none failed to start its sleep.
  EXPECT_EQ(killed.size(), 3u);
  EXPECT_EQ(result.output, "");
}

// A QORPLY that cannot be run: a directory does not count as a program file and the search goes
// on to PATH; a file that cannot be started ends the search and starts nothing; standard output
// stays empty, standard error names the file and the cause, and the status is 1.
TEST_F(LauncherFaults, AQorplyThatCannotBeStartedIsReportedAndTheStatusIsOne) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: a directory
    int mode;
    const char* program_record;  // what the QORPLY in PATH notes
    int status;
    const char* cause;  // on standard error, after the file's name
  };
  const Case cases[] = {
      {"a directory", nullptr, 0, kRanProgram, 0, nullptr},
      {"not executable", kProgram, 0644, "", 1,
       " cannot be started: it lacks execute permission (chmod +x it)\n"},
      {"not a program", kShellText, 0755, "", 1,
       " cannot be started: it is not a program of this system (an ELF binary, or a script with "
       "a #! line)\n"},
  };
  WriteFile(path + "/QORPLY.EXE", kProgram, 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir here;
    work.path.swap(here.path);  // a fresh current directory for each case, removed after it
    std::remove(Tool("record").c_str());
    std::string qorply = work.path + "/QORPLY.EXE";
    if (c.content == nullptr) {
      mkdir(qorply.c_str(), 0755);
    } else {
      WriteFile(qorply, c.content, c.mode);
    }

    ChildResult result = Run();
    work.path.swap(here.path);
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(result.ExitedWith(c.status)) << result.wait_status;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, c.cause != nullptr ? "qorrun: " + qorply + c.cause : "");
    EXPECT_EQ(Record(), std::string(kRename1) + c.program_record + kRename2);
    ExpectNoShellRan();
  }
}

// Thousands of PATH entries, empty ones and one longer than any path among them: every one is
// searched, in order, and a QORPLY in the last one is found; without it, the message.
TEST_F(LauncherFaults, APathOfThousandsOfEntriesIsSearchedToTheEnd) {
  std::string many;
  for (int i = 0; i < 4000; ++i) many += "/nonexistent/entry" + std::to_string(i) + ":";
  many += "::/" + std::string(5000, 'x') + ":";
  path = many + path;
  ChildResult result = Run();
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.ExitedWith(1)) << result.wait_status;
  EXPECT_EQ(result.output, kNotFound);
  EXPECT_EQ(Record(), std::string(kRename1) + kRename2);

  std::remove(Tool("record").c_str());
  WriteFile(Tool("bin/QORPLY.EXE"), kProgram, 0755);
  result = Run();
  EXPECT_TRUE(result.ExitedWith(0)) << result.wait_status;
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(Record(), std::string(kRename1) + kRanProgram + kRename2);
}

// 100,000 strings before the ones the launcher looks for, two of them odd (no "=" at all, an
// empty name). The started program sees the last of them: the block is handed on whole.
TEST_F(LauncherFaults, AnEnvironmentOf100000StringsIsReadAndHandedOnWhole) {
  std::vector<std::string> environment = {"NOEQUALS", "=value"};
  for (int i = 0; environment.size() < 100'000; ++i)
    environment.push_back("E" + std::to_string(i) + "=");
  for (const std::string& e : BaseEnvironment()) environment.push_back(e);
  WriteFile(work.path + "/qorply.exe", kProgram, 0755);
  ChildResult result = Run(environment);
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.ExitedWith(0)) << result.wait_status;
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(Record(), std::string(kRename1) + kRanProgram + kRename2);
}

// Runs qorrun with a standard output whose reader has gone (a closed pipe) and SIGPIPE at its
// default, as a shell starts the first program of a pipeline; its wait status, or -1 when it
// did not end within the timeout and was killed.
int RunWithClosedPipeForOutput(const std::string& directory, std::vector<std::string> environment) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  close(pipe_ends[0]);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  char program[] = QORRUN_PATH;
  char* argv[] = {program, nullptr};
  pid_t child = fork();
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    if (dup2(pipe_ends[1], STDOUT_FILENO) < 0 || chdir(directory.c_str()) != 0) _exit(127);
    execve(program, argv, envp.data());
    _exit(127);
  }
  close(pipe_ends[1]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    usleep(2000);
  }
  return status;
}

// The message for a missing QORPLY goes to an output nobody reads any more: the launcher must
// still carry out its last command and end with the status of a QORPLY not found.
TEST_F(LauncherFaults, AClosedPipeForOutputDoesNotStopTheList) {
  int status = RunWithClosedPipeForOutput(work.path, BaseEnvironment());
  ASSERT_NE(status, -1) << "the launcher did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
      << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit status") << " "
      << (WIFEXITED(status) ? WEXITSTATUS(status) : 0);
  EXPECT_EQ(Record(), std::string(kRename1) + kRename2);
}

}  // namespace
