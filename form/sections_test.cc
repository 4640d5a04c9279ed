// The question sections on the fake system: the rows each one writes for its answers, and the
// screen while its questions wait, row by row and cell by cell.
#include "form/sections.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "form/appfile.h"
#include "form/console.h"
#include "form/run_state.h"
#include "form/screen.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/fake_form_system.h"

namespace qor {

namespace {

// The status of a run whose sections returned without ending it.
constexpr int kReturned = -1;

struct SectionRun {
  RunResult result;
  std::string file;  // what the section wrote, closed at its end
};

// Runs the sections on a freshly cleared screen with the file "Ze-qor.APP" open, as the main
// flow does, and closes the file after them. A run that ends early (the script used up while a
// question waits) leaves the screen as it was at that question.
SectionRun RunSections(FakeFormSystem& fake, const std::function<void()>& sections) {
  SectionRun run;
  // When the script is used up, control leaves the lambda at the waiting question: CloseAppFile is
  // not reached, and the file holds the rows written up to there.
  run.result = RunOnFake(fake, [&] {
    PrepareConsole();
    // The file gets its name from Alias when it is opened, so this has to come first. A section
    // that changes Alias later still writes to "Ze-qor.APP".
    Alias = "Ze";
    OpenAppFile();
    ClearScreen();
    sections();
    CloseAppFile();
  });
  run.file = fake.files["Ze-qor.APP"].bytes;
  return run;
}

// One piece of a screen row: its text (code page 437) and its colour.
struct Piece {
  std::string_view text;
  int ink;
};

// Checks the row cell by cell from column 1: each piece's characters in its colour (an ink of
// -1 checks the characters only).
void ExpectCells(int row, std::initializer_list<Piece> pieces) {
  // The column runs on across the pieces, so they have to cover the row without gaps, blanks
  // included. Cells behind the last piece are not looked at.
  int column = 1;
  for (const Piece& piece : pieces) {
    for (char c : piece.text) {
      // The cast matters for bytes above 127: where char is signed, '\xFE' would be compared as -2
      // instead of 254.
      EXPECT_EQ(CellAt(column, row).character, uint8_t(c))
          << "row " << row << " column " << column << " of \"" << ScreenRowTrimmed(row) << "\"";
      if (piece.ink >= 0) {
        EXPECT_EQ(InkAt(column, row), piece.ink) << "row " << row << " column " << column;
      }
      ++column;
    }
  }
}

// Both ends are included. Only characters are compared, so a blank row passes whatever colour its
// cells carry.
void ExpectRowsBlank(int first, int last) {
  for (int row = first; row <= last; ++row) EXPECT_EQ(ScreenRowTrimmed(row), "") << "row " << row;
}

// Columns and rows count from 1, as in the model, so a freshly cleared screen has its cursor at
// 1,1.
void ExpectCursorAt(int column, int row) {
  EXPECT_EQ(Form.screen.cursor_column, column);
  EXPECT_EQ(Form.screen.cursor_row, row);
}

// A question waiting for its answer: its row, and the question line as the screen shows it.
struct WaitingQuestion {
  int row;
  std::string prompt;  // UTF-8, the suffix's last blank included
};

// Ends a run at each question in turn (the script used up there) and checks that the question
// line stands on its row, the cursor right behind its suffix, and nothing below it.
void ExpectEachQuestionWaitsOnItsRow(const std::function<void()>& section,
                                     const std::vector<std::string>& answers,
                                     const std::vector<WaitingQuestion>& questions) {
  // The two lists run in parallel: answers[i] is what gets typed at questions[i]. The last answer
  // is never typed, because no run goes past the last question; it only keeps the sizes equal.
  ASSERT_EQ(answers.size(), questions.size());
  for (size_t k = 0; k < questions.size(); ++k) {
    const WaitingQuestion& question = questions[k];
    SCOPED_TRACE(question.prompt);
    FakeFormSystem fake;
    // Run k answers the k questions before the one under test. For k = 2 the script holds
    // answers[0] and answers[1], and the run stops at questions[2].
    for (size_t i = 0; i < k; ++i) fake.Type(answers[i] + "\r");
    SectionRun run = RunSections(fake, section);
    EXPECT_EQ(run.result.status, 255) << "the run ended at the waiting question";
    std::string row = ScreenRowText(question.row);
    EXPECT_EQ(row.substr(0, question.prompt.size()), question.prompt) << "row " << question.row;
    // Trimming removes the blank that ends the suffix, so it is put back before comparing. Unlike
    // the prefix check above, this also fails when anything stands behind the prompt.
    EXPECT_EQ(ScreenRowTrimmed(question.row) + " ", question.prompt);
    int cells = 0;
    // Counts cells, not bytes, by skipping UTF-8 continuation bytes (those of the form 10xxxxxx).
    // The bullet has three bytes but fills one cell, so "  ■ BBS Name : " is 17 bytes and 15
    // cells, and the cursor belongs in column 16.
    for (char c : question.prompt) cells += (uint8_t(c) & 0xC0) != 0x80;
    ExpectCursorAt(cells + 1, question.row);
    // The answer's colour must be in force before the first key is typed.
    EXPECT_EQ(Form.screen.ink, LightRed);
    ExpectRowsBlank(question.row + 1, 25);
  }
}

// Seventy characters whose last ten are the digits, so a limit of 60 cuts exactly behind "speed"
// and any digit in a row shows that too much was kept.
const std::string k70 = "Northern Lights BBS, open all night for callers at any speed0123456789";
// Built from k70, which must stay defined above it: within one file such constants are initialised
// in the order of their definitions.
const std::string k60 = k70.substr(0, 60);

// ---------------------------------------------------------------- alias and personal questions

TEST(AskAlias, KeepsThirtyCharactersAndDropsTheRestOfTheLine) {
  FakeFormSystem fake;
  // The first line is longer than the limit of 30, which falls on the blank after "Night". If the
  // dropped "Skies" were left over as input, it would turn up as the full name instead of "Real
  // Name". The script ends there, so the run stops at the birth date question.
  fake.TypeLines({"Zed the Wanderer of the Night Skies", "Real Name"});
  SectionRun run = RunSections(fake, [] {
    AskAlias();
    WriteAppHeader();
    AskPersonalInfo();
  });
  EXPECT_EQ(Alias, "Zed the Wanderer of the Night ");
  EXPECT_NE(
      run.file.find(FileLines({"Alias : Zed the Wanderer of the Night ", "FullName : Real Name"})),
      std::string::npos)
      << run.file;
  // The echo is not cut: the row shows all that was typed, while Alias keeps only the first thirty
  // characters.
  EXPECT_EQ(ScreenRowTrimmed(2), "  ■ Alias : Zed the Wanderer of the Night Skies");
}

TEST(AskAlias, TheCallersAliasFromTheBoardIsTypedInForTheCaller) {
  struct Case {
    std::string what, caller_alias;
    std::vector<std::string> reads;  // none: the caller hangs up at the question
    std::string alias;               // the answer; for a hang-up, what the line shows
  };
  // Backspace is tried as both byte 8 and byte 127: "Zeus" becomes "Zeu", then "Ze", and the "d"
  // makes "Zed". The alias with a carriage return in it must be refused as a whole: typing in its
  // start would give "ZeZed", and obeying the return would give the answer "Ze".
  const std::vector<Case> cases = {
      {"Enter keeps it", "Zeus", {"\r"}, "Zeus"},
      {"Backspace changes it", "Zeus", {"\b", "\x7F", "d", "\r"}, "Zed"},
      {"Esc erases it", "Zeus", {"\x1B", kPause, "Zed", "\r"}, "Zed"},
      {"more is typed behind it", "Zeus", {" II", "\r"}, "Zeus II"},
      {"the line shows it while it waits", "Zeus", {}, "Zeus"},
      {"thirty characters of a longer one", std::string(40, 'Z'), {"\r"}, std::string(30, 'Z')},
      {"a control character types nothing in", "Ze\rus", {"Zed\r"}, "Zed"},
      {"no alias from the board", "", {"Zed\r"}, "Zed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFormSystem fake;
    fake.TypeReads(c.reads);
    // RunSections would set Alias to "Ze" first, and the hang-up case could then not find it
    // empty.
    RunResult result = RunOnFake(fake, [&] {
      PrepareConsole();
      Form.caller_alias = c.caller_alias;
      AskAlias();
    });
    if (c.reads.empty()) {
      EXPECT_EQ(result.status, 255);
      EXPECT_EQ(Alias, "") << "no answer was given";
    } else {
      EXPECT_EQ(result.status, kReturned);
      EXPECT_EQ(Alias, c.alias);
    }
    // The answer's row is checked after a hang-up too: the text typed in beforehand stands on the
    // screen although it never became an answer.
    EXPECT_EQ(ScreenRowTrimmed(2), "  \u25A0 Alias : " + c.alias);
    // Text typed in for the caller has the same colour as text the caller types.
    ExpectCells(2, {{"  \xFE Alias : ", -1}, {c.alias, LightRed}});
    // The prompt fills 12 cells, so an empty answer would leave the cursor in column 13; with
    // "Zeus" it stands in column 17.
    if (c.reads.empty()) ExpectCursorAt(int(13 + c.alias.size()), 2);
  }
}

TEST(AskPersonalInfo, WritesEachRowAsReadWithSpacesKeptAndLongAnswersCut) {
  FakeFormSystem fake;
  // The second line has 50 digits and must come back as 40. The "n" answers the voice-mail
  // question, so no line for a box number follows it and "14400 " goes to the modem.
  fake.TypeLines({"  John  Q  ", "12345678901234567890123456789012345678901234567890", "",
                  " 555-0100", "n", "14400 "});
  SectionRun run = RunSections(fake, AskPersonalInfo);
  EXPECT_EQ(run.result.status, kReturned);
  EXPECT_EQ(run.file, FileLines({
                          "FullName :   John  Q  ",
                          "Birth Date : 1234567890123456789012345678901234567890",
                          "Voice Phone : ",
                          "Data Phone :  555-0100",
                          "I Don't Have a VMB.",
                          "Modem Spec. : 14400 ",
                          "",
                          "",
                      }));
}

TEST(AskPersonalInfo, EmptyAnswersGiveRowsEndingInTheLabelsSpace) {
  FakeFormSystem fake;
  // Four empty answers, the yes that opens the voice-mail question, an empty box number and an
  // empty modem. An empty line is a full answer here, not a reason to ask again.
  fake.TypeLines({"", "", "", "", "y", "", ""});
  SectionRun run = RunSections(fake, AskPersonalInfo);
  EXPECT_EQ(run.file, FileLines({"FullName : ", "Birth Date : ", "Voice Phone : ", "Data Phone : ",
                                 "Voice Mail Box : ", "Modem Spec. : ", "", ""}));
}

TEST(AskPersonalInfo, OnlyAYesAsksForTheVoiceMailBox) {
  struct {
    std::vector<std::string> lines;  // the answer to the yes/no question and what follows it
    std::string row;
  } cases[] = {
      {{"y", "  42 "}, "Voice Mail Box :   42 "},
      {{"Yes", "1-800-VMB"}, "Voice Mail Box : 1-800-VMB"},
      {{"n"}, "I Don't Have a VMB."},
      {{"x"}, "I Don't Have a VMB."},
      {{" y"}, "I Don't Have a VMB."},
      {{"", "y discarded"}, "I Don't Have a VMB."},
  };
  // A "y" or "Y" counts only as the first character, so " y" is a no. An empty answer is a no as
  // well, but uses up one more line, which is thrown away.
  for (const auto& vmb : cases) {
    SCOPED_TRACE(vmb.lines[0]);
    FakeFormSystem fake;
    fake.TypeLines({"N", "B", "V", "D"});
    for (const std::string& line : vmb.lines) fake.Type(line + "\r");
    // This line also shows that the input stayed in step: a box number not asked for, or a
    // discarded line not consumed, would put the wrong text in the modem row.
    fake.TypeLines({"modem"});
    SectionRun run = RunSections(fake, AskPersonalInfo);
    EXPECT_EQ(run.result.status, kReturned);
    EXPECT_EQ(run.file, FileLines({"FullName : N", "Birth Date : B", "Voice Phone : V",
                                   "Data Phone : D", vmb.row, "Modem Spec. : modem", "", ""}));
    // The label is sent in pieces with colour changes between them, so "VMB Number" never appears
    // whole in the output. "B Numb" is one piece, and the yes/no question does not contain it.
    bool asked = fake.terminal_output.find("B Numb") != std::string::npos;
    EXPECT_EQ(asked, vmb.row != "I Don't Have a VMB.");
  }
}

TEST(AskPersonalInfo, QuestionsStandOneEmptyRowApart) {
  FakeFormSystem fake;
  fake.TypeLines({"N", "B", "V", "D", "y", "42", "M"});
  RunSections(fake, AskPersonalInfo);
  const char* rows[] = {"  ■ Full Name : N",
                        "  ■ Birth Date : B",
                        "  ■ Voice Phone : V",
                        "  ■ Data Phone : D",
                        "  ■ Do you have a VMB [Y/N] ? : y",
                        "  ■ VMB Number : 42",
                        "  ■ Modem Spec. : M"};
  // The line end before the first question puts it on row 2. Each Enter plus one more line end
  // then moves two rows down, so question i stands on row 2 + 2i, the modem on row 14.
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(ScreenRowTrimmed(2 + 2 * i), rows[i]);
    EXPECT_EQ(ScreenRowTrimmed(3 + 2 * i), "");
  }
}

// ---------------------------------------------------------------- sysop questions

const std::vector<std::string> kSysopDetails = {
    "The Board", "3 nodes", "555-0111", "QorNet", "Hermes", "s3cret!", "yes, WHQ", "250", "540"};

// The file has labels of its own that differ from the questions on the screen, such as "NUP" for
// the new user password. That answer is written as typed, not as asterisks, and the disk space
// gets its unit behind it.
const std::string kSysopBlock = FileLines({
    "\xFE Sysop Info \xFE",
    "Bbs Name : The Board",
    "Node : 3 nodes",
    "Node 1 : 555-0111",
    "Board Net : QorNet",
    "Mailer : Hermes",
    "NUP : s3cret!",
    "Distro : yes, WHQ",
    "Number of users : 250",
    "HD Space : 540 Megz.",
});

TEST(AskSysopInfo, AYesAnswerGivesTheNineDetailRows) {
  for (const char* yes : {"y", "Y", "yes", "Yup"}) {
    SCOPED_TRACE(yes);
    FakeFormSystem fake;
    fake.Type(std::string(yes) + "\r");
    // One line for each of the nine details, in the order the section asks for them. A detail
    // added to the section needs a line at the same place in the list, or every later row shifts.
    for (const std::string& line : kSysopDetails) fake.Type(line + "\r");
    SectionRun run = RunSections(fake, AskSysopInfo);
    EXPECT_EQ(run.result.status, kReturned);
    EXPECT_EQ(run.file, kSysopBlock);
  }
}

TEST(AskSysopInfo, AnyOtherAnswerGivesTheTwoLineBlockAndNothingBelowTheQuestion) {
  struct {
    std::vector<std::string> lines;
    const char* row3;
  } cases[] = {
      {{"n"}, "  ■ Are you sysop [Y/N] ? : n"},
      {{" yes"}, "  ■ Are you sysop [Y/N] ? :  yes"},
      {{"x"}, "  ■ Are you sysop [Y/N] ? : x"},
      {{"", "yes, discarded"}, "  ■ Are you sysop [Y/N] ? :"},
  };
  // The run has to return without asking for any detail: the script holds nothing more, so a
  // further question would end it with status 255.
  for (const auto& no : cases) {
    SCOPED_TRACE(no.lines[0]);
    FakeFormSystem fake;
    for (const std::string& line : no.lines) fake.Type(line + "\r");
    SectionRun run = RunSections(fake, AskSysopInfo);
    EXPECT_EQ(run.result.status, kReturned);
    // For the empty answer this shows that the line after it was read too, although it begins with
    // "y" and changes nothing.
    EXPECT_TRUE(fake.input.empty());
    EXPECT_EQ(run.file, FileLines({"\xFE Sysop Info \xFE", "Im not a Sysop."}));
    EXPECT_EQ(ScreenRowTrimmed(3), no.row3);
    // Enter leaves the cursor on row 4, so a single answer leaves that row blank; with a second
    // line the first blank row is 5.
    int first_blank = no.lines.size() == 1 ? 4 : 5;  // the discarded line stands on row 4
    ExpectRowsBlank(first_blank, 25);
  }
}

TEST(AskSysopInfo, EmptyDetailsEndAtTheLabelAndTheDiskSpaceKeepsItsUnit) {
  FakeFormSystem fake;
  // Ten lines: the yes and nine empty details. In the last row the blank that ends the label and
  // the one before the unit both remain, hence the two blanks in "HD Space :  Megz.".
  fake.TypeLines({"y", "", "", "", "", "", "", "", "", ""});
  SectionRun run = RunSections(fake, AskSysopInfo);
  EXPECT_EQ(
      run.file,
      FileLines({"\xFE Sysop Info \xFE", "Bbs Name : ", "Node : ", "Node 1 : ", "Board Net : ",
                 "Mailer : ", "NUP : ", "Distro : ", "Number of users : ", "HD Space :  Megz."}));
}

TEST(AskSysopInfo, SeventyCharactersGiveSixtyAndTheRestIsNotTheNextAnswer) {
  FakeFormSystem fake;
  // Long and empty answers are mixed so that a spill would show: if the ten digits cut from the
  // node answer stayed in the input, they would appear in the row for node 1. The sixth detail is
  // the password, so the masked question is held to the same limit.
  fake.TypeLines({"y", k70, k70, "", "", "", k70, "", "", k70});
  SectionRun run = RunSections(fake, AskSysopInfo);
  EXPECT_EQ(run.file,
            FileLines({"\xFE Sysop Info \xFE", "Bbs Name : " + k60, "Node : " + k60,
                       "Node 1 : ", "Board Net : ", "Mailer : ", "NUP : " + k60,
                       "Distro : ", "Number of users : ", "HD Space : " + k60 + " Megz."}));
}

TEST(AskSysopInfo, QuestionsStandOnRows3To14) {
  FakeFormSystem fake;
  fake.Type("y\r");
  for (const std::string& line : kSysopDetails) fake.Type(line + "\r");
  RunSections(fake, AskSysopInfo);
  // Rows 4 and 6 are empty because the section writes an extra line end there; from row 7 on,
  // Enter alone separates the questions. The password "s3cret!" has seven characters and shows as
  // seven asterisks.
  const std::pair<int, const char*> rows[] = {
      {1, ""},
      {2, ""},
      {3, "  ■ Are you sysop [Y/N] ? : y"},
      {4, ""},
      {5, "  ■ BBS Name : The Board"},
      {6, ""},
      {7, "  ■ How many node [1,2,3...] ? : 3 nodes"},
      {8, "  ■ Phone number of node 1 : 555-0111"},
      {9, "  ■ Your board's NET : QorNet"},
      {10, "  ■ Your board's Mailer : Hermes"},
      {11, "  ■ New user password : *******"},
      {12, "  ■ Distro & HQ : yes, WHQ"},
      {13, "  ■ How many users : 250"},
      {14, "  ■ HD Space [Megz] : 540"},
      {15, ""},
  };
  for (const auto& [row, text] : rows) EXPECT_EQ(ScreenRowTrimmed(row), text) << "row " << row;
  // The Enter of the last answer moves to row 15, and the section adds no line end after it.
  ExpectCursorAt(1, 15);
}

TEST(AskSysopInfo, EachQuestionWaitsOnItsRowWithTheCursorBehindIt) {
  // The yes comes first because the details are asked only after it; with the nine details this
  // makes ten answers for the ten questions below.
  std::vector<std::string> answers = {"y"};
  answers.insert(answers.end(), kSysopDetails.begin(), kSysopDetails.end());
  ExpectEachQuestionWaitsOnItsRow(AskSysopInfo, answers,
                                  {{3, "  ■ Are you sysop [Y/N] ? : "},
                                   {5, "  ■ BBS Name : "},
                                   {7, "  ■ How many node [1,2,3...] ? : "},
                                   {8, "  ■ Phone number of node 1 : "},
                                   {9, "  ■ Your board's NET : "},
                                   {10, "  ■ Your board's Mailer : "},
                                   {11, "  ■ New user password : "},
                                   {12, "  ■ Distro & HQ : "},
                                   {13, "  ■ How many users : "},
                                   {14, "  ■ HD Space [Megz] : "}});
}

TEST(AskSysopInfo, AWaitingQuestionShowsBulletLabelSuffixAndTheAnswerInItsColours) {
  // Stopped with "555" typed at the node phone question: the run ends there (script used up).
  FakeFormSystem fake;
  fake.TypeLines({"y", "The Board", "3"});
  fake.Type("555");
  SectionRun run = RunSections(fake, AskSysopInfo);
  EXPECT_EQ(run.result.status, 255);
  // A label has five parts, shaded from light cyan over light blue to blue and back again. The
  // final blank was not drawn since the screen was cleared, so it still has the default ink.
  ExpectCells(8, {{"  \xFE", DarkGray},
                  {" P", LightCyan},
                  {"h", LightBlue},
                  {"one number of nod", Blue},
                  {"e ", LightBlue},
                  {"1 ", LightCyan},
                  {": ", DarkGray},
                  {"555", LightRed},
                  {" ", kDefaultInk}});
  // Label, suffix and bullet fill 29 cells and "555" three more, so the cursor waits in column 33.
  ExpectCursorAt(33, 8);
  EXPECT_EQ(Form.screen.ink, LightRed);
  // A question already answered keeps its colours, and its answer, while later ones are asked.
  ExpectCells(3, {{"  \xFE", DarkGray},
                  {" A", LightCyan},
                  {"r", LightBlue},
                  {"e you sys", Blue},
                  {"o", LightBlue},
                  {"p ", LightCyan},
                  {"[Y/N] ? : ", DarkGray},
                  {"y", LightRed}});
}

TEST(AskSysopInfo, ThePasswordShowsAsAsterisksAndCannotBeRecalled) {
  FakeFormSystem fake;
  fake.TypeLines({"y", "The Board", "3", "555-0111", "QorNet", "Hermes"});
  // Typed as "pa55w", one erased, then "0rd": the answer is "pa550rd", seven characters. A
  // Backspace that removed the asterisk but not the stored character, or the reverse, would fail
  // one of the checks below.
  fake.TypeEachByte("pa55w");
  fake.TypeEachByte("\x08");  // erasing works as usual
  fake.TypeEachByte("0rd\r");
  // If either key brought back any of the password, it would stand before "HQ" in the distro row.
  fake.TypeEachByte("\x06\x04HQ\r");  // Ctrl-F and Ctrl-D at the next question: nothing comes
  // Here Ctrl-F brings back "HQ" from the line before, so the number of users becomes "HQ" too.
  // Without this step, the one above would also pass if recall did not work at all.
  fake.TypeEachByte("\x06\r");        // recall still works for an ordinary line
  fake.Type("540\r");
  SectionRun run = RunSections(fake, AskSysopInfo);
  EXPECT_EQ(run.result.status, kReturned);
  EXPECT_NE(run.file.find("NUP : pa550rd\r\nDistro : HQ\r\nNumber of users : HQ\r\n"),
            std::string::npos)
      << run.file;
  EXPECT_EQ(ScreenRowTrimmed(11), "  ■ New user password : *******");
  ExpectCells(
      11,
      {{"  \xFE", DarkGray}, {" New user password ", -1}, {": ", DarkGray}, {"*******", LightRed}});
  EXPECT_EQ(ScreenRowTrimmed(12), "  ■ Distro & HQ : HQ");
  // Fragments are searched for because the final password would not appear whole even in a plain
  // echo, where the erased "w" comes between "pa55" and "0rd". The first two cover what was typed
  // before the erasure, the last what came after it.
  for (std::string_view secret : {"pa55", "55w", "0rd"}) {
    EXPECT_EQ(fake.terminal_output.find(secret), std::string::npos) << secret;
  }
}

// ---------------------------------------------------------------- other-info questions

TEST(AskOtherInfo, WritesTheBlockForEachPairOfAnswers) {
  struct {
    std::vector<std::string> lines;
    std::string block;
  } cases[] = {
      {{"y", "C and Pascal", "Yes", "QOR"},
       FileLines({"", "", "\xFE Other Info \xFE", "Programmer in : C and Pascal",
                  "Group Affiliate : QOR"})},
      {{"n", "n"},
       FileLines({"", "", "\xFE Other Info \xFE", "Im not a programmer.",
                  "Im not affiliate with any group."})},
      {{"", "y discarded", " y"},
       FileLines({"", "", "\xFE Other Info \xFE", "Im not a programmer.",
                  "Im not affiliate with any group."})},
      {{"Y", "", "y", ""},
       FileLines({"", "", "\xFE Other Info \xFE", "Programmer in : ", "Group Affiliate : "})},
      {{"y", k70, "y", "  " + k70},
       FileLines({"", "", "\xFE Other Info \xFE", "Programmer in : " + k60,
                  "Group Affiliate :   " + k70.substr(0, 58)})},
  };
  // In the last case the two leading blanks count towards the limit of 60, so only 58 characters
  // of k70 fit behind them. In the case with the discarded line, " y" is the answer to the group
  // question, and again a no.
  for (const auto& other : cases) {
    // The trace reads two lines, so each case needs at least two.
    SCOPED_TRACE(other.lines[0] + "/" + other.lines[1]);
    FakeFormSystem fake;
    for (const std::string& line : other.lines) fake.Type(line + "\r");
    SectionRun run = RunSections(fake, AskOtherInfo);
    EXPECT_EQ(run.result.status, kReturned);
    EXPECT_TRUE(fake.input.empty());
    EXPECT_EQ(run.file, other.block);
  }
}

TEST(AskOtherInfo, QuestionsStandOnTheirRowsOfAClearedScreen) {
  struct {
    std::vector<std::string> lines;
    std::vector<std::pair<int, const char*>> rows;
  } cases[] = {
      {{"y", "C", "y", "QOR"},
       {{3, "  ■ Do you Code [Y/N] ? : y"},
        {4, ""},
        {5, "  ■ What Language : C"},
        {6, ""},
        {7, "  ■ Are you in any group or association [Y/N] ? : y"},
        {8, ""},
        {9, "  ■ What is the name of this group : QOR"},
        {10, ""}}},
      {{"n", "y", "QOR"},
       {{3, "  ■ Do you Code [Y/N] ? : n"},
        {4, ""},
        {5, "  ■ Are you in any group or association [Y/N] ? : y"},
        {6, ""},
        {7, "  ■ What is the name of this group : QOR"},
        {8, ""}}},
      {{"n", "n"},
       {{3, "  ■ Do you Code [Y/N] ? : n"},
        {4, ""},
        {5, "  ■ Are you in any group or association [Y/N] ? : n"},
        {6, ""}}},
  };
  for (const auto& other : cases) {
    SCOPED_TRACE(other.lines[0]);
    FakeFormSystem fake;
    for (const std::string& line : other.lines) fake.Type(line + "\r");
    RunSections(fake, [] {
      // Text left in row 1 makes the blank-row check below depend on the section clearing the
      // screen itself.
      WriteText("left over from the sysop screen");
      AskOtherInfo();
    });
    ExpectRowsBlank(1, 2);
    for (const auto& [row, text] : other.rows) EXPECT_EQ(ScreenRowTrimmed(row), text) << row;
    // The last entry of each case is the row the cursor reached after the final Enter, so it has
    // to be blank and stay the last in its list. With two noes that is row 6.
    ExpectRowsBlank(other.rows.back().first, 25);
    ExpectCursorAt(1, other.rows.back().first);
  }
}

TEST(AskOtherInfo, EachQuestionWaitsOnItsRowWithTheCursorBehindIt) {
  ExpectEachQuestionWaitsOnItsRow(AskOtherInfo, {"y", "C", "y", "QOR"},
                                  {{3, "  ■ Do you Code [Y/N] ? : "},
                                   {5, "  ■ What Language : "},
                                   {7, "  ■ Are you in any group or association [Y/N] ? : "},
                                   {9, "  ■ What is the name of this group : "}});
}

TEST(AskOtherInfo, AWaitingGroupQuestionShowsItsColours) {
  FakeFormSystem fake;
  fake.TypeLines({"n"});
  // No Enter follows, so the run ends with the answer still open and its colour can be checked
  // next to the prompt's.
  fake.Type("ma");
  SectionRun run = RunSections(fake, AskOtherInfo);
  EXPECT_EQ(run.result.status, 255);
  ExpectCells(5, {{"  \xFE", DarkGray},
                  {" A", LightCyan},
                  {"r", LightBlue},
                  {"e you in any group or associati", Blue},
                  {"o", LightBlue},
                  {"n ", LightCyan},
                  {"[Y/N] ? : ", DarkGray},
                  {"ma", LightRed}});
  // The prompt takes 50 cells and "ma" two, which puts the cursor in column 53.
  ExpectCursorAt(53, 5);
}

// ---------------------------------------------------------------- role questions

const char* const kRoleLabels[] = {
    "Courier LD : ", "Distribution Site : ", "Loaders / Coder : ",
    "ANSi  : ",      "VGA/GiF  : ",          "Cracking / Scanning : "};

// Builds the expected file text: two empty lines and the heading, one verdict per role in table
// order, and the empty line that AskRoles writes after clearing the screen.
std::string RolesBlock(const bool (&yes)[6]) {
  std::string block = FileLines({"", "", "\xFE Doing for QOR \xFE"});
  for (int i = 0; i < 6; ++i)
    block += FileLines({std::string(kRoleLabels[i]) + (yes[i] ? "Yah!" : "Nope!")});
  return block + "\r\n";
}

TEST(AskRoles, EachAnswerGivesItsVerdictInTableOrder) {
  struct {
    std::vector<std::string> per_question;  // the lines typed at each of the six questions
    bool yes;
  } forms[] = {
      {{"y"}, true},  {{"Y"}, true},   {{"yes"}, true}, {{"Yeah"}, true},
      {{"n"}, false}, {{" y"}, false}, {{"x"}, false},  {{"", "y discarded"}, false},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE("\"" + form.per_question[0] + "\"");
    FakeFormSystem fake;
    // The same lines are typed at each question. In the discarded-line form that makes twelve
    // lines for six questions, and the check for empty input shows that all were used.
    for (int i = 0; i < 6; ++i) {
      for (const std::string& line : form.per_question) fake.Type(line + "\r");
    }
    SectionRun run = RunSections(fake, AskRoles);
    EXPECT_EQ(run.result.status, kReturned);
    EXPECT_TRUE(fake.input.empty());
    bool verdicts[6];
    for (bool& verdict : verdicts) verdict = form.yes;
    EXPECT_EQ(run.file, RolesBlock(verdicts));
  }
  FakeFormSystem fake;
  // Equal verdicts cannot show a mix-up of rows, so this run mixes them. Seven lines serve six
  // questions: the third answer is empty and uses up the fourth line, so "Yup" reaches the fourth
  // question.
  fake.TypeLines({"y", "n", "", "", "Yup", "nope", "y"});
  SectionRun run = RunSections(fake, AskRoles);
  EXPECT_EQ(run.file, RolesBlock({true, false, false, true, false, true}));
}

TEST(AskRoles, EachQuestionWaitsOnItsRowWithTheCursorBehindIt) {
  // The notice ends on row 9 and row 10 stays empty, so the first role stands on row 11 and each
  // further one two rows lower.
  ExpectEachQuestionWaitsOnItsRow(AskRoles, {"y", "n", "y", "n", "y", "n"},
                                  {{11, "  ■ Courier (LD) [Y/N] ? : "},
                                   {13, "  ■ Distribution Site [Y/N] ? : "},
                                   {15, "  ■ Loaders / CoDeR [Y/N] ? : "},
                                   {17, "  ■ ANSi Artist [Y/N] ? : "},
                                   {19, "  ■ VGA/GiF Artist [Y/N] ? : "},
                                   {21, "  ■ Scanning / Cracking (Pbx/Vmb) [Y/N] ? : "}});
}

TEST(AskRoles, TheNoticeAndTheQuestionsStandOnTheirRowsAndTheScreenIsClearedAtTheEnd) {
  FakeFormSystem fake;
  fake.TypeLines({"y", "n", "y", "n", "y"});
  // Without Enter, AskRoles cannot reach the ClearScreen at its end, which would wipe everything
  // checked here.
  fake.Type("N");  // the last question waits with N typed
  RunSections(fake, [] {
    WriteText("left over from the other-info screen");
    AskRoles();
  });
  // In code page 437 the rule is one blank and 36 bytes, one per cell, so it ends in column 37.
  const std::string rule = " " + std::string(36, '\xC4');
  const std::pair<int, std::string> notice[] = {
      {3, rule},
      {4, " If you applying to be a ANSi/RiP/VGA"},
      {5, " artist, upload some of your *BEST*"},
      {6, " creations with you application."},
      {7, rule},
      {8, " What would you like to do for QOR ??"},
      {9, rule},
  };
  ExpectRowsBlank(1, 2);
  for (const auto& [row, text] : notice) {
    ExpectCells(row, {{text, LightCyan}});
    // ExpectCells stops at the end of the text, so the next cell is checked on its own to catch a
    // line that is too long.
    EXPECT_EQ(CellAt(int(text.size()) + 1, row).character, ' ') << row;
  }
  EXPECT_EQ(ScreenRowTrimmed(3), " ────────────────────────────────────");
  ExpectRowsBlank(10, 10);
  const char* questions[] = {
      "  ■ Courier (LD) [Y/N] ? : y",    "  ■ Distribution Site [Y/N] ? : n",
      "  ■ Loaders / CoDeR [Y/N] ? : y", "  ■ ANSi Artist [Y/N] ? : n",
      "  ■ VGA/GiF Artist [Y/N] ? : y",  "  ■ Scanning / Cracking (Pbx/Vmb) [Y/N] ? : N",
  };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ScreenRowTrimmed(11 + 2 * i), questions[i]);
    // The last question has no empty row of its own to check; row 22 is covered by the blank rows
    // at the end.
    if (i < 5) {
      EXPECT_EQ(ScreenRowTrimmed(12 + 2 * i), "");
    }
  }
  ExpectCells(11, {{"  \xFE", DarkGray},
                   {" C", LightCyan},
                   {"o", LightBlue},
                   {"uri", Blue},
                   {"e", LightBlue},
                   {"r ", LightCyan},
                   {"(LD) [Y/N] ? : ", DarkGray},
                   {"y", LightRed}});
  ExpectCells(21, {{"  \xFE", DarkGray},
                   {" S", LightCyan},
                   {"c", LightBlue},
                   {"anning / Cracki", Blue},
                   {"n", LightBlue},
                   {"g ", LightCyan},
                   {"(Pbx/Vmb) [Y/N] ? : ", DarkGray},
                   {"N", LightRed}});
  ExpectRowsBlank(22, 25);

  // Enter on the last question: the screen is cleared and the block ends with its empty line.
  FakeFormSystem finished;
  // The same answers as above, but with the last one confirmed, so the sixth verdict is written as
  // well.
  finished.TypeLines({"y", "n", "y", "n", "y", "N"});
  SectionRun run = RunSections(finished, AskRoles);
  EXPECT_EQ(run.result.status, kReturned);
  ExpectRowsBlank(1, 25);
  // The cursor is home, so the empty line written after the clearing went to the file and not to
  // the screen.
  ExpectCursorAt(1, 1);
  EXPECT_EQ(run.file, RolesBlock({true, false, true, false, true, false}));
}

}  // namespace

}  // namespace qor
