// qorapp ended at every question of an applicant's run, and during the credits, in each of the
// three ways a run can be cut short: Ctrl-Break (Ctrl-\), SIGTERM, and a hangup of the terminal.
// Every run must end at once with status 255, give the terminal back as it found it (where the
// terminal is still there) and leave the application file holding every row answered before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <tuple>

#include "tests/support/applicant_dialogue.h"
#include "tests/support/pty_session.h"

namespace {

enum class Way { kCtrlBreak, kTerminate, kHangup };

const char* WayName(Way way) {
  switch (way) {
    case Way::kCtrlBreak:
      return "CtrlBreak";
    case Way::kTerminate:
      return "Sigterm";
    case Way::kHangup:
      return "Hangup";
  }
  return "";
}

void PrintTo(Way way, std::ostream* out) {
  *out << WayName(way);
}

// Step numbers count the questions of the dialogue; one past the last is the credit scroller.
size_t CreditsStep() {
  return ApplicantDialogue().size();
}

std::string StepName(size_t step) {
  return step == CreditsStep() ? "Credits" : ApplicantDialogue()[step].name;
}

class InterruptionAtEveryStep : public testing::TestWithParam<std::tuple<size_t, Way>> {};

TEST_P(InterruptionAtEveryStep, EndsWith255AndKeepsEveryAnswerGivenBefore) {
  auto [step, way] = GetParam();
  const std::vector<DialogueStep>& dialogue = ApplicantDialogue();
  PtySession session;
  ASSERT_TRUE(session.Start({})) << session.error();
  for (size_t i = 0; i < step; ++i) {
    ASSERT_TRUE(WaitForQuestion(session, dialogue[i])) << dialogue[i].name << "\n"
                                                       << session.Describe();
    ASSERT_TRUE(session.Type(dialogue[i].answer + "\r"));
  }

  // Part of an answer typed, so that an answer not yet ended by Enter is seen to be dropped.
  std::string typed_so_far;
  if (step < CreditsStep()) {
    const DialogueStep& here = dialogue[step];
    ASSERT_TRUE(WaitForQuestion(session, here)) << here.name << "\n" << session.Describe();
    typed_so_far = here.prompt + (here.name == "Password" ? "****" : "part");
    ASSERT_TRUE(session.Type("part"));
    ASSERT_TRUE(session.WaitUntil([&](const VtermScreen& screen) {
      return ScreenShows(screen, typed_so_far);
    })) << session.Describe();
  } else {
    ASSERT_TRUE(session.WaitForText(3, "Coded By")) << session.Describe();
  }

  switch (way) {
    case Way::kCtrlBreak:
      ASSERT_TRUE(session.Type("\x1c"));
      break;
    case Way::kTerminate:
      session.SendSignal(SIGTERM);
      break;
    case Way::kHangup:
      session.CloseMaster();
      break;
  }
  ExitResult end = session.WaitForExit();

  EXPECT_FALSE(end.timed_out) << "the run did not end: " << Describe(end);
  EXPECT_EQ(end.status, 255) << Describe(end);
  if (way != Way::kHangup) {
    EXPECT_TRUE(SameSettings(session.settings_before(), session.settings_after()))
        << "before: " << DescribeSettings(session.settings_before())
        << "\nafter:  " << DescribeSettings(session.settings_after());
    EXPECT_EQ(session.output().find("Runtime error"), std::string::npos);
  }
  if (way == Way::kCtrlBreak && step < CreditsStep()) {
    EXPECT_TRUE(ScreenShows(session.screen(), typed_so_far + "^C")) << session.Describe();
  }
  if (way == Way::kTerminate) {
    EXPECT_EQ(session.output().find("^C"), std::string::npos) << session.Describe();
  }

  std::string file = session.directory() + "/" + kDialogueFileName;
  if (step <= 1) {
    // The file is made only once the alias is in.
    EXPECT_EQ(ListDirectory(session.directory()), std::vector<std::string>{});
  } else {
    EXPECT_EQ(EscapeBytes(ReadFile(file)), EscapeBytes(FileBytesBefore(step)));
  }
}

INSTANTIATE_TEST_SUITE_P(Form, InterruptionAtEveryStep,
                         testing::Combine(testing::Range<size_t>(0, CreditsStep() + 1),
                                          testing::Values(Way::kCtrlBreak, Way::kTerminate,
                                                          Way::kHangup)),
                         [](const testing::TestParamInfo<std::tuple<size_t, Way>>& info) {
                           return std::to_string(std::get<0>(info.param)) +
                                  StepName(std::get<0>(info.param)) + "_" +
                                  WayName(std::get<1>(info.param));
                         });

// A terminal that takes no more output (stopped, as by XOFF, or a connection that stalls) must
// not keep a signal from ending the run: neither at a question nor while an echo waits to be
// written. The answers given stay in the file, and the settings are restored all the same.
TEST(InterruptionWithStalledTerminal, SigtermEndsTheRunWhileTheTerminalTakesNoOutput) {
  const std::vector<DialogueStep>& dialogue = ApplicantDialogue();
  constexpr size_t kStep = 3;  // the birth date, with the file open and the header written
  for (bool echo_waiting : {false, true}) {
    SCOPED_TRACE(echo_waiting ? "an echo waiting to be written" : "idle at the question");
    PtySession session;
    ASSERT_TRUE(session.Start({})) << session.error();
    for (size_t i = 0; i < kStep; ++i) {
      ASSERT_TRUE(WaitForQuestion(session, dialogue[i])) << session.Describe();
      ASSERT_TRUE(session.Type(dialogue[i].answer + "\r"));
    }
    ASSERT_TRUE(WaitForQuestion(session, dialogue[kStep])) << session.Describe();
    // The program's own side of the terminal, where its output can be stopped.
    std::string slave_path = "/proc/" + std::to_string(session.pid()) + "/fd/0";
    int slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0) << slave_path;
    ASSERT_EQ(tcflow(slave, TCOOFF), 0);
    if (echo_waiting) {
      ASSERT_TRUE(session.Type("part"));
    }
    session.SendSignal(SIGTERM);
    ExitResult end = session.WaitForExit();
    tcflow(slave, TCOON);
    close(slave);

    EXPECT_FALSE(end.timed_out) << "the run did not end: " << Describe(end);
    EXPECT_EQ(end.status, 255) << Describe(end);
    EXPECT_TRUE(SameSettings(session.settings_before(), session.settings_after()))
        << "before: " << DescribeSettings(session.settings_before())
        << "\nafter:  " << DescribeSettings(session.settings_after());
    EXPECT_EQ(EscapeBytes(ReadFile(session.directory() + "/" + kDialogueFileName)),
              EscapeBytes(FileBytesBefore(kStep)));
  }
}

}  // namespace
