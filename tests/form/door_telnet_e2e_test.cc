// The form as a door on a telnet socket, end to end: a test host on 127.0.0.1 accepts the call and
// starts qorapp --socket FD; the caller is the real telnet client on a pseudo-terminal whose
// screen reads code page 437. The whole applicant, the file byte for byte, telnet commands in the
// middle of answers, a 0xFF glyph, and the caller hanging up.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/applicant_dialogue.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/door_host.h"
#include "tests/support/loopback_server.h"
#include "tests/support/pty_session.h"

namespace {

using std::chrono_literals::operator""s;

// A caller on the real telnet client and the form the host started for it.
struct TelnetCall {
  DoorHost host;
  PtySession caller;
  DoorRun* form = nullptr;

  // Dials, starts the form with the arguments (kSocketFd for the socket's number) and waits for
  // the opening question; false, with the reason added to *why, when any step fails.
  bool Start(const std::vector<std::string>& arguments, std::string* why) {
    if (!host.listening()) return *why = "no listener", false;
    if (!caller.Start(TelnetCaller(host.port()))) return *why = caller.error(), false;
    form = host.AcceptAndStart(arguments);
    if (form == nullptr) return *why = "no call accepted\n" + caller.Describe(), false;
    if (!caller.WaitForText(8, "[Y/N] ? : ")) {
      *why = "no opening question\n" + caller.Describe() + "stderr: " + form->Stderr();
      return false;
    }
    return true;
  }
};

TEST(DoorTelnet, AWholeApplicantThroughTheTelnetClientWritesTheExpectedFile) {
  TelnetCall call;
  std::string why;
  ASSERT_TRUE(call.Start({"--socket", kSocketFd}, &why)) << why;
  // The title and the question in their colours, bright ones as bold on the caller's terminal.
  EXPECT_TRUE(
      RowsAre(call.caller.screen(), 5,
              {"  QOR Application", "  ───────────────", "", "  ■ Apply To QOR [Y/N] ? :"}));
  EXPECT_EQ(call.caller.screen().InkAt(3, 8), 8) << "the bullet in DarkGray";
  EXPECT_EQ(call.caller.screen().InkAt(5, 8), 11) << "LightCyan";
  EXPECT_EQ(call.caller.screen().InkAt(6, 8), 9) << "LightBlue";
  EXPECT_EQ(call.caller.screen().InkAt(7, 8), 1) << "Blue";
  ASSERT_TRUE(call.caller.Type(Cp437Keys(Keys(YesApplicantLines()))));
  ASSERT_TRUE(call.caller.WaitUntil(
      [](const VtermScreen& s) { return ScreenShows(s, "Ze-qor.APP") && AsksForTheReturnKey(s); },
      20s))
      << call.caller.Describe();
  ASSERT_TRUE(call.caller.Type("\r"));  // the key that returns to the board
  ExitResult end = call.form->WaitForExit(10s);
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << call.caller.Describe();
  EXPECT_EQ(EscapeBytes(ReadFile(call.host.directory() + "/Ze-qor.APP")),
            EscapeBytes(YesApplicantFile()));
  EXPECT_EQ(call.form->Stdout(), "");
}

// The caller hangs up at each of a few questions: the form ends with 255 and the file holds every
// answer given before.
TEST(DoorTelnet, ACallerWhoHangsUpAtAQuestionLeaves255AndEveryGivenAnswer) {
  const std::vector<DialogueStep>& steps = ApplicantDialogue();
  for (size_t step : {size_t(2), size_t(10), steps.size() - 1}) {
    SCOPED_TRACE(steps[step].name);
    TelnetCall call;
    std::string why;
    ASSERT_TRUE(call.Start({"--socket", kSocketFd}, &why)) << why;
    for (size_t i = 0; i < step; ++i) {
      ASSERT_TRUE(WaitForQuestion(call.caller, steps[i])) << call.caller.Describe();
      ASSERT_TRUE(call.caller.Type(steps[i].answer + "\r"));
    }
    ASSERT_TRUE(WaitForQuestion(call.caller, steps[step])) << call.caller.Describe();
    call.caller.Type("half an answ");
    call.caller.ReadFor(std::chrono::milliseconds(100));
    call.caller.SendSignal(SIGKILL);  // the connection drops with the client
    ExitResult end = call.form->WaitForExit();
    EXPECT_EQ(end.status, 255) << Describe(end);
    EXPECT_EQ(EscapeBytes(ReadFile(call.host.directory() + "/Ze-qor.APP")),
              EscapeBytes(FileBytesBefore(step)));
  }
}

// Ctrl-] puts the telnet client in its command mode; the command sends a telnet command, and the
// client goes back to the connection.
bool SendFromCommandMode(PtySession& caller, const std::string& command) {
  size_t prompts = CountOccurrences(caller.output(), "telnet> ");
  if (!caller.Type("\x1d")) return false;
  if (!caller.WaitUntil([&](const VtermScreen&) {
        return CountOccurrences(caller.output(), "telnet> ") > prompts;
      })) {
    return false;
  }
  size_t echoed = CountOccurrences(caller.output(), command);
  if (!caller.Type(command + "\r")) return false;
  if (!caller.WaitUntil([&](const VtermScreen&) {
        return CountOccurrences(caller.output(), command + "\r\n") > echoed;
      })) {
    return false;
  }
  // The client shows nothing when it is back on the connection: give it a moment, or the next
  // keys would still be read as a command.
  caller.ReadFor(std::chrono::milliseconds(150));
  return true;
}

// Types the keys and waits until the text comes once more from the form.
bool TypeAndAwait(PtySession& caller, const std::string& keys, const std::string& text) {
  size_t before = CountOccurrences(caller.output(), text);
  if (!caller.Type(keys)) return false;
  return caller.WaitUntil(
      [&](const VtermScreen&) { return CountOccurrences(caller.output(), text) > before; });
}

// Telnet commands from the client in the middle of answers: a window size change (NAWS) and
// commands sent from the client's own command mode (Ctrl-] then "send ..."). None of them reaches
// an answer or the screen.
TEST(DoorTelnet, TelnetCommandsInTheMiddleOfAnswersNeverReachThem) {
  TelnetCall call;
  PtyOptions caller = TelnetCaller(call.host.port());
  caller.arguments = {"-e", "^]", "127.0.0.1", std::to_string(call.host.port())};
  ASSERT_TRUE(call.caller.Start(caller));
  call.form = call.host.AcceptAndStart({"--socket", kSocketFd});
  ASSERT_NE(call.form, nullptr);
  ASSERT_TRUE(call.caller.WaitForText(8, "[Y/N] ? : ")) << call.caller.Describe();
  const std::vector<DialogueStep>& steps = ApplicantDialogue();
  ASSERT_TRUE(call.caller.Type("y\r"));
  ASSERT_TRUE(WaitForQuestion(call.caller, steps[1])) << call.caller.Describe();
  // The client's own prompts move the caller's cursor, so from here on the form's output is
  // followed in the bytes received: each text typed is waited for as its echo.
  ASSERT_TRUE(TypeAndAwait(call.caller, "Z", "Z"));
  call.caller.Resize(100, 30);  // the client sends IAC SB NAWS 0 100 0 30 IAC SE
  call.caller.ReadFor(std::chrono::milliseconds(200));
  ASSERT_TRUE(TypeAndAwait(call.caller, "e", "e"));
  // (Interrupt, break and abort-output are left out here: with them the client itself throws
  // away output until a timing mark comes back, which the in-process tests cover.)
  for (const char* command : {"send ayt", "send nop", "send ga", "send el", "send ec"}) {
    ASSERT_TRUE(SendFromCommandMode(call.caller, command)) << call.caller.Describe();
  }
  ASSERT_TRUE(TypeAndAwait(call.caller, "d\r", "ll Na")) << call.caller.Describe();  // Full Name
  ASSERT_TRUE(TypeAndAwait(call.caller, "Ann", "Ann")) << call.caller.Describe();
  ASSERT_TRUE(SendFromCommandMode(call.caller, "send nop")) << call.caller.Describe();
  ASSERT_TRUE(TypeAndAwait(call.caller, " Example\r", "rth Da")) << call.caller.Describe();
  call.caller.SendSignal(SIGKILL);
  ExitResult end = call.form->WaitForExit();
  EXPECT_EQ(end.status, 255) << Describe(end);
  EXPECT_EQ(EscapeBytes(ReadFile(call.host.directory() + "/Ze-qor.APP")),
            EscapeBytes(FileBytesBefore(3)));
}

// 0xFF is a character of code page 437 (a no-break blank) and telnet's IAC: the client sends the
// typed byte as IAC IAC, the form stores 0xFF and echoes it doubled, and the caller sees it.
TEST(DoorTelnet, A0xFFGlyphTravelsBothWaysDoubled) {
  TelnetCall call;
  std::string why;
  ASSERT_TRUE(call.Start({"--socket", kSocketFd}, &why)) << why;
  const std::vector<DialogueStep>& steps = ApplicantDialogue();
  ASSERT_TRUE(call.caller.Type("y\r"));
  ASSERT_TRUE(WaitForQuestion(call.caller, steps[1])) << call.caller.Describe();
  ASSERT_TRUE(
      call.caller.Type("Z\xFF"
                       "d\r"));
  ASSERT_TRUE(WaitForQuestion(call.caller, steps[2])) << call.caller.Describe();
  EXPECT_TRUE(ScreenShows(call.caller.screen(), "■ Alias : Z\u00A0d")) << call.caller.Describe();
  call.caller.SendSignal(SIGKILL);
  EXPECT_EQ(call.form->WaitForExit().status, 255);
  // The name takes the character as UTF-8, the file as its byte.
  std::string file = ReadFile(call.host.directory() + "/Z\u00A0-qor.APP");
  EXPECT_NE(file.find("Alias : Z\xFF"
                      "d\r\n"),
            std::string::npos)
      << EscapeBytes(file);
}

// A caller who stays idle past --idle 2: a bell at its half, then the end as a hang-up (255), the
// answers given in the file.
TEST(DoorTelnet, ACallerIdlePastTheLimitHearsABellAndIsLetGoWithTheAnswersKept) {
  TelnetCall call;
  std::string why;
  ASSERT_TRUE(call.Start({"--socket", kSocketFd, "--idle", "2"}, &why)) << why;
  const std::vector<DialogueStep>& steps = ApplicantDialogue();
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(WaitForQuestion(call.caller, steps[i])) << call.caller.Describe();
    ASSERT_TRUE(call.caller.Type(steps[i].answer + "\r"));
  }
  ASSERT_TRUE(WaitForQuestion(call.caller, steps[3])) << call.caller.Describe();
  size_t before = call.caller.output().size();
  ExitResult end = call.form->WaitForExit(std::chrono::seconds(6));
  EXPECT_EQ(end.status, 255) << Describe(end);
  EXPECT_FALSE(end.timed_out);
  call.caller.ReadFor(std::chrono::milliseconds(200));
  // The bell is the first thing after the question: nothing was drawn over it.
  EXPECT_EQ(call.caller.output().substr(before, 1), "\a") << call.caller.Describe();
  EXPECT_TRUE(ScreenShows(call.caller.screen(), "■ Birth Date :")) << call.caller.Describe();
  EXPECT_EQ(EscapeBytes(ReadFile(call.host.directory() + "/Ze-qor.APP")),
            EscapeBytes(FileBytesBefore(3)));
}

