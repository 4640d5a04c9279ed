// A door finds its caller's terminal: code page 437 or UTF-8, and the screen's size, from the
// terminal's answers to position requests. The terminals are libvterm answering as it computes
// the reports (a board terminal fed code page 437 bytes as their glyphs, a desktop one fed
// UTF-8), over pipes and over telnet with the window size answered or refused; and the real
// telnet client in tmux, which answers too.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/applicant_dialogue.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/door_host.h"
#include "tests/support/pipe_session.h"
#include "tests/support/telnet_terminal.h"

namespace {

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;
using Clock = std::chrono::steady_clock;

// Standard I/O on pipes; telnet with the window size answered, refused, or not answered at all
// (the caller's board negotiated it before the door).
enum class Link {
  kPipes,
  kTelnetWithWindowSize,
  kTelnetRefusingWindowSize,
  kTelnetWindowSizeTaken
};

const char* LinkName(Link link) {
  switch (link) {
    case Link::kPipes:
      return "Pipes";
    case Link::kTelnetWithWindowSize:
      return "TelnetNaws";
    case Link::kTelnetRefusingWindowSize:
      return "TelnetNawsRefused";
    case Link::kTelnetWindowSizeTaken:
      return "TelnetNawsTaken";
  }
  return "";
}

// One caller of either kind, behind the same few calls.
class Caller {
 public:
  Caller(Link link, const CallerTerminal& terminal) {
    if (link == Link::kPipes) {
      pipes_ = std::make_unique<PipeSession>(terminal);
    } else {
      WindowSizeAnswer answer = link == Link::kTelnetWithWindowSize ? WindowSizeAnswer::kSize
                                : link == Link::kTelnetRefusingWindowSize
                                    ? WindowSizeAnswer::kRefusal
                                    : WindowSizeAnswer::kNothing;
      telnet_ = std::make_unique<TelnetTerminal>(terminal, answer);
    }
  }

  // The form with these options after its link option.
  bool Start(const std::vector<std::string>& options = {}) {
    std::vector<std::string> words;
    if (pipes_) {
      words = {QORAPP_PATH, "--stdio"};
      words.insert(words.end(), options.begin(), options.end());
      return pipes_->Start(words, work_.path);
    }
    words = {"--socket", kSocketFd};
    words.insert(words.end(), options.begin(), options.end());
    return telnet_->Start(words);
  }
  bool Type(const std::string& keys) { return pipes_ ? pipes_->Type(keys) : telnet_->Type(keys); }
  bool WaitUntil(const std::function<bool(const VtermScreen&)>& done,
                 std::chrono::milliseconds timeout = kDefaultWait) {
    return pipes_ ? pipes_->WaitUntil(done, timeout) : telnet_->WaitUntil(done, timeout);
  }
  bool WaitForText(const std::string& text, std::chrono::milliseconds timeout = kDefaultWait) {
    return WaitUntil([&](const VtermScreen& screen) { return ScreenShows(screen, text); }, timeout);
  }
  // Waits for a door's last line and sends the key that returns to the board.
  bool ReturnToBoard() { return WaitUntil(AsksForTheReturnKey, 20s) && Type("\r"); }
  ExitResult WaitForExit() { return pipes_ ? pipes_->WaitForExit(20s) : telnet_->WaitForExit(20s); }
  const VtermScreen& screen() const { return pipes_ ? pipes_->screen() : telnet_->screen(); }
  const std::string& output() const { return pipes_ ? pipes_->output() : telnet_->output(); }
  std::string File() const {
    return ReadFile((pipes_ ? work_.path : telnet_->directory()) + "/" + kDialogueFileName);
  }
  std::string Describe() const { return pipes_ ? pipes_->Describe() : telnet_->Describe(); }

