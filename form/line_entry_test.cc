// Line entry and the two answer readers on the fake terminal: for each key script, the answer it
// gives, how the line looks on the screen, and what the next line can still recall.
#include "form/line_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "form/console.h"
#include "form/keyboard.h"
#include "form/run_state.h"
#include "form/screen.h"
#include "tests/support/fake_form_system.h"

namespace qor {

namespace {

using namespace std::string_literals;

constexpr char kPrompt[] = "> ";

// What Ctrl-F and Enter bring back on the line after the current one.
const std::string kRecallAll = "\x06\r";

struct EntryCase {
  const char* name;
  std::vector<std::string> before;  // lines answered first, each with Enter, one row each
  std::vector<std::string> keys;    // the line under test
  int max;
  std::string answer;    // code page 437
  std::string row;       // the row of the line under test, prompt included, UTF-8, trimmed
  std::string recalled;  // what the next line gets from Ctrl-F alone (code page 437)
};

void PrintTo(const EntryCase& c, std::ostream* out) {
  *out << c.name;
}

class LineEntryTable : public testing::TestWithParam<EntryCase> {};

TEST_P(LineEntryTable, GivesTheAnswerTheScreenAndTheRecall) {
  const EntryCase& c = GetParam();
  FakeFormSystem fake;
  for (const std::string& line : c.before) fake.Type(line + "\r");
  fake.TypeReads(c.keys);
  fake.Type(kRecallAll);
  std::string answer, recalled;
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    SetColour(LightRed);
    for (size_t i = 0; i < c.before.size(); ++i) ReadAnswer(kMaxLineLength);
    WriteText(kPrompt);
    answer = ReadAnswer(c.max);
    recalled = ReadAnswer(kMaxLineLength);
  });
  ASSERT_EQ(result.status, -1) << "the run ended early";
  EXPECT_EQ(answer, c.answer);
  int row = int(c.before.size()) + 1;
  EXPECT_EQ(ScreenRowTrimmed(row), c.row);
  EXPECT_EQ(recalled, c.recalled);
  // Enter moved the cursor to the start of the next row, twice.
  EXPECT_EQ(Form.screen.cursor_row, row + 2);
  EXPECT_EQ(Form.screen.cursor_column, 1);
  EXPECT_TRUE(fake.input.empty()) << "keys left unread";
}

const std::string k61(61, 'x');

