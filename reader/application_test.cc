// Reading application files: the table's keys, the forgiving ends of a file, and the lines that
// make a file incomplete or no application, each on a small hand-made file.
#include "reader/application.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/application_fixtures.h"

namespace qor {

namespace {

// Row keys and choice keys go into one set, so a choice key equal to some row's key fails as well.
// The JSON output needs this, because a repeated key would overwrite the earlier value.
TEST(AppRowsTable, EveryAnswerHasItsOwnKeyAndEveryChoiceStandsBeforeItsRow) {
  std::set<std::string_view> keys;
  for (const AppRow& row : kAppRows) {
    bool answered = row.kind == AppRowKind::kAnswer || row.kind == AppRowKind::kVerdict;
    EXPECT_EQ(answered, !row.key.empty()) << row.id;
    if (!row.key.empty()) {
      EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    }
    EXPECT_EQ(row.instead.empty(), row.choice_key.empty()) << row.id;
    if (!row.choice_key.empty()) {
      EXPECT_TRUE(keys.insert(row.choice_key).second) << row.id;
    }
    // A line that stands instead must step over at least its own row, or ReadApplication would
    // expect the same row again.
    EXPECT_GE(row.instead_rows, row.instead.empty() ? 0 : 1);
    // A larger step would carry the row index past kAppRowCount, where the reader's equality check
    // for the end no longer catches it.
    EXPECT_LE(row.id + row.instead_rows, kAppRowCount);
  }
}

// The whole file of the yes applicant with one line replaced.
std::string WithLine(int line, std::string_view text) {
  const std::string& whole = YesApplicantFile();
  size_t start = 0;
  for (int i = 1; i < line; ++i) start = whole.find("\r\n", start) + 2;
  size_t end = whole.find("\r\n", start);
  return whole.substr(0, start) + std::string(text) + whole.substr(end);
}

TEST(ReadApplication, WholeFilesAndTheirForgivingEnds) {
  const std::string& whole = YesApplicantFile();
  // 7 + 121 bytes make the 128 of a SAUCE record, and byte 104 is zero, which means no comment
  // block.
  std::string sauce = "SAUCE00" + std::string(121, '\0');
  std::string two_comments = sauce;
  // Two comment lines call for "COMNT" and 128 bytes in front of the record. In that case "\x1A"
  // and "COMNT" are separate literals because the C would otherwise be read as a further hex
  // digit.
  two_comments[104] = 2;
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"as the form writes it", whole},
      {"a SAUCE record without Ctrl-Z", whole + sauce},
      {"Ctrl-Z, two comment lines, SAUCE", whole +
                                               "\x1A"
                                               "COMNT" +
                                               std::string(128, 'c') + two_comments},
      {"Ctrl-Z padding", whole + std::string(90, '\x1A')},
      {"Ctrl-Z at the start of a line, then anything", whole + "\x1Agarbage\r\nmore"},
      {"line ends of both kinds", WithLine(7, "Birth Date : 1970-01-01\r") /* CR CR LF */
                                      .replace(0, 2, "\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Application app = ReadApplication(c.bytes);
    EXPECT_EQ(app.state, AppFileState::kComplete) << app.cause;
  }
}

TEST(ReadApplication, AnswersComeWithoutLabelAndSuffixAndKeepEveryByte) {
  // 0x1A is the → that a typed arrow gives; inside an answer it is no end mark.
  std::string bytes = WithLine(23, "HD Space : 5\x1A Megz. Megz.");
  // The bytes need a named string: the result holds views into them, and the overload for
  // temporaries is deleted.
  Application app = ReadApplication(bytes);
  ASSERT_EQ(app.state, AppFileState::kComplete) << app.cause;
  ASSERT_EQ(app.rows[22].row, kRowHdSpace);
  // Only the last " Megz." is the suffix; the one typed before it belongs to the answer.
  EXPECT_EQ(app.rows[22].answer, "5\x1A Megz.");
  EXPECT_EQ(app.rows[9].answer, "  42 ");
  EXPECT_EQ(Utf8(app.rows[5].answer), "Ren\xC3\xA9 Dupont");
}

// Causes are compared word for word, so a change of wording in ReadApplication or DescribeRow
// shows up here. The cut line "Nope" is refused because it does not begin "Node 1 : "; a cut after
// "No" would have made the file incomplete instead.
TEST(ReadApplication, FilesThatAreNoApplication) {
  const std::string& whole = YesApplicantFile();
  struct {
    const char* name;
    std::string bytes;
    std::string cause;
  } cases[] = {
      {"only Ctrl-Z", "\x1A", "the file is empty"},
      {"an empty line alone", "\r\n", "it does not begin with the QOR Application banner"},
      {"cut in the banner", whole.substr(0, 20),
       "it does not begin with the QOR Application banner"},
      {"text", "hello\r\n", "it does not begin with the QOR Application banner"},
      {"a role without its verdict", WithLine(32, "Courier LD : Maybe"),
       "line 32 is not the row \"Courier LD : \""},
      {"disk space without Megz.", WithLine(23, "HD Space : 540"),
       "line 23 is not the row \"HD Space : \""},
      {"a heading missing", WithLine(14, "Bbs Name : x"),
       "line 14 is not the row \"\xE2\x96\xA0 Sysop Info \xE2\x96\xA0\""},
      {"an empty line missing", WithLine(12, "x"), "line 12 is not an empty line"},
      {"a line cut that is not its row", whole.substr(0, whole.find("Node 1")) + "Nope",
       "line 17 is not the row \"Node 1 : \""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Application app = ReadApplication(c.bytes);
    EXPECT_EQ(app.state, AppFileState::kNotApplication);
    EXPECT_EQ(app.cause, c.cause);
  }
}

TEST(ReadApplication, FilesCutShortAreIncompleteAtTheirFirstMissingRow) {
  const std::string& whole = YesApplicantFile();
  // The offsets below count from this label of 6 bytes: 3 more give "NUP", 8 more give "NUP : s3".
  // One less drops only the LF of the line before, so "Mailer : Hermes" counts as cut although its
  // text is whole.
  size_t password = whole.find("NUP : ");
  struct {
    const char* name;
    std::string bytes;
    AppRowId missing;
    int line;
    std::string cut;  // the last line without its line end, if any
  } cases[] = {
      {"the header alone", whole.substr(0, whole.find("FullName")), kRowFullName, 6, ""},
      {"cut in a label", whole.substr(0, password + 3), kRowNewUserPassword, 20, "NUP"},
      {"cut in an answer", whole.substr(0, password + 8), kRowNewUserPassword, 20, "NUP : s3"},
      {"cut between CR and LF", whole.substr(0, password - 1), kRowMailer, 19, "Mailer : Hermes"},
      {"cut in a verdict", whole.substr(0, whole.find("Yah!") + 2), kRowCourier, 32,
       "Courier LD : Ya"},
      {"all but the last line", whole.substr(0, whole.size() - 2), kRowLast, 38, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Application app = ReadApplication(c.bytes);
    EXPECT_EQ(app.state, AppFileState::kIncomplete) << app.cause;
    EXPECT_EQ(app.missing, c.missing);
    EXPECT_EQ(app.missing_line, c.line);
    EXPECT_EQ(app.has_cut_line, !c.cut.empty());
    EXPECT_EQ(app.cut_line, c.cut);
  }
}

// The three rows take each path through DescribeRow: a label alone, a label with its alternative,
// and an empty line.
TEST(DescribeRow, NamesTheRowAndItsAlternative) {
  EXPECT_EQ(DescribeRow(kRowBirthDate), "the row \"Birth Date : \"");
  EXPECT_EQ(DescribeRow(kRowVoiceMailBox),
            "the row \"Voice Mail Box : \" or \"I Don't Have a VMB.\"");
  EXPECT_EQ(DescribeRow(kRowPersonalEnd1), "an empty line");
}

}  // namespace

}  // namespace qor