 private:
  TempDir work_;
  std::unique_ptr<PipeSession> pipes_;
  std::unique_ptr<TelnetTerminal> telnet_;
};

const std::string kSquareUtf8 = "\xE2\x96\xA0";  // ■
const std::string kApplyPrompt = "[Y/N] ? : ";

// Whether the form spoke UTF-8 (■ as its three bytes) or code page 437 (■ as 0xFE) on the wire.
bool SpokeUtf8(const std::string& output) {
  return output.find(kSquareUtf8) != std::string::npos && output.find('\xFE') == std::string::npos;
}
bool SpokeCp437(const std::string& output) {
  return output.find('\xFE') != std::string::npos && output.find(kSquareUtf8) == std::string::npos;
}

// Keys as the terminal sends them: code page 437 bytes, or UTF-8 as written here.
std::string TerminalKeys(const CallerTerminal& terminal, const std::string& utf8) {
  return terminal.cp437 ? Cp437Keys(utf8) : utf8;
}

// ---------------------------------------------------------------- the terminals and sizes

struct TerminalCase {
  Link link;
  bool cp437;
  int columns, rows;
};

std::string Name(const testing::TestParamInfo<TerminalCase>& info) {
  const TerminalCase& c = info.param;
  return std::string(LinkName(c.link)) + (c.cp437 ? "Cp437" : "Utf8") + std::to_string(c.columns) +
         "x" + std::to_string(c.rows);
}

class CallersTerminal : public testing::TestWithParam<TerminalCase> {};

// A 75-character full name shows on one row where the form has the columns for it, and a whole
// applicant's run leaves the file exact, in the terminal's own character set on the wire.
TEST_P(CallersTerminal, GivesTheCharsetAndTheSizeOfAWholeRun) {
  const TerminalCase& c = GetParam();
  CallerTerminal terminal{.columns = c.columns, .rows = c.rows, .cp437 = c.cp437};
  Caller caller(c.link, terminal);
  ASSERT_TRUE(caller.Start());
  ASSERT_TRUE(caller.WaitForText(kApplyPrompt)) << caller.Describe();
  // The marks of the questions are gone, and nothing stands above the title.
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(caller.screen().RowTrimmed(row), "") << row;
  EXPECT_TRUE(c.cp437 ? SpokeCp437(caller.output()) : SpokeUtf8(caller.output()))
      << EscapeBytes(caller.output().substr(0, 200));

  const std::vector<DialogueStep>& steps = ApplicantDialogue();
  const std::string long_name =
      "Annabel Lee Example-Longname of the Seaside Kingdom, Third of Her Name, Esq";
  ASSERT_EQ(long_name.size(), 75u);
  std::string before_name;
  size_t step = 0;
  for (; steps[step].name != "FullName"; ++step) before_name += steps[step].answer + "\r";
  ASSERT_TRUE(caller.Type(TerminalKeys(terminal, before_name + long_name + "\r")));
  ASSERT_TRUE(caller.WaitForText(steps[step + 1].prompt.substr(0, 14))) << caller.Describe();
  // The prompt takes 16 columns; what is left of the row holds the name as far as it fits.
  const std::string prompt = "  \xE2\x96\xA0 Full Name : ";
  int shown_on_row = std::min(75, c.columns - 16);
  EXPECT_TRUE(ScreenShows(caller.screen(), prompt + long_name.substr(0, size_t(shown_on_row))))
      << caller.Describe();
  if (c.columns < 16 + 75) {
    EXPECT_TRUE(ScreenShows(caller.screen(), long_name.substr(size_t(shown_on_row))))
        << caller.Describe();
  }

  std::string rest;
  for (++step; step < steps.size(); ++step) rest += steps[step].answer + "\r";
  ASSERT_TRUE(caller.Type(TerminalKeys(terminal, rest)));
  ASSERT_TRUE(caller.WaitForText(kDialogueFileName, 20s)) << caller.Describe();
  ASSERT_TRUE(caller.ReturnToBoard()) << caller.Describe();
  ExitResult end = caller.WaitForExit();
  EXPECT_EQ(end.status, 0) << Describe(end);
  std::string expected = FileBytesBefore(steps.size());
  const std::string given = "FullName : Ann Example";
  ASSERT_NE(expected.find(given), std::string::npos);
  expected.replace(expected.find(given), given.size(), "FullName : " + long_name.substr(0, 40));
  EXPECT_EQ(EscapeBytes(caller.File()), EscapeBytes(expected));
}

std::vector<TerminalCase> AllTerminalCases() {
  std::vector<TerminalCase> cases;
  for (Link link : {Link::kPipes, Link::kTelnetWithWindowSize, Link::kTelnetRefusingWindowSize,
                    Link::kTelnetWindowSizeTaken}) {
    for (bool cp437 : {false, true}) {
      for (auto [columns, rows] : {std::pair{80, 25}, {100, 40}, {132, 50}}) {
        cases.push_back({link, cp437, columns, rows});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Door, CallersTerminal, testing::ValuesIn(AllTerminalCases()), Name);

// ---------------------------------------------------------------- answers missing, late, not asked

class TerminalOnLink : public testing::TestWithParam<Link> {};

std::string LinkCaseName(const testing::TestParamInfo<Link>& info) {
  return LinkName(info.param);
}

// From the start to the opening question; false when it never came.
bool TimeFirstScreen(Caller& caller, std::chrono::milliseconds* took) {
  Clock::time_point start = Clock::now();
  if (!caller.Start()) return false;
  bool shown = caller.WaitForText(kApplyPrompt);
  *took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return shown;
}

// A UTF-8 terminal that answers nothing is taken for a code page 437 one, within a second; a
// position report typed among the keys later is an escape sequence, not part of an answer.
TEST_P(TerminalOnLink, ThatAnswersNothingGetsCodePage437WithinASecond) {
  Caller caller(GetParam(), {.cp437 = false, .answers = false});
  std::chrono::milliseconds took{};
  ASSERT_TRUE(TimeFirstScreen(caller, &took)) << caller.Describe();
  EXPECT_LT(took.count(), 1000);
  EXPECT_TRUE(SpokeCp437(caller.output())) << EscapeBytes(caller.output().substr(0, 200));
  std::vector<std::string> lines = ShortApplicantLines("Zed");
  ASSERT_EQ(lines[1], "Zed");
  lines[1] = "Z\x1b[12;40Re\x1b[1;1Rd";
  ASSERT_TRUE(caller.Type(Keys(lines)));
  ASSERT_TRUE(caller.ReturnToBoard()) << caller.Describe();
  ExitResult end = caller.WaitForExit();
  EXPECT_EQ(end.status, 0) << Describe(end);
  EXPECT_EQ(EscapeBytes(caller.File()), EscapeBytes(ShortApplicantFile("Zed")));
}

// Answers that come two seconds late find the first screen drawn in code page 437 and reach no
// answer.
TEST_P(TerminalOnLink, WhoseAnswersComeLateFindsTheFormGoneOn) {
  Caller caller(GetParam(), {.cp437 = false, .answer_delay = std::chrono::seconds(2)});
  std::chrono::milliseconds took{};
  ASSERT_TRUE(TimeFirstScreen(caller, &took)) << caller.Describe();
  EXPECT_LT(took.count(), 1000);
  EXPECT_TRUE(SpokeCp437(caller.output()));
  // The answers arrive while the opening question waits.
  EXPECT_FALSE(caller.WaitUntil([](const VtermScreen&) { return false; }, 2500ms));
  ASSERT_TRUE(caller.Type(Keys(ShortApplicantLines("Zed"))));
  ASSERT_TRUE(caller.ReturnToBoard()) << caller.Describe();
  ExitResult end = caller.WaitForExit();
  EXPECT_EQ(end.status, 0) << Describe(end);
  EXPECT_EQ(EscapeBytes(caller.File()), EscapeBytes(ShortApplicantFile("Zed")));
}

// --charset cp437 or utf8 asks nothing and speaks as told, whatever the terminal.
TEST_P(TerminalOnLink, IsNotAskedWhenTheCharsetIsGiven) {
  {
    Caller caller(GetParam(), {.cp437 = false});
    ASSERT_TRUE(caller.Start({"--charset", "cp437"}));
    ASSERT_TRUE(caller.WaitForText(kApplyPrompt)) << caller.Describe();
    EXPECT_EQ(caller.output().find("\x1b[6n"), std::string::npos);
    EXPECT_TRUE(SpokeCp437(caller.output())) << EscapeBytes(caller.output().substr(0, 200));
    ASSERT_TRUE(caller.Type(Keys(ShortApplicantLines("Zed"))));
    ASSERT_TRUE(caller.ReturnToBoard()) << caller.Describe();
    ExitResult end = caller.WaitForExit();
    EXPECT_EQ(end.status, 0) << Describe(end);
    EXPECT_EQ(EscapeBytes(caller.File()), EscapeBytes(ShortApplicantFile("Zed")));
  }
  Caller caller(GetParam(), {.cp437 = true});
  ASSERT_TRUE(caller.Start({"--charset=utf8"}));
  ASSERT_TRUE(caller.WaitForText("Apply To QOR")) << caller.Describe();
  EXPECT_EQ(caller.output().find("\x1b[6n"), std::string::npos);
  EXPECT_TRUE(SpokeUtf8(caller.output())) << EscapeBytes(caller.output().substr(0, 200));
}

// --size wins over the terminal's answer, which still tells the character set.
TEST_P(TerminalOnLink, IsOverruledBySize) {
  Caller caller(GetParam(), {.columns = 100, .rows = 40, .cp437 = false});
  ASSERT_TRUE(caller.Start({"--size", "80x25"}));
  ASSERT_TRUE(caller.WaitForText(kApplyPrompt)) << caller.Describe();
  EXPECT_TRUE(SpokeUtf8(caller.output()));
  const std::string name(75, 'n');
  ASSERT_TRUE(caller.Type(Keys({"y", "Zed", name})));
  ASSERT_TRUE(caller.WaitForText("Birth Date")) << caller.Describe();
  // 80 columns: 64 of the name on the question's row, the rest on the next.
  EXPECT_TRUE(ScreenShows(caller.screen(), "Full Name : " + name.substr(0, 64)));
  EXPECT_FALSE(ScreenShows(caller.screen(), "Full Name : " + name.substr(0, 65)))
      << caller.Describe();
}

INSTANTIATE_TEST_SUITE_P(Door, TerminalOnLink,
                         testing::Values(Link::kPipes, Link::kTelnetWithWindowSize,
                                         Link::kTelnetRefusingWindowSize,
                                         Link::kTelnetWindowSizeTaken),
                         LinkCaseName);

// ---------------------------------------------------------------- the real telnet client in tmux

// A tmux server of the test's own (its socket in a temporary directory) running one command in a
// detached window of the given size; stopped by its process id with the test.
class Tmux {
 public:
  Tmux(const std::string& command, int columns, int rows) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);  // the server leaves its parent: this process reaps it
    socket_ = dir_.path + "/tmux.sock";
    started_ = Run("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
                   " '" + command + "' \\; set remain-on-exit on") == 0;
    std::string pid;
    if (started_ && Capture("display -p '#{pid}'", &pid)) server_ = pid_t(std::atoi(pid.c_str()));
  }
  ~Tmux() {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }
  bool started() const { return started_ && server_ > 0; }

  // The keys as raw bytes, as a terminal sends them.
  bool SendBytes(const std::string& bytes) {
    std::string hex;
    char digits[4];
    for (char byte : bytes) {
      std::snprintf(digits, sizeof digits, " %02x", uint8_t(byte));
      hex += digits;
    }
    return Run("send-keys -H" + hex) == 0;
  }
  // The window's text, trailing blanks removed.
  std::string Screen() {
    std::string text;
    Capture("capture-pane -p", &text);
    return text;
  }
  bool WaitForText(const std::string& text, std::chrono::milliseconds timeout = kDefaultWait) {
    Clock::time_point deadline = Clock::now() + timeout;
    while (Screen().find(text) == std::string::npos) {
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

 private:
  int Run(const std::string& arguments) {
    return std::system(
        ("LC_ALL=C.UTF-8 tmux -u -S " + socket_ + " -f /dev/null " + arguments + " >/dev/null 2>&1")
            .c_str());
  }
  bool Capture(const std::string& arguments, std::string* out) {
    FILE* pipe = popen(
        ("LC_ALL=C.UTF-8 tmux -u -S " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null")
            .c_str(),
        "r");
    if (pipe == nullptr) return false;
    out->clear();
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out->append(buffer, n);
    return pclose(pipe) == 0;
  }

  TempDir dir_;
  std::string socket_;
  bool started_ = false;
  pid_t server_ = -1;
};

// tmux answers position requests and shows UTF-8: the form speaks UTF-8 to it, at the window's
// size, and a whole short run leaves the file exact.
TEST(CallersTerminalInTmux, TheTelnetClientGetsUtf8) {
  DoorHost host;
  ASSERT_TRUE(host.listening());
  Tmux tmux("telnet -E 127.0.0.1 " + std::to_string(host.port()), 100, 40);
  ASSERT_TRUE(tmux.started());
  DoorRun* run = host.AcceptAndStart({"--socket", kSocketFd});
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(tmux.WaitForText("[Y/N] ? :")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("\xE2\x96\xA0 Apply To QOR"), std::string::npos) << tmux.Screen();
  ASSERT_TRUE(tmux.SendBytes(Keys({"y", "Zed"})));
  const std::string long_name(75, 'n');
  ASSERT_TRUE(tmux.SendBytes(long_name + "\r"));
  // The 100 columns of the window: the name stands on the row of its question.
  ASSERT_TRUE(tmux.WaitForText("Birth Date")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("Full Name : " + long_name + "\n"), std::string::npos)
      << tmux.Screen();
  std::vector<std::string> lines = ShortApplicantLines("Zed");
  ASSERT_TRUE(tmux.SendBytes(Keys(std::vector<std::string>(lines.begin() + 3, lines.end()))));
  ASSERT_TRUE(tmux.WaitForText("Press a key to return to the board.")) << tmux.Screen();
  ASSERT_TRUE(tmux.SendBytes("\r"));
  ExitResult end = run->WaitForExit(20s);
  EXPECT_EQ(end.status, 0) << Describe(end) << tmux.Screen();
  std::string expected = ShortApplicantFile("Zed");
  const std::string empty_name = "FullName : \r\n";
  ASSERT_NE(expected.find(empty_name), std::string::npos);
  expected.replace(expected.find(empty_name), empty_name.size(),
                   "FullName : " + long_name.substr(0, 40) + "\r\n");
  EXPECT_EQ(EscapeBytes(ReadFile(run->directory() + "/" + kDialogueFileName)),
            EscapeBytes(expected));
}

}  // namespace