INSTANTIATE_TEST_SUITE_P(
    Keys, LineEntryTable,
    testing::Values(
        EntryCase{
            "Plain", {}, {"Hello there\r"}, 60, "Hello there", "> Hello there", "Hello there"},
        EntryCase{"Backspace", {}, {"abcd\b\bef\r"}, 60, "abef", "> abef", "abef"},
        EntryCase{"Del",
                  {},
                  {"abcd\x7f\x7f"
                   "ef\r"},
                  60,
                  "abef",
                  "> abef",
                  "abef"},
        EntryCase{"CtrlS",
                  {},
                  {"abcd\x13\x13"
                   "ef\r"},
                  60,
                  "abef",
                  "> abef",
                  "abef"},
        EntryCase{"BackspaceOnEmptyLineLeavesThePrompt",
                  {},
                  {"\b\b\b\x7f\x13"
                   "ab\r"},
                  60,
                  "ab",
                  "> ab",
                  "ab"},
        EntryCase{"LoneEscErasesTheLine", {}, {"abc\x1b", kPause, "xy\r"}, 60, "xy", "> xy", "xy"},
        EntryCase{"CtrlAErasesTheLine", {}, {"abc\x01xy\r"}, 60, "xy", "> xy", "xy"},
        EntryCase{"EraseAllOnEmptyLineLeavesThePrompt",
                  {},
                  {"\x01", "\x1b", kPause, "z\r"},
                  60,
                  "z",
                  "> z",
                  "z"},
        EntryCase{
            "OtherControlsIgnored",
            {},
            {"a\x1a\t\x03\x05\x07\n\x02\x0b\x0c\x0e\x0f\x10\x11\x12\x14\x15\x16\x17\x18\x19\x1d\x1e"
             "\x1f\0b\r"s},
            60,
            "ab",
            "> ab",
            "ab"},
        EntryCase{"ArrowsFunctionKeysAndPasteMarksIgnored",
                  {},
                  {"a\x1b[Ab\x1bOPc\x1b[1;5C"
                   "d\x1b[200~e\x1b[201~f\x1b[15~g\x1b[3~h\x1b[H\r"},
                  60,
                  "abcdefgh",
                  "> abcdefgh",
                  "abcdefgh"},
        EntryCase{"EscapeSequencesOneBytePerRead",
                  {},
                  EachByte("a\x1b[Ab\x1bOPc\x1b[1;5C"
                           "d\x1b[200~e\x1b[201~\r"),
                  60,
                  "abcde",
                  "> abcde",
                  "abcde"},
        EntryCase{"AltChordsIgnored",
                  {},
                  {"a\x1bxb\x1b\x7f"
                   "c\x1b"
                   "1d\r"},
                  60,
                  "abcd",
                  "> abcd",
                  "abcd"},
        EntryCase{
            "Utf8MappedToCodePage437", {}, {"é■ç\r"}, 60, "\x82\xFE\x87", "> é■ç", "\x82\xFE\x87"},
        EntryCase{"Utf8OneBytePerRead",
                  {},
                  EachByte("é■ç\r"),
                  60,
                  "\x82\xFE\x87",
                  "> é■ç",
                  "\x82\xFE\x87"},
        EntryCase{"NoCodePage437FormIgnored", {}, {"a€b日c☺d\r"}, 60, "abcd", "> abcd", "abcd"},
        EntryCase{"MalformedUtf8InPieces",
                  {},
                  EachByte("a\xC3"
                           "b\xE2\x82"
                           "c\x80\xFF"
                           "d\xF0\x9F\x98\x80"
                           "e\xED\xA0\x80"
                           "f\xC0\xAF"
                           "g\xE2\x96"
                           "\r"),
                  60,
                  "abcdefg",
                  "> abcdefg",
                  "abcdefg"},
        EntryCase{"LongerThanMaxIsCut", {}, {"abcdefgh\r"}, 5, "abcde", "> abcdefgh", "abcdefgh"},
        EntryCase{"SixtyOneAtSixty", {}, {k61 + "\r"}, 60, k61.substr(0, 60), "> " + k61, k61},
        EntryCase{"EmptyLine", {"abc"}, {"\r"}, 60, "", ">", ""},
        EntryCase{"CtrlFRecallsThePreviousLine",
                  {"abcdefgh"},
                  {"\x06\r"},
                  60,
                  "abcdefgh",
                  "> abcdefgh",
                  "abcdefgh"},
        EntryCase{"CtrlFRecallsTheRestAfterTwoTyped",
                  {"abcdefgh"},
                  {"xy\x06\r"},
                  60,
                  "xycdefgh",
                  "> xycdefgh",
                  "xycdefgh"},
        EntryCase{"CtrlDRecallsOne", {"abcdefgh"}, {"\x04\x04\r"}, 60, "ab", "> ab", "ab"},
        EntryCase{"CtrlDStopsAtTheLineEnd", {"ab"}, {"\x04\x04\x04\x04\r"}, 60, "ab", "> ab", "ab"},
        EntryCase{"RecallStopsAtTheLastLineNotOlderOnes",
                  {"abcdefgh", "xyz"},
                  {"\x06\r"},
                  60,
                  "xyz",
                  "> xyz",
                  "xyz"},
        EntryCase{"NothingToRecallOnTheFirstLine",
                  {},
                  {"\x04\x06"
                   "a\r"},
                  60,
                  "a",
                  "> a",
                  "a"},
        EntryCase{"RecallsWhatWasTypedAndErased",
                  {},
                  {"abcdef\x01\x06\r"},
                  60,
                  "abcdef",
                  "> abcdef",
                  "abcdef"},
        EntryCase{"RecallsErasedPastThePreviousLine",
                  {"abc"},
                  {"abcdefg\b\b\b\x06\r"},
                  60,
                  "abcdefg",
                  "> abcdefg",
                  "abcdefg"},
        EntryCase{"EraseThenRecallBringsBackTheOlderBytes",
                  {"abcdefgh"},
                  {"wxyz\x01\x06\r"},
                  60,
                  "wxyzefgh",
                  "> wxyzefgh",
                  "wxyzefgh"},
        EntryCase{
            "RecallThenCutAtMax", {"abcdefgh"}, {"\x06\r"}, 3, "abc", "> abcdefgh", "abcdefgh"}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// The state of the line buffer after a reader: a whole line of typed characters, then CR LF,
// all of it taken.
void ExpectSoundLineBuffer() {
  ASSERT_GE(Form.line.buffer.end, 2);
  ASSERT_LE(Form.line.buffer.end, kLineBufferSize);
  EXPECT_EQ(Form.line.buffer.bytes[Form.line.buffer.end - 2], '\r');
  EXPECT_EQ(Form.line.buffer.bytes[Form.line.buffer.end - 1], '\n');
  for (int i = 0; i < Form.line.buffer.end - 2; ++i)
    EXPECT_GE(Form.line.buffer.bytes[i], 32) << "at " << i;
  EXPECT_EQ(Form.line.buffer.read_position, Form.line.buffer.end);
}

void ExpectCursorOnScreen() {
  EXPECT_GE(Form.screen.cursor_column, 1);
  EXPECT_LE(Form.screen.cursor_column, Form.screen.columns);
  EXPECT_GE(Form.screen.cursor_row, 1);
  EXPECT_LE(Form.screen.cursor_row, Form.screen.rows);
}

TEST(LineEntryLimit, The127thKeyIsIgnoredAndNotEchoedButBackspaceAndEnterWork) {
  for (int max : {60, kMaxLineLength}) {
    SCOPED_TRACE(max);
    FakeFormSystem fake;
    fake.Type(std::string(126, 'a'));
    fake.Type("b");     // the 127th character
    fake.Type("\x06");  // recall cannot pass the limit either
    fake.Type("\b");
    fake.Type("c");
    fake.Type("\r");
    size_t writes_before = 0;
    std::string answer;
    RunResult result = RunOnFake(fake, [&] {
      PrepareConsole();
      SetColour(LightRed);
      WriteText(kPrompt);
      writes_before = fake.write_sizes.size();
      answer = ReadAnswer(max);
    });
    ASSERT_EQ(result.status, -1);
    std::string line = std::string(125, 'a') + "c";
    EXPECT_EQ(answer, line.substr(0, max));
    // The prompt (and its colour), the 126 echoes of one read (a line end among them), nothing
    // for the 127th key and the recall, then Backspace and c; the echo of Enter waits for the
    // next hand-over.
    std::vector<size_t> sizes(fake.write_sizes.begin() + writes_before, fake.write_sizes.end());
    EXPECT_EQ(sizes, (std::vector<size_t>{7, 128, 3, 1}));
    EXPECT_EQ(fake.terminal_output.find('b'), std::string::npos);
    // "> " and 78 characters fill row 1; the other 48 are on row 2.
    EXPECT_EQ(ScreenRowTrimmed(1), "> " + std::string(78, 'a'));
    EXPECT_EQ(ScreenRowTrimmed(2), std::string(47, 'a') + "c");
    EXPECT_EQ(Form.line.buffer.end, kLineBufferSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Form.line.buffer.bytes), 126), line);
    ExpectSoundLineBuffer();
  }
}

