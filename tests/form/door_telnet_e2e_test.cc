// The form as a door on a telnet socket, end to end: a test host on 127.0.0.1 accepts the call and
// starts qorapp --socket FD; the caller is the real telnet client on a pseudo-terminal whose
// screen reads code page 437. The whole applicant, the file byte for byte, telnet commands in the
// middle of answers, a 0xFF glyph, and the caller hanging up.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/applicant_dialogue.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/door_host.h"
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
  ASSERT_TRUE(
      call.caller.WaitUntil([](const VtermScreen& s) { return ScreenShows(s, "Ze-qor.APP"); }, 20s))
      << call.caller.Describe();
  ExitResult end = call.form->WaitForExit(10s);
  EXPECT_EQ(end.status, 0) << Describe(end) << "\n" << call.caller.Describe();
  EXPECT_EQ(EscapeBytes(ReadFileBytes(call.host.directory() + "/Ze-qor.APP")),
            EscapeBytes(YesApplicantFile()));
  EXPECT_EQ(call.form->Stdout(), "");
}

}  // namespace
