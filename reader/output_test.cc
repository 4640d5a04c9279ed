// The forms of output: control bytes shown as their glyphs, CSV cells quoted where they must be,
// the password masked in every form, and the fields of an incomplete file.
#include "reader/output.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/application_fixtures.h"

namespace qor {

namespace {

std::string WithLine(int line, std::string_view text) {
  const std::string& whole = YesApplicantFile();
  size_t start = 0;
  for (int i = 1; i < line; ++i) start = whole.find("\r\n", start) + 2;
  return whole.substr(0, start) + std::string(text) + whole.substr(whole.find("\r\n", start));
}

TEST(ReaderOutput, ControlBytesOfAnAnswerShowAsTheirGlyphsNeverAsControls) {
  // An escape sequence in a file must not reach the reader's terminal as one.
  std::string bytes = WithLine(6, "FullName : \x1B[2J\x07\x7F\x01");
  Application app = ReadApplication(bytes);
  ASSERT_EQ(app.state, AppFileState::kComplete) << app.cause;
  std::string text = ApplicationAsText(app, false);
  EXPECT_NE(text.find("\nFullName : \xE2\x86\x90[2J\xE2\x80\xA2\xE2\x8C\x82\xE2\x98\xBA\n"),
            std::string::npos)
      << text;
  for (char c : text) EXPECT_TRUE(c == '\n' || uint8_t(c) >= 0x20) << int(c);
  EXPECT_EQ(ApplicationAsJson("f", app, false)["full_name"],
            "\xE2\x86\x90[2J\xE2\x80\xA2\xE2\x8C\x82\xE2\x98\xBA");
  EXPECT_EQ(PrintableName("a\x1B]0;x\x07.APP"), "a?]0;x?.APP");
}

TEST(ReaderOutput, CsvCellsAreQuotedWhenTheyHoldCommasQuotesOrOuterSpaces) {
  std::string bytes = WithLine(6, "FullName : Ann, \"the\" Owl");
  Application app = ReadApplication(bytes);
  ASSERT_EQ(app.state, AppFileState::kComplete) << app.cause;
  std::string row = ApplicationAsCsv("a,b.APP", app, false);
  EXPECT_TRUE(
      row.starts_with("\"a,b.APP\",true,Zed,\"Ann, \"\"the\"\" Owl\",1970-01-01,555-0100,"
                      "555-0199,true,\"  42 \",\"USR 14.4 \",true,"))
      << row;
  EXPECT_NE(row.find(",********,\"yes, WHQ\",250,540,"), std::string::npos) << row;
  EXPECT_TRUE(ApplicationAsCsv("f", app, true).find(",s3cret!,") != std::string::npos);
  // As many cells in every row as in the header.
  auto cells = [](const std::string& line) {
    int count = 1;
    bool quoted = false;
    for (char c : line) {
      if (c == '"') quoted = !quoted;
      if (c == ',' && !quoted) ++count;
    }
    return count;
  };
  EXPECT_EQ(cells(CsvHeader()), 30);
  EXPECT_EQ(cells(row), 30);
}

TEST(ReaderOutput, AnIncompleteFileHoldsTheFieldsOfItsWholeRowsOnly) {
  const std::string& whole = YesApplicantFile();
  std::string bytes = whole.substr(0, whole.find("NUP : ") + 8);
  Application app = ReadApplication(bytes);
  ASSERT_EQ(app.state, AppFileState::kIncomplete);
  std::vector<Field> fields = ReadFields(app, true);
  ASSERT_FALSE(fields.empty());
  EXPECT_EQ(fields.back().key, "mailer");
  // The cut line is shown, its password masked like a whole one.
  std::string text = ApplicationAsText(app, false);
  EXPECT_TRUE(text.ends_with("\nMailer : Hermes\nNUP : ********\n")) << text;
  EXPECT_TRUE(ApplicationAsText(app, true).ends_with("\nNUP : s3\n"));
}

}  // namespace

}  // namespace qor