TEST(LineEntryLimit, AFarLongerLineIsHeldTo126AndDoesNotReachTheNextQuestion) {
  FakeFormSystem fake;
  fake.Type(std::string(10000, 'x') + "\r");
  fake.Type("next\r");
  std::string first, second;
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    first = ReadAnswer(40);
    ExpectSoundLineBuffer();
    EXPECT_EQ(Form.line.buffer.end, kLineBufferSize);
    second = ReadAnswer(60);
  });
  ASSERT_EQ(result.status, -1);
  EXPECT_EQ(first, std::string(40, 'x'));
  EXPECT_EQ(second, "next");
  // Rows 1 and 2 hold the 126 characters that were taken; the next answer is on row 3.
  EXPECT_EQ(ScreenRowTrimmed(2), std::string(46, 'x'));
  EXPECT_EQ(ScreenRowTrimmed(3), "next");
}

TEST(MaskedAnswer, EchoesAsterisksReturnsTheTextAndLeavesNothingToRecall) {
  FakeFormSystem fake;
  fake.Type("pässw0rd\r");
  fake.Type(kRecallAll);
  std::string secret, recalled;
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    SetColour(LightRed);
    WriteText(kPrompt);
    secret = ReadMaskedAnswer(60);
    recalled = ReadAnswer(60);
  });
  ASSERT_EQ(result.status, -1);
  EXPECT_EQ(secret, "p\x84ssw0rd");
  EXPECT_EQ(ScreenRowTrimmed(1), "> ********");
  EXPECT_EQ(InkAt(3, 1), LightRed);
  EXPECT_EQ(recalled, "");
  EXPECT_EQ(ScreenRowTrimmed(2), "");
  // Not a byte of it went to the terminal in clear.
  EXPECT_EQ(fake.terminal_output.find("ssw0rd"), std::string::npos);
  EXPECT_EQ(fake.terminal_output.find("ä"), std::string::npos);
}

