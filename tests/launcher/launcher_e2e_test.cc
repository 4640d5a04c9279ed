// qorrun for real: the built launcher and interpreter in temporary directories, with small
// shell-script programs that record how they were started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

using Names = std::vector<std::string>;

// Appends to $QOR_RECORD how it was started and what the current directory held, then ends with
// status $QOR_EXIT (0 by default). Also runs as a batch file: the first line is then a comment.
constexpr char kRecorder[] = R"sh(#!/bin/sh
{
  echo "program=$0"
  echo "count=$#"
  for word in "$@"; do echo "argument=[$word]"; done
  echo "directory=$(pwd -P)"
  for name in *; do echo "file=$name"; done
} >> "$QOR_RECORD"
exit ${QOR_EXIT:-0}
)sh";

std::string Recorded(const std::string& program, const std::string& directory, const Names& files) {
  std::string record = "program=" + program + "\ncount=1\nargument=[qordisk.dat]\n";
  record += "directory=" + directory + "\n";
  for (const std::string& file : files) record += "file=" + file + "\n";
  return record;
}

class LauncherRun : public testing::Test {
 protected:
  void SetUp() override { directory = work.path; }

  ChildResult Run(const Names& extra_environment = {}, const Names& extra_arguments = {}) {
    ChildOptions options;
    options.directory = directory;
    options.arguments = {QORRUN_PATH};
    options.arguments.insert(options.arguments.end(), extra_arguments.begin(),
                             extra_arguments.end());
    options.environment = {"COMSPEC=" + interpreter, "PATH=" + records.path + ":/usr/bin:/bin",
                           "QOR_RECORD=" + Record()};
    options.environment.insert(options.environment.end(), extra_environment.begin(),
                               extra_environment.end());
    options.ignore_interrupts = ignore_interrupts;
    options.ignore_hangups = ignore_hangups;
    options.while_running = while_running;
    options.timeout_ms = 15000;
    return RunChild(options);
  }

  // The launcher with a QORPLY that notes its start and then sleeps; once it has started, the
  // signal goes to the whole job. *sent tells whether it went.
  ChildResult RunSignalledWhileQorplyRuns(int signal_number, bool* sent) {
    std::remove(Record().c_str());
    WriteFile(In("qorply.dat"), "#!/bin/sh\necho started >> \"$QOR_RECORD\"\nexec sleep 60\n",
              0755);
    *sent = false;
    while_running = [this, signal_number, sent](pid_t group) {
      if (!*sent && Exists(Record())) {
        kill(-group, signal_number);
        *sent = true;
      }
    };
    return Run();
  }

  std::string Record() const { return records.path + "/record"; }
  std::string In(const std::string& name) const { return directory + "/" + name; }

  TempDir work;
  TempDir records;                        // the record, and the first (empty) PATH directory
  std::string directory;                  // the launcher's current directory
  std::string interpreter = QORCMD_PATH;  // COMSPEC
  bool ignore_interrupts = false;
  bool ignore_hangups = false;
  std::function<void(pid_t)> while_running;
};

TEST_F(LauncherRun, RenamesRunsWithQordiskAndRenamesBack) {
  for (const char* name : {"plain", "name with blanks"}) {
    SCOPED_TRACE(name);
    directory = work.path + "/" + name;
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    WriteFile(In("qorply.dat"), kRecorder, 0755);
    WriteFile(In("qordisk.dat"), "disk");
    std::remove(Record().c_str());

    ChildResult result = Run();
    EXPECT_TRUE(result.ExitedWith(0));
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(ReadFile(Record()),
              Recorded(In("qorply.exe"), directory, {"qordisk.dat", "qorply.exe"}));
    EXPECT_EQ(ListDirectory(directory), (Names{"qordisk.dat", "qorply.dat"}));
  }
}

TEST_F(LauncherRun, AComFileIsRunInsteadOfTheRenamedFile) {
  WriteFile(In("QORPLY.COM"), kRecorder, 0755);
  WriteFile(In("qorply.dat"), "#!/bin/sh\necho wrong program >> \"$QOR_RECORD\"\n", 0755);
  ChildResult result = Run();
  EXPECT_TRUE(result.ExitedWith(0));
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(ReadFile(Record()),
            Recorded(In("QORPLY.COM"), directory, {"QORPLY.COM", "qorply.exe"}));
  EXPECT_EQ(ListDirectory(directory), (Names{"QORPLY.COM", "qorply.dat"}));
}

