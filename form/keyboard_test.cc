// Key decoding on the fake terminal: which keys a byte script yields, and how Ctrl-Break, a
// signal from outside and a hangup end the run while keys are read.
#include "form/keyboard.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "form/console.h"
#include "form/line_entry.h"
#include "form/screen.h"
#include "tests/support/fake_form_system.h"

namespace qor {

namespace {

using namespace std::string_literals;

struct KeyCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<int> keys;  // the keys that yield something, in order (kNoKey left out)
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadKeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(ReadKeyTable, YieldsTheKeys) {
  const KeyCase& c = GetParam();
  FakeFormSystem fake;
  fake.TypeReads(c.chunks);
  std::vector<int> keys;
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    for (;;) {
      int key = ReadKey();
      if (key != kNoKey) keys.push_back(key);
    }
  });
  // The script ran out, which the fake reports as a hangup.
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(keys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ReadKeyTable,
    testing::Values(
        KeyCase{"Ascii", {"aZ~ 0"}, {'a', 'Z', '~', ' ', '0'}},
        KeyCase{"DelAndCtrlHAreBackspace", {"\x7f\b"}, {8, 8}},
        KeyCase{"CrIsEnterLfIsAControl", {"\r\n"}, {13, 10}},
        KeyCase{"ControlsPassAsThemselves",
                {"\x01\x03\x04\x06\t\x13\x1a\0"s},
                {1, 3, 4, 6, 9, 19, 26, 0}},
        KeyCase{"LoneEscBeforeAPause", {"\x1b", kPause, "a"}, {27, 'a'}},
        KeyCase{"LoneEscAtTheEnd", {"\x1b"}, {27}},
        KeyCase{"EscTwiceThenPause", {"\x1b\x1b", kPause}, {27}},
        KeyCase{"AltChord",
                {"\x1b"
                 "a\x1b\r\x1b\x7f"
                 "b"},
                {'b'}},
        KeyCase{"AltWithUtf8", {"\x1bé"}, {}}, KeyCase{"Arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {}},
        KeyCase{"ArrowsOneBytePerRead",
                EachByte("\x1b[A\x1bOB"
                         "x"),
                {'x'}},
        KeyCase{"Ss3FunctionKey", {"\x1bOP\x1bOS"}, {}},
        KeyCase{"Ss3WithParameters", {"\x1bO1;2P\x1bO5Q"}, {}},
        KeyCase{"LinuxConsoleFunctionKeys", {"\x1b[[A\x1b[[E"}, {}},
        KeyCase{"LinuxConsoleFunctionKeyOneBytePerRead",
                EachByte("\x1b[[B"
                         "x"),
                {'x'}},
        KeyCase{"CutAfterTwoBrackets", {"\x1b[[", kPause, "C"}, {'C'}},
        KeyCase{"CutAfterBracket", {"\x1b[", kPause, "D"}, {'D'}},
        KeyCase{"ModifiedArrow", {"\x1b[1;5C"}, {}},
        KeyCase{"FunctionKeysWithTilde", {"\x1b[15~\x1b[24~\x1b[3~"}, {}},
        KeyCase{"BracketedPaste", {"\x1b[200~hi\x1b[201~"}, {'h', 'i'}},
        KeyCase{"AltArrow", {"\x1b\x1b[A"}, {}},
        // Over a slow link the bytes of one key come in several reads.
        KeyCase{"ArrowOneBytePerRead", EachByte("\x1b[Ax\x1bOPy\x1b[[Az"), {'x', 'y', 'z'}},
        KeyCase{"EscThenAKeyInALaterRead", {"\x1b", "x"}, {27, 'x'}},
        KeyCase{"EscThenEnterInALaterRead", {"\x1b", "\r"}, {27, 13}},
        KeyCase{"EscTwiceInOneReadThenAKey", {"abc\x1b\x1b", "d"}, {'a', 'b', 'c', 27, 'd'}},
        KeyCase{"EscTwiceInOneReadThenAPause", {"\x1b\x1b", kPause, "d"}, {27, 'd'}},
        KeyCase{"AltArrowOneBytePerRead", EachByte("\x1b\x1b[Ax"), {'x'}},
        KeyCase{"CtrlLYieldsNoKey",
                {"a\x0c"
                 "b"},
                {'a', 'b'}},
        // A terminal's late answer to a position request is taken out whole, however it comes.
        KeyCase{"PositionReportsAmongKeys", {"a\x1b[1;4Rb\x1b[255;255R\r"}, {'a', 'b', 13}},
        KeyCase{"PositionReportOneBytePerRead", EachByte("x\x1b[40;100Ry"), {'x', 'y'}},
        KeyCase{"PositionReportCutOverReads", {"a\x1b", "[4", "0;1", "00", "Rb"}, {'a', 'b'}},
        KeyCase{"CutSequenceSwallowsNothingAfterAPause", {"\x1b[1;", kPause, "A"}, {'A'}},
        KeyCase{"CutSs3", {"\x1bO", kPause, "P"}, {'P'}},
        KeyCase{"SequenceEndedByAControl", {"\x1b[1\r"}, {13}},
        KeyCase{"SequenceEndedByUtf8", {"\x1b[1é"}, {0x82}},
        KeyCase{"SequenceEndedByEsc", {"\x1b[1\x1b", kPause}, {27}},
        KeyCase{"Utf8", {"é■çß⌂\u00A0"}, {0x82, 0xFE, 0x87, 0xE1, 127, 255}},
        KeyCase{"Utf8OneBytePerRead", EachByte("é■ç"), {0x82, 0xFE, 0x87}},
        KeyCase{"Utf8SplitAcrossAPause", {"\xE2", kPause, "\x96\xA0"}, {0xFE}},
        KeyCase{"NoCodePage437Form", {"€日😀ŷ"}, {}},
        KeyCase{"ControlGlyphsYieldNoKey", {"☺♥→"}, {}},
        KeyCase{"TruncatedThenAscii",
                {"\xC3"
                 "a\xE2\x82"
                 "b"},
                {'a', 'b'}},
        KeyCase{"LoneContinuationAndBadLeads", {"\x80\xBF\xC0\xC1\xF5\xFF"}, {}},
        KeyCase{"OverlongForms", {"\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF"}, {}},
        KeyCase{"SurrogateAndPastTheLastCodePoint", {"\xED\xA0\x80\xF4\x90\x80\x80"}, {}},
        KeyCase{"TruncatedThenEsc", {"\xC3\x1b", kPause}, {27}},
        KeyCase{"MalformedOneBytePerRead",
                EachByte("\xC3"
                         "a\xE2\x82"
                         "b\x80"
                         "c\xED\xA0\x80"
                         "d"),
                {'a', 'b', 'c', 'd'}}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Keys typed while the form started came through the cooked settings, which made each Enter an
// LF: among those bytes LF is Enter, after them it is an ignored control again.
// A paste comes in as many reads as it needs; an Alt chord that one of them cuts at its end is
// still one chord (ignored whole), and the keys around it are all there.
TEST(Paste, AnAltChordWhereverItStandsInALongPasteIsOneIgnoredKey) {
  for (size_t before = 0; before <= 1100; ++before) {
    SCOPED_TRACE("the chord after " + std::to_string(before) + " keys");
    FakeFormSystem fake;
    fake.Type(std::string(before, 'a') + "\x1bxb");
    std::vector<int> keys;
    RunResult result = RunOnFake(fake, [&] {
      PrepareConsole();
      for (int key = 0; key != 'b';) keys.push_back(key = ReadKey());
    });
    ASSERT_EQ(result.status, -1);
    std::vector<int> expected(before, 'a');
    expected.push_back(kNoKey);
    expected.push_back('b');
    ASSERT_EQ(keys, expected);
  }
}

TEST(TypedAhead, LfAmongTheBytesWaitingAtTheStartIsEnter) {
  FakeFormSystem fake;
  fake.typed_ahead = 6;  // "y\nZed\n"
  fake.TypeReads({"y\nZe", "d\n\n", "x\n"});
  std::vector<int> keys;
  RunOnFake(fake, [&] {
    PrepareConsole();
    for (;;) keys.push_back(ReadKey());
  });
  EXPECT_EQ(keys, (std::vector<int>{'y', 13, 'Z', 'e', 'd', 13, 10, 'x', 10}));
}

// Ctrl-L draws the whole screen again from the model, as after a stop and continue.
TEST(Redraw, CtrlLDrawsTheModelAgain) {
  FakeFormSystem fake;
  fake.TypeReads({"ab", "\x0c"});
  RunOnFake(fake, [&] {
    PrepareConsole();
    WriteText("> ");
    for (;;) ReadKey();
  });
  // The redraw goes row by row, ending with the cursor behind the prompt.
  EXPECT_NE(fake.terminal_output.find("\x1b[1;1H"), std::string::npos);
  EXPECT_NE(fake.terminal_output.find("\x1b[25;1H"), std::string::npos);
  EXPECT_EQ(fake.terminal_output.substr(fake.terminal_output.size() - 6), "\x1b[1;3H");
}

// A prompt, then an answer being typed in LightRed; what the run ended with.
RunResult TypeAnAnswer(FakeFormSystem& fake) {
  return RunOnFake(fake, [] {
    PrepareConsole();
    SetColour(DarkGray);
    WriteText("> ");
    SetColour(LightRed);
    ReadAnswer(60);
    ADD_FAILURE() << "the answer was read to its end";
  });
}

TEST(CtrlBreak, WhileTypingWritesCaretCInTheAnswerColourAndEndsWith255) {
  FakeFormSystem fake;
  fake.Type("abc");
  fake.Type("\x1c");
  fake.TypeAhead("def\r");
  RunResult result = TypeAnAnswer(fake);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.report, "");
  EXPECT_EQ(ScreenRowTrimmed(1), "> abc^C");
  EXPECT_EQ(InkAt(6, 1), LightRed);
  EXPECT_EQ(InkAt(7, 1), LightRed);
  EXPECT_EQ(Form.screen.cursor_row, 2);
  EXPECT_EQ(Form.screen.cursor_column, 1);
  EXPECT_TRUE(fake.input_discarded);
  EXPECT_EQ(fake.terminal_output.substr(fake.terminal_output.size() - 4), "^C\r\n");
}

TEST(CtrlBreak, DiscardsTheKeysWaitingWithIt) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::string row;
  };
  const Case cases[] = {
      {"SameRead",
       {"ab",
        "cd\x1c"
        "ef\r"},
       "> ab^C"},
      {"InsideAnEscapeSequence", {"ab", "\x1b", "[1", "\x1c"}, "> ab^C"},
      {"InsideUtf8", {"ab", "\xE2", "\x96", "\x1c"}, "> ab^C"},
      {"OnTheDiscardedSecondLine", {"\r", "xy", "\x1c"}, "xy^C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFormSystem fake;
    fake.TypeReads(c.chunks);
    RunResult result = RunOnFake(fake, [] {
      PrepareConsole();
      WriteText("> ");
      ReadYesNo();
      ReadYesNo();
    });
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.report, "");
    EXPECT_EQ(ScreenRowTrimmed(Form.screen.cursor_row - 1), c.row);
    EXPECT_TRUE(fake.input_discarded);
  }
}

// A fake whose signal from outside arrives after a number of waiting reads.
struct SignalledFake : FakeFormSystem {
  int reads_before_signal = 0;
  int ReadTerminal(uint8_t* bytes, int capacity, int timeout_ms) override {
    if (timeout_ms != 0 && reads_before_signal-- == 0) interrupted = true;
    return FakeFormSystem::ReadTerminal(bytes, capacity, timeout_ms);
  }
};

TEST(Interruption, ASignalFromOutsideEndsWith255WithoutCaretC) {
  SignalledFake fake;
  fake.reads_before_signal = 2;
  fake.Type("a");
  fake.Type("b");
  fake.Type("c\r");
  RunResult result = TypeAnAnswer(fake);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.report, "");
  EXPECT_EQ(ScreenRowTrimmed(1), "> ab");
  EXPECT_EQ(fake.terminal_output.find("^C"), std::string::npos);
  EXPECT_EQ(Form.screen.cursor_row, 1);
}

TEST(Interruption, ATerminalThatHangsUpEndsWith255WithoutCaretC) {
  FakeFormSystem fake;
  fake.Type("ab");  // then the read ends
  RunResult result = TypeAnAnswer(fake);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.report, "");
  EXPECT_EQ(ScreenRowTrimmed(1), "> ab");
  EXPECT_EQ(fake.terminal_output.find("^C"), std::string::npos);
}

}  // namespace

}  // namespace qor