// Board software with a DOOR32.SYS for each caller: two real telnet callers, Zed and Zeus, at
// once in one --dir, interleaved line by line. Each finds the alias typed in and keeps it with
// Enter; each file is whole and exactly what a single run gives, under its own name.
TEST(DoorTelnet, TwoCallersFromDropFilesAtOnceEachGetTheirOwnWholeFile) {
  DoorHost host;
  TempDir files;
  PtySession callers[2];
  DoorRun* forms[2] = {};
  const char* aliases[2] = {"Zed", "Zeus"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(callers[i].Start(TelnetCaller(host.port())));
    forms[i] = host.AcceptAndStartWithDoor32(aliases[i], 60, {"--dir", files.path});
    ASSERT_NE(forms[i], nullptr);
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(callers[i].WaitForText(8, "[Y/N] ? : "))
        << callers[i].Describe() << forms[i]->Stderr();
  }
  // Zed keeps the alias first, so that Zed's file is made first.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(callers[i].Type("y\r"));
    ASSERT_TRUE(callers[i].WaitForText(10, std::string("■ Alias : ") + aliases[i]))
        << callers[i].Describe();
    ASSERT_TRUE(callers[i].Type("\r"));
    ASSERT_TRUE(callers[i].WaitForText(12, "Full Name : ")) << callers[i].Describe();
  }
  std::string why;
  ASSERT_TRUE(AnswerShortApplicantsInTurn({&callers[0], &callers[1]}, &why)) << why;
  for (PtySession& caller : callers) PressEnterToLeave(caller);
  for (DoorRun* form : forms) {
    ExitResult end = form->WaitForExit(10s);
    EXPECT_EQ(end.status, 0) << Describe(end);
  }
  EXPECT_TRUE(ZedAndZeusApplied(callers[0], callers[1], files.path));
}

}  // namespace
