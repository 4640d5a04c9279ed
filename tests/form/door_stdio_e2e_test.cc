// The form as a door on standard input and output: over pipes with no terminal at all (as
// `ssh -T` gives a forced command), and under OpenSSH's sshd on a loopback port, started by the
// test with its own configuration and host key and stopped by its process id.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/applicant_dialogue.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/door_host.h"
#include "tests/support/pipe_session.h"
#include "tests/support/pty_session.h"
#include "tests/support/sshd_host.h"

namespace {

using std::chrono_literals::operator""s;

bool ShowsOpeningQuestion(const VtermScreen& screen) {
  return screen.RowContains(8, "[Y/N] ? : ");
}

TEST(DoorStdio, AWholeApplicantOverPipesWritesTheExpectedFile) {
  TempDir work;
  PipeSession form;
  ASSERT_TRUE(form.Start({QORAPP_PATH, "--stdio"}, work.path));
  ASSERT_TRUE(form.WaitUntil(ShowsOpeningQuestion)) << form.Describe();
  ASSERT_TRUE(form.Type(Cp437Keys(Keys(YesApplicantLines()))));
  ASSERT_TRUE(form.ReturnToBoard(std::chrono::seconds(20))) << form.Describe();
  EXPECT_TRUE(ScreenShows(form.screen(), "Ze-qor.APP")) << form.Describe();
  ExitResult end = form.WaitForExit();
  EXPECT_EQ(end.status, 0) << Describe(end);
  EXPECT_EQ(EscapeBytes(ReadFile(work.path + "/Ze-qor.APP")), EscapeBytes(YesApplicantFile()));
  // Code page 437 on the wire by default: ■ as its byte, not as UTF-8.
  EXPECT_NE(form.output().find("\xFE"), std::string::npos);
  EXPECT_EQ(form.output().find("\xE2\x96\xA0"), std::string::npos);
}

// Enter as pipes, cooked terminals and telnet clients send it: each line end is one Enter, also a
// CR LF whose LF comes in a read of its own.
TEST(DoorStdio, EveryFormOfEnterGivesTheExpectedFile) {
  for (const EnterForm& c : DoorEnterForms()) {
    SCOPED_TRACE(c.what);
    TempDir work;
    PipeSession form;
    ASSERT_TRUE(form.Start({QORAPP_PATH, "--stdio"}, work.path));
    ASSERT_TRUE(form.WaitUntil(ShowsOpeningQuestion)) << form.Describe();
    for (const std::string& line : YesApplicantLines()) {
      if (!c.split) {
        ASSERT_TRUE(form.Type(Cp437Keys(line) + c.enter));
        continue;
      }
      ASSERT_TRUE(form.Type(Cp437Keys(line) + "\r"));
      usleep(30000);  // the form has read the CR and waits again
      ASSERT_TRUE(form.Type("\n"));
    }
    ASSERT_TRUE(form.ReturnToBoard(std::chrono::seconds(20))) << form.Describe();
    EXPECT_TRUE(ScreenShows(form.screen(), "Ze-qor.APP")) << form.Describe();
    ExitResult end = form.WaitForExit();
    EXPECT_EQ(end.status, 0) << Describe(end);
    EXPECT_EQ(EscapeBytes(ReadFile(work.path + "/Ze-qor.APP")), EscapeBytes(YesApplicantFile()));
  }
}

// After the notice the door asks for a key and waits for it: keys typed before the line was shown
// do not count, the key ends the run with 0, so does the end of --pause, and a hang-up during the
// wait is a hang-up (255). With --pause 0 the run ends at the notice.
TEST(DoorStdio, AfterTheNoticeTheDoorWaitsForAKeyToReturnToTheBoard) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string after;  // what the caller does once the line stands: a key, "close" or nothing
    int status;
    double least_seconds, most_seconds;  // from the line on the screen to the end
  };
  const std::vector<Case> cases = {
      {"a key", {}, "x", 0, 1.5, 3},
      {"the pause runs out", {"--pause", "2"}, "", 0, 1.8, 4},
      {"a hang-up", {}, "close", 255, 1.5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir work;
    PipeSession form;
    std::vector<std::string> argv = {QORAPP_PATH, "--stdio"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    ASSERT_TRUE(form.Start(argv, work.path));
    ASSERT_TRUE(form.WaitUntil(ShowsOpeningQuestion)) << form.Describe();
    // One answer more than the form asks for: typed ahead, it must not end the wait.
    ASSERT_TRUE(form.Type(Keys(ShortApplicantLines("Zed")) + "\r"));
    ASSERT_TRUE(form.WaitUntil(AsksForTheReturnKey, 20s)) << form.Describe();
    auto shown = std::chrono::steady_clock::now();
    if (c.after == "x" || c.after == "close") {
      // Still waiting 1.5 s after the line came.
      EXPECT_TRUE(form.RunsAfter(std::chrono::milliseconds(1500)));
      if (c.after == "x") {
        ASSERT_TRUE(form.Type("x"));
      } else {
        form.CloseInput();
      }
    }
    ExitResult end = form.WaitForExit(10s);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count();
    EXPECT_EQ(end.status, c.status) << Describe(end);
    EXPECT_GE(seconds, c.least_seconds);
    EXPECT_LE(seconds, c.most_seconds);
    EXPECT_EQ(EscapeBytes(ReadFile(work.path + "/Ze-qor.APP")),
              EscapeBytes(ShortApplicantFile("Zed")));
  }
  // No pause: the run ends at the notice, with no line asking for a key.
  TempDir work;
  PipeSession form;
  ASSERT_TRUE(form.Start({QORAPP_PATH, "--stdio", "--pause", "0"}, work.path));
  ASSERT_TRUE(form.Type(Keys(ShortApplicantLines("Zed"))));
  ExitResult end = form.WaitForExit(20s);
  EXPECT_EQ(end.status, 0) << Describe(end);
  EXPECT_TRUE(ScreenShows(form.screen(), "Ze-qor.APP")) << form.Describe();
  EXPECT_FALSE(AsksForTheReturnKey(form.screen())) << form.Describe();
}

TEST(DoorStdio, TheEndOfInputAtAQuestionEndsWith255AndKeepsEveryAnswer) {
  const std::vector<DialogueStep>& steps = ApplicantDialogue();
  for (size_t step : {size_t(0), size_t(3), size_t(15)}) {
    SCOPED_TRACE(steps[step].name);
    TempDir work;
    PipeSession form;
    ASSERT_TRUE(form.Start({QORAPP_PATH, "--stdio"}, work.path));
    std::string keys;
    for (size_t i = 0; i < step; ++i) keys += steps[i].answer + "\r";
    // Everything typed at once and the input closed: the keys before the end are all taken.
    ASSERT_TRUE(form.Type(keys + "half"));
    form.CloseInput();
    ExitResult end = form.WaitForExit();
    EXPECT_EQ(end.status, 255) << Describe(end);
    EXPECT_TRUE(ScreenShows(form.screen(), steps[step].prompt.substr(0, 10))) << form.Describe();
    if (step >= 2) {
      EXPECT_EQ(EscapeBytes(ReadFile(work.path + "/Ze-qor.APP")),
                EscapeBytes(FileBytesBefore(step)));
    } else {
      EXPECT_TRUE(ListDirectory(work.path).empty());
    }
  }
}

// ---- sshd on a loopback port

// The client on a pseudo-terminal of its own, as a caller runs it from a terminal (cooked, until
// ssh itself sets raw mode with -tt), its screen code page 437.
PtyOptions ClientOnPty(const Sshd& sshd, const std::string& mode, const std::string& home) {
  PtyOptions options;
  options.program = "/usr/bin/ssh";
  std::vector<std::string> client = sshd.Client(mode);
  options.arguments.assign(client.begin() + 1, client.end());
  options.environment = {"HOME=" + home, "TERM=ansi"};
  options.directory = home;
  options.cp437_screen = true;
  return options;
}

TEST(DoorSshd, ForcedCommandOverSshWithoutATerminal) {
  if (getuid() != 0) GTEST_SKIP() << "sshd logs in root only when the test runs as root";
  Sshd sshd;
  ASSERT_TRUE(sshd.ready()) << "sshd did not start";
  TempDir client_home;
  PipeSession ssh;
  ASSERT_TRUE(ssh.Start(sshd.Client("-T"), client_home.path, {"HOME=" + client_home.path}));
  ASSERT_TRUE(ssh.WaitUntil(ShowsOpeningQuestion, 10s)) << ssh.Describe();
  ASSERT_TRUE(ssh.Type(Keys(ShortApplicantLines("Zed"))));
  ASSERT_TRUE(ssh.WaitUntil(AsksForTheReturnKey, 10s)) << ssh.Describe();
  ASSERT_TRUE(ssh.Type("\r"));
  ExitResult end = ssh.WaitForExit(10s);
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << ssh.Describe();
  EXPECT_EQ(EscapeBytes(ReadFile(sshd.work() + "/Ze-qor.APP")),
            EscapeBytes(ShortApplicantFile("Zed")));
}

// `ssh -T` from an ordinary terminal: the caller's terminal is cooked, so each Enter goes out as
// LF, and it echoes the keys itself.
TEST(DoorSshd, ForcedCommandOverSshFromACookedTerminalTakesLfAsEnter) {
  if (getuid() != 0) GTEST_SKIP() << "sshd logs in root only when the test runs as root";
  Sshd sshd;
  ASSERT_TRUE(sshd.ready()) << "sshd did not start";
  TempDir client_home;
  PtySession ssh;
  ASSERT_TRUE(ssh.Start(ClientOnPty(sshd, "-T", client_home.path)));
  ASSERT_TRUE(ssh.WaitForText(8, "[Y/N] ? : ", 10s)) << ssh.Describe();
  // Typed as a person types: Enter is CR, which the cooked terminal hands to ssh as LF.
  ASSERT_TRUE(ssh.Type(Cp437Keys(Keys(YesApplicantLines()))));
  std::string file;
  for (int i = 0; i < 500 && (file = ReadFile(sshd.work() + "/Ze-qor.APP")) != YesApplicantFile();
       ++i) {
    usleep(20000);
  }
  EXPECT_EQ(EscapeBytes(file), EscapeBytes(YesApplicantFile())) << ssh.Describe();
  ASSERT_TRUE(ssh.WaitUntil(AsksForTheReturnKey, 10s)) << ssh.Describe();
  ASSERT_TRUE(ssh.Type("\r"));
  ExitResult end = ssh.WaitForExit(10s);
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << ssh.Describe();
}

TEST(DoorSshd, ForcedCommandOverSshOnAPseudoTerminalHangsUp) {
  if (getuid() != 0) GTEST_SKIP() << "sshd logs in root only when the test runs as root";
  Sshd sshd;
  ASSERT_TRUE(sshd.ready()) << "sshd did not start";
  TempDir client_home;
  PtySession ssh;
  ASSERT_TRUE(ssh.Start(ClientOnPty(sshd, "-tt", client_home.path)));
  ASSERT_TRUE(ssh.WaitForText(8, "[Y/N] ? : ", 10s)) << ssh.Describe();
  const std::vector<DialogueStep>& steps = ApplicantDialogue();
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(WaitForQuestion(ssh, steps[i])) << ssh.Describe();
    ASSERT_TRUE(ssh.Type(steps[i].answer + "\r"));
  }
  ASSERT_TRUE(WaitForQuestion(ssh, steps[4])) << ssh.Describe();
  ssh.SendSignal(SIGKILL);  // the connection drops: sshd hangs the form's terminal up
  ssh.WaitForExit();
  std::string expected = FileBytesBefore(4);
  std::string file;
  for (int i = 0; i < 250 && (file = ReadFile(sshd.work() + "/Ze-qor.APP")) != expected; ++i) {
    usleep(20000);
  }
  EXPECT_EQ(EscapeBytes(file), EscapeBytes(expected));
}

}  // namespace