TEST(MaskedAnswer, EditingAndRecallWorkWithAsterisks) {
  struct Case {
    std::vector<std::string> before;
    std::string keys;
    int max;
    std::string answer;
    std::string row;
  };
  const Case cases[] = {
      {{}, "abcd\b\x01xyz\b\r", 60, "xy", "> **"},
      {{"abc"}, "\x06\r", 60, "abc", "> ***"},
      {{"abcdef"}, "xy\x06\r", 60, "xycdef", "> ******"},
      {{}, "abcdefgh\r", 5, "abcde", "> ********"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    FakeFormSystem fake;
    for (const std::string& line : c.before) fake.Type(line + "\r");
    fake.Type(c.keys);
    fake.Type(
        "\x04\x06"
        "q\r");
    std::string answer, after;
    RunResult result = RunOnFake(fake, [&] {
      PrepareConsole();
      for (size_t i = 0; i < c.before.size(); ++i) ReadAnswer(60);
      WriteText(kPrompt);
      answer = ReadMaskedAnswer(c.max);
      after = ReadAnswer(60);
    });
    ASSERT_EQ(result.status, -1);
    EXPECT_EQ(answer, c.answer);
    int row = int(c.before.size()) + 1;
    EXPECT_EQ(ScreenRowTrimmed(row), c.row);
    EXPECT_EQ(after, "q");  // the next line starts with nothing to recall
    EXPECT_EQ(ScreenRowTrimmed(row + 1), "q");
  }
}

struct YesNoCase {
  const char* name;
  std::vector<std::string> keys;
  uint8_t answer;
  std::vector<std::string> rows;  // from row 1, trimmed
};

void PrintTo(const YesNoCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadYesNoTable : public testing::TestWithParam<YesNoCase> {};

TEST_P(ReadYesNoTable, TakesTheFirstCharacterAndDiscardsTheRest) {
  const YesNoCase& c = GetParam();
  FakeFormSystem fake;
  fake.TypeReads(c.keys);
  fake.Type("next\r");
  uint8_t answer = 0;
  std::string next;
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    WriteText("? ");
    answer = ReadYesNo();
    next = ReadAnswer(60);
  });
  ASSERT_EQ(result.status, -1);
  EXPECT_EQ(answer, c.answer);
  for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(ScreenRowTrimmed(int(i) + 1), c.rows[i]);
  // The question after it gets its own line, and nothing typed before it.
  EXPECT_EQ(next, "next");
  EXPECT_EQ(ScreenRowTrimmed(int(c.rows.size()) + 1), "next");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadYesNoTable,
    testing::Values(YesNoCase{"LowerY", {"y\r"}, 'Y', {"? y"}},
                    YesNoCase{"UpperYWithMore", {"Yes please\r"}, 'Y', {"? Yes please"}},
                    YesNoCase{"LowerYWithMore", {"yeah, ok\r"}, 'Y', {"? yeah, ok"}},
                    YesNoCase{"N", {"n\r"}, 'N', {"? n"}},
                    YesNoCase{"LowerA", {"a\r"}, 'A', {"? a"}},
                    YesNoCase{"LowerZ", {"zz\r"}, 'Z', {"? zz"}},
                    YesNoCase{"BlankFirst", {" y\r"}, ' ', {"?  y"}},
                    YesNoCase{"BacktickStays", {"`\r"}, '`', {"? `"}},
                    YesNoCase{"BraceStays", {"{\r"}, '{', {"? {"}},
                    YesNoCase{"AccentedStays", {"é\r"}, 0x82, {"? é"}},
                    YesNoCase{"UmlautStays", {"ä\r"}, 0x84, {"? ä"}},
                    YesNoCase{"EditedToY", {"n\by\r"}, 'Y', {"? y"}},
                    YesNoCase{
                        "EmptyLineWaitsForASecondAndDiscardsIt", {"\r", "y\r"}, '\r', {"?", "y"}},
                    YesNoCase{"SecondLineTakesEditingKeys",
                              {"\r", "abc\b\x01yes\x1b", kPause, "no\x06\r"},
                              '\r',
                              {"?", "nos"}}),
    [](const testing::TestParamInfo<YesNoCase>& info) { return std::string(info.param.name); });

