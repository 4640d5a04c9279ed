// The forms of output: control bytes shown as their glyphs, CSV cells quoted where they must be,
// file names of any bytes as UTF-8, the password masked in every form, and the fields of an
// incomplete file.
#include "reader/output.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/application_fixtures.h"
#include "tests/support/csv_records.h"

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
  // One record of as many cells as the header's, the name and the answer whole.
  auto records = ParseCsv(CsvHeader() + row);
  ASSERT_TRUE(records.has_value()) << row;
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].size(), 30u);
  ASSERT_EQ((*records)[1].size(), 30u);
  EXPECT_EQ((*records)[1][0], "a,b.APP");
  EXPECT_EQ((*records)[1][3], "Ann, \"the\" Owl");
}

// A file name may hold any byte but '/' and NUL: every form of output stays UTF-8, and a name
// with a line end stays in its one CSV cell.
TEST(ReaderOutput, FileNamesOfAnyBytesGoOutAsUtf8InOneCell) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  const struct {
    const char* title;
    std::string name;
    std::string utf8;
  } kCases[] = {
      {"plain", "Ze-qor.APP", "Ze-qor.APP"},
      {"a character of two bytes", "\xC3\xA9t\xC3\xA9.APP", "\xC3\xA9t\xC3\xA9.APP"},
      {"one of four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a byte 0xFF", "\xFF-qor.APP", kReplacement + "-qor.APP"},
      {"a sequence cut short, then a letter", "a\xE2\x82x", "a" + kReplacement + "x"},
      {"a sequence cut by the end", "a\xC3", "a" + kReplacement},
      {"an overlong slash", "\xC0\xAF", kReplacement + kReplacement},
      {"a surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
      {"above U+10FFFF", "\xF4\x90\x80\x80",
       kReplacement + kReplacement + kReplacement + kReplacement},
      {"a line feed", "a\nb.APP", "a\nb.APP"},
      {"a carriage return", "a\rb.APP", "a\rb.APP"},
  };
  Application app = ReadApplication(YesApplicantFile());
  ASSERT_EQ(app.state, AppFileState::kComplete) << app.cause;
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.title);
    EXPECT_EQ(ValidUtf8(test.name), test.utf8);
    // As the JSON output replaces them.
    nlohmann::json name = test.name;
    EXPECT_EQ(name.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
              nlohmann::json(test.utf8).dump());
    auto records = ParseCsv(ApplicationAsCsv(test.name, app, false));
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(records->front().size(), 30u);
    EXPECT_EQ(records->front().front(), test.utf8);
  }
  // A name in a header line or a message holds no control character, C1 ones included.
  EXPECT_EQ(PrintableName("a\xFF\nb\xC2\x9B[2J\xC2\xA0.APP"),
            "a" + kReplacement + "?b?[2J\xC2\xA0.APP");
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