TEST_F(LauncherRun, ABatchFileRunsThroughTheInterpreterAsOneWordEvenWithBlanks) {
  for (const char* name : {"plain", "name with blanks"}) {
    SCOPED_TRACE(name);
    directory = work.path + "/" + name;
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    WriteFile(In("QORPLY.BAT"), kRecorder, 0644);  // not executable: only /bin/sh can run it
    std::remove(Record().c_str());

    ChildResult result = Run();
    EXPECT_TRUE(result.ExitedWith(0));
    // No qorply.dat: both renames fail in the interpreter, which says so.
    EXPECT_EQ(result.output, "File not found - qorply.dat\r\nFile not found - qorply.exe\r\n");
    EXPECT_EQ(ReadFile(Record()), Recorded(In("QORPLY.BAT"), directory, {"QORPLY.BAT"}));
  }
}

TEST_F(LauncherRun, TheProgramsExitStatusAndTheLaunchersArgumentsChangeNothing) {
  WriteFile(In("qorply.dat"), kRecorder, 0755);
  ChildResult result = Run({"QOR_EXIT=3"}, {"other.dat", "/C", "two words"});
  EXPECT_TRUE(result.ExitedWith(0));
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(ReadFile(Record()), Recorded(In("qorply.exe"), directory, {"qorply.exe"}));
  EXPECT_EQ(ListDirectory(directory), (Names{"qorply.dat"}));
}

TEST_F(LauncherRun, WithoutQorplyDatEachStepReportsAndTheStatusIsOne) {
  WriteFile(In("qordisk.dat"), "disk");
  ChildResult result = Run();
  EXPECT_TRUE(result.ExitedWith(1));
  EXPECT_EQ(result.output,
            "File not found - qorply.dat\r\n"
            "Bad command or file name\r\n"
            "File not found - qorply.exe\r\n");
  EXPECT_EQ(result.errors,
            "qorrun: QORPLY not found: no QORPLY.COM, .EXE or .BAT in the current directory or "
            "on PATH\n");
  EXPECT_FALSE(Exists(Record()));
  EXPECT_EQ(ListDirectory(directory), (Names{"qordisk.dat"}));
}

TEST_F(LauncherRun, AProgramFoundOnPathRunsInTheCurrentDirectory) {
  WriteFile(records.path + "/qorply.exe", kRecorder, 0755);
  WriteFile(In("qordisk.dat"), "disk");
  ChildResult result = Run();
  EXPECT_TRUE(result.ExitedWith(0));
  EXPECT_EQ(result.output, "File not found - qorply.dat\r\nFile not found - qorply.exe\r\n");
  EXPECT_EQ(ReadFile(Record()), Recorded(records.path + "/qorply.exe", directory, {"qordisk.dat"}));
}

// A Ctrl-C or Ctrl-\ at the terminal reaches the whole job: the program ends, the launcher
// does not, and renames the file back.
TEST_F(LauncherRun, AnInterruptEndsTheProgramButNotTheLauncher) {
  for (int signal_number : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    bool sent = false;
    ChildResult result = RunSignalledWhileQorplyRuns(signal_number, &sent);
    EXPECT_TRUE(sent);
    EXPECT_TRUE(result.ExitedWith(0)) << "timed out: " << result.timed_out;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(ListDirectory(directory), (Names{"qorply.dat"}));
  }
}

// The terminal window closed, or the system shutting down, while QORPLY runs: the signal reaches
// the whole job. The launcher holds it back, waits for QORPLY (which it ends), renames the file
// back and then ends by that same signal.
TEST_F(LauncherRun, AHangupOrTerminateWhileQorplyRunsRenamesBackThenEndsByIt) {
  for (int signal_number : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal_number));
    bool sent = false;
    ChildResult result = RunSignalledWhileQorplyRuns(signal_number, &sent);
    EXPECT_TRUE(sent);
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(WIFSIGNALED(result.wait_status) && WTERMSIG(result.wait_status) == signal_number)
        << "wait status " << result.wait_status;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(ListDirectory(directory), (Names{"qorply.dat"}));
  }
}