// A fake that checks the cursor each time the console hands bytes to the terminal.
struct CursorCheckingFake : FakeFormSystem {
  bool WriteTerminal(std::string_view bytes) override {
    ExpectCursorOnScreen();
    return FakeFormSystem::WriteTerminal(bytes);
  }
};

// A key read on its own costs one read and one write: its echo goes out just before the read of
// the next key, and no look at pending input comes between, since that read sees a Ctrl-Break.
TEST(LineEntryEcho, EachKeyReadAloneIsOneReadAndOneWriteOfItsGlyph) {
  FakeFormSystem fake;
  fake.TypeReads({"a", "b", "é", "■", "ç", "\b", "\x1b[A", "\t", "\x03", "\x01", "\x06", "\r"});
  size_t writes_before = 0, output_before = 0;
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    SetColour(DarkGray);
    WriteText(kPrompt);
    SetColour(LightRed);
    SendBeforeEnd();
    writes_before = fake.write_sizes.size();
    output_before = fake.terminal_output.size();
    ReadAnswer(60);
    SendBeforeEnd();
  });
  ASSERT_EQ(result.status, -1);
  std::vector<size_t> sizes(fake.write_sizes.begin() + writes_before, fake.write_sizes.end());
  // The colour changes with the first key only; after that a key is its UTF-8 length. The
  // arrow, Tab and Ctrl-C write nothing; Ctrl-A erases four, Ctrl-F brings back all five that
  // the line reached.
  std::vector<size_t> expected = {5 + 1, 1, 2, 3, 2, 3, 4 * 3, 1 + 1 + 2 + 3 + 2, 2};
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(fake.terminal_output.substr(output_before),
            "\x1b[91m"
            "a"
            "b"
            "é"
            "■"
            "ç"
            "\b \b"
            "\b \b\b \b\b \b\b \b"
            "abé■ç"
            "\r\n");
  int looks = 0, waits = 0;
  for (const FakeFormSystem::ReadCall& read : fake.reads) (read.timeout_ms == 0 ? looks : waits)++;
  EXPECT_EQ(waits, 12);
  EXPECT_EQ(looks, 2);  // the hand-overs before the pause and the end
}

// Keys that arrived together are echoed without a read between them, so pending input is looked
// at after each echo: a Ctrl-Break that came behind them ends the line at once.
TEST(LineEntryEcho, KeysQueuedTogetherGoOutInOneWriteAndACtrlBreakBehindThemIsSeen) {
  FakeFormSystem fake;
  fake.Type("abc");
  fake.Type("d\r");
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    WriteText(kPrompt);
    EXPECT_EQ(ReadAnswer(60), "abcd");
  });
  ASSERT_EQ(result.status, -1);
  // The colour and "> ", then "abc"; "d" and Enter are not handed over yet.
  EXPECT_EQ(fake.write_sizes, (std::vector<size_t>{5 + 2, 3}));

  FakeFormSystem breaking;
  breaking.Type("abc");
  breaking.TypeAhead("\x1c");
  result = RunOnFake(breaking, [&] {
    PrepareConsole();
    WriteText(kPrompt);
    ReadAnswer(60);
  });
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(ScreenRowTrimmed(1), "> a^C");
}

