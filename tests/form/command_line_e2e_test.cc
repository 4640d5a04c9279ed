// The real qorapp's command line: --help and --version are answered without a terminal and
// without a file, an unknown option is refused before the terminal is opened, and any other
// argument still runs the form.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/pty_session.h"

namespace {

constexpr char kHelpStart[] =
    "Usage: qorapp [--help | --version] [--stdio | --socket FD] [OPTION...]\n";
constexpr char kVersion[] = "qorapp (qor) " QOR_VERSION "\n";
constexpr char kNoTerminalReport[] = "Runtime error 152 at 0001:0010.\r\n";

struct Detached {
  int status = -1;  // exit status; -1 when killed or not run
  std::string out;
  std::string err;
};

// Runs qorapp in `directory` in a session of its own, so without a controlling terminal: an
// attempt to open /dev/tty fails there and shows as error 152. Standard output goes to
// `stdout_path` (a file of the scratch directory when empty), standard error to a file.
Detached RunDetached(const std::vector<std::string>& arguments, const std::string& directory,
                     const std::string& scratch, std::string stdout_path = "") {
  const std::string err_path = scratch + "/stderr";
  const bool own_stdout = stdout_path.empty();
  if (own_stdout) stdout_path = scratch + "/stdout";
  std::vector<std::string> words = {QORAPP_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  char* envp[] = {const_cast<char*>("TERM=xterm-256color"), const_cast<char*>("LC_ALL=C.UTF-8"),
                  nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    signal(SIGPIPE, SIG_DFL);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(126);
    dup2(in, 0), dup2(out, 1), dup2(err, 2);
    execve(argv[0], argv.data(), envp);
    _exit(127);
  }
  Detached result;
  int wait_status = 0;
  if (pid > 0 && waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
    result.status = WEXITSTATUS(wait_status);
  }
  if (own_stdout) result.out = ReadFile(stdout_path);
  result.err = ReadFile(err_path);
  return result;
}

TEST(CommandLineRun, HelpAndVersionNeedNoTerminalAndTouchNoFile) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    TempDir work, scratch;
    const Detached run = RunDetached({option}, work.path, scratch.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    if (std::string(option) == "--help") {
      EXPECT_EQ(run.out.substr(0, sizeof kHelpStart - 1), kHelpStart) << run.out;
      EXPECT_NE(run.out.find("Ctrl-\\"), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.out, kVersion);
    }
    EXPECT_TRUE(ListDirectory(work.path).empty());
  }
}

TEST(CommandLineRun, AnUnknownOptionIsRefusedBeforeTheTerminalIsOpened) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--nonsense"}, {"--help", "--nonsense"}, {"word", "--Version"}}) {
    SCOPED_TRACE(arguments.back());
    TempDir work, scratch;
    const Detached run = RunDetached(arguments, work.path, scratch.path);
    // Opening the terminal would have failed with 152 here.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "qorapp: unknown option " + arguments.back() +
                  "; usage: qorapp [--help | --version] [--stdio | --socket FD] [OPTION...]\n");
    EXPECT_TRUE(ListDirectory(work.path).empty());
  }
}

TEST(CommandLineRun, OtherArgumentsStillRunTheForm) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"-h"}, {"help"}, {"/?"}, {"--", "--help"}}) {
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments.back());
    TempDir work, scratch;
    const Detached run = RunDetached(arguments, work.path, scratch.path);
    // The form started: it tried to open the terminal, which this session does not have.
    EXPECT_EQ(run.status, 152);
    EXPECT_EQ(run.out, kNoTerminalReport);
    EXPECT_EQ(run.err, "");
  }
}

TEST(CommandLineRun, AReplyThatCannotBeWrittenEndsWithStatusOne) {
  TempDir work, scratch;
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(RunDetached({option}, work.path, scratch.path, "/dev/full").status, 1);
  }
}

TEST(CommandLineRun, HelpOnATerminalLeavesItAsItWas) {
  PtySession session;
  ASSERT_TRUE(session.Start({.arguments = {"--help"}})) << session.error();
  const ExitResult end = session.WaitForExit();
  EXPECT_EQ(end.status, 0) << Describe(end);
  EXPECT_TRUE(SameSettings(session.settings_before(), session.settings_after()));
  // Nothing but the text itself: no escape sequence, no cleared screen, no colour.
  EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.Describe();
  EXPECT_EQ(session.output().substr(0, sizeof kHelpStart),
            "Usage: qorapp [--help | --version] [--stdio | --socket FD] [OPTION...]\r\n")
      << session.Describe();
  EXPECT_TRUE(ListDirectory(session.directory()).empty());
}

}  // namespace