// A service manager or a board's node watchdog stops the launcher alone (kill PID): it passes
// the signal on to QORPLY, renames the file back and ends by the signal, without waiting for
// QORPLY's own end. A signal that comes during the first rename reaches QORPLY as it starts.
TEST_F(LauncherRun, AHangupOrTerminateSentToTheLauncherAloneIsPassedOnToQorply) {
  // An interpreter that has the launcher signalled during the first rename, then does it.
  const std::string signalling_interpreter = records.path + "/signalling-qorcmd";
  for (bool during_rename : {false, true}) {
    for (const char* signal_name : {"HUP", "TERM"}) {
      int signal_number = std::string(signal_name) == "HUP" ? SIGHUP : SIGTERM;
      SCOPED_TRACE(std::string(signal_name) +
                   (during_rename ? " during the first rename" : " while QORPLY runs"));
      std::remove(Record().c_str());
      WriteFile(In("qorply.dat"), "#!/bin/sh\necho started >> \"$QOR_RECORD\"\nexec sleep 30\n",
                0755);
      WriteFile(signalling_interpreter,
                std::string("#!/bin/sh\n[ \"$4\" = qorply.exe ] && kill -") + signal_name +
                    " $PPID\nexec " + QORCMD_PATH + " \"$@\"\n",
                0755);
      bool sent = during_rename;
      auto sent_at = std::chrono::steady_clock::now();
      while_running = [&](pid_t launcher) {
        if (!sent && Exists(Record())) {
          kill(launcher, signal_number);  // the launcher's process alone, not its job
          sent = true;
          sent_at = std::chrono::steady_clock::now();
        }
      };
      interpreter = during_rename ? signalling_interpreter : QORCMD_PATH;
      ChildResult result = Run();
      auto took = std::chrono::steady_clock::now() - sent_at;
      EXPECT_TRUE(sent);
      EXPECT_FALSE(result.timed_out);
      EXPECT_LT(took, std::chrono::seconds(3));
      EXPECT_TRUE(WIFSIGNALED(result.wait_status) && WTERMSIG(result.wait_status) == signal_number)
          << "wait status " << result.wait_status << ", errors: " << result.errors;
      EXPECT_EQ(ListDirectory(directory), (Names{"qorply.dat"}));
    }
  }
}

// A launcher started with the signal ignored (under nohup) goes on as it was started to: the
// signal that QORPLY sends it is held back like any, but does not end it afterwards.
TEST_F(LauncherRun, AHangupOrTerminateThatTheLauncherWasStartedToIgnoreDoesNotEndIt) {
  for (const char* signal_name : {"HUP", "TERM"}) {
    SCOPED_TRACE(signal_name);
    WriteFile(In("qorply.dat"), std::string("#!/bin/sh\nkill -") + signal_name + " $PPID\n", 0755);
    ignore_hangups = true;
    ChildResult result = Run();
    EXPECT_TRUE(result.ExitedWith(0)) << "wait status " << result.wait_status;
    EXPECT_EQ(ListDirectory(directory), (Names{"qorply.dat"}));
  }
}

// The program gets SIGINT with default handling, also when the launcher was itself started with
// it ignored (a background job of a shell without job control).
TEST_F(LauncherRun, TheProgramGetsDefaultInterruptHandling) {
  for (bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "started ignored" : "started with default handling");
    std::remove(Record().c_str());
    WriteFile(In("qorply.dat"), "#!/bin/sh\nkill -INT $$\necho survived >> \"$QOR_RECORD\"\n",
              0755);
    ignore_interrupts = ignored;
    ChildResult result = Run();
    EXPECT_TRUE(result.ExitedWith(0));
    EXPECT_EQ(ReadFile(Record()), "");
    EXPECT_EQ(ListDirectory(directory), (Names{"qorply.dat"}));
  }
}

}  // namespace