TEST(LineEntryEcho, WrapsAndScrollsAsWrittenText) {
  FakeFormSystem fake;
  fake.columns = 10;
  fake.rows = 3;
  fake.Type("0123456789abcdefghijKLM\r");
  std::string answer;
  RunResult result = RunOnFake(fake, [&] {
    PrepareConsole();
    MoveCursor(1, 2);
    answer = ReadAnswer(60);
  });
  ASSERT_EQ(result.status, -1);
  EXPECT_EQ(answer, "0123456789abcdefghijKLM");
  // Row 2 filled, row 3 filled and scrolled, KLM on the new bottom row, and Enter scrolled again.
  EXPECT_EQ(ScreenRowTrimmed(1), "abcdefghij");
  EXPECT_EQ(ScreenRowTrimmed(2), "KLM");
  EXPECT_EQ(ScreenRowTrimmed(3), "");
  EXPECT_EQ(Form.screen.cursor_row, 3);
  EXPECT_EQ(Form.screen.cursor_column, 1);
}

// Every byte value alone on a line, in its own run: only 32-126 yield a character. A pause keeps
// Esc from taking the next key as an Alt chord.
TEST(LineEntryBadInput, EveryByteValueAlone) {
  for (int value = 0; value < 256; ++value) {
    if (value == 0x1C || value == '\r') continue;  // Ctrl-Break and Enter have tests of their own
    SCOPED_TRACE(value);
    FakeFormSystem fake;
    fake.Type(std::string(1, char(value)));
    fake.Pause();
    fake.Type("x\r");
    std::string answer;
    RunResult result = RunOnFake(fake, [&] {
      PrepareConsole();
      WriteText(kPrompt);
      answer = ReadAnswer(60);
    });
    ASSERT_EQ(result.status, -1);
    std::string expected = value >= 32 && value <= 126 ? std::string(1, char(value)) + "x" : "x";
    EXPECT_EQ(answer, expected);
    EXPECT_EQ(ScreenRowTrimmed(1), "> " + expected);
  }
}

// A small deterministic generator, so that a failure can be replayed.
struct Lcg {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

TEST(LineEntryBadInput, BurstsOfRandomKeysKeepEveryLimit) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    Lcg random{seed};
    CursorCheckingFake fake;
    fake.columns = 20;
    fake.rows = 6;
    for (int burst = 0; burst < 200; ++burst) {
      std::string bytes;
      int size = 1 + int(random.Next() % 400);
      for (int i = 0; i < size; ++i) {
        uint32_t pick = random.Next() % 100;
        uint8_t byte;
        if (pick < 40) {
          byte = uint8_t(0x20 + random.Next() % 0x5F);  // printable ASCII
        } else if (pick < 42) {
          byte = '\r';
        } else {
          byte = uint8_t(random.Next() % 256);  // anything at all
        }
        if (byte == kCtrlBreakByte) byte = 'x';
        bytes += char(byte);
      }
      switch (random.Next() % 4) {
        case 0:
          fake.TypeEachByte(bytes);
          break;
        case 1:
          fake.TypeAhead(bytes);
          break;
        case 2:
          fake.Pause();
          [[fallthrough]];
        default:
          fake.Type(bytes);
      }
    }
    int reads = 0;
    RunResult result = RunOnFake(fake, [&] {
      PrepareConsole();
      for (;;) {
        const int capacities[] = {30, 40, 60};
        int max = capacities[reads % 3];
        switch (reads % 5) {
          case 0:
            ReadYesNo();
            break;
          case 1: {
            std::string answer = ReadMaskedAnswer(max);
            EXPECT_LE(int(answer.size()), max);
            break;
          }
          default: {
            std::string answer = ReadAnswer(max);
            EXPECT_LE(int(answer.size()), max);
            ExpectSoundLineBuffer();
          }
        }
        ExpectCursorOnScreen();
        ++reads;
        if (testing::Test::HasFailure()) return;
      }
    });
    // The script ran out: the terminal hung up.
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.report, "");
    EXPECT_GT(reads, 100);
  }
}

}  // namespace

}  // namespace qor
