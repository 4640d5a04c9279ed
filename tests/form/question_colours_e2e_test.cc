// Every question line of the longest run, cell by cell on a real terminal: the bullet, the five
// shaded pieces of the label, the suffix, and the answer as it echoes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/applicant_dialogue.h"
#include "tests/support/pty_session.h"

namespace {

using Runs = std::vector<std::pair<std::string, int>>;

constexpr int kBlue = 1, kDarkGray = 8, kLightBlue = 9, kLightCyan = 11, kLightRed = 12;

struct QuestionLine {
  const char* pieces[5];  // LightCyan, LightBlue, Blue, LightBlue, LightCyan
  const char* suffix;     // DarkGray, like the bullet before the label
  const char* answer;     // typed behind it, then Enter
  bool masked = false;    // the answer echoes as asterisks
};

// The questions in the order they are asked, with answers that take the longest path: a
// voice-mail box, a sysop, a coder in a group.
const QuestionLine kQuestionLines[] = {
    {{" A", "p", "ply To Q", "O", "R "}, "[Y/N] ? : ", "y"},
    {{" A", "l", "i", "a", "s"}, " : ", "Zed"},
    {{" F", "u", "ll Na", "m", "e "}, ": ", "Ann Example"},
    {{" B", "i", "rth Da", "t", "e "}, ": ", "1970-01-01"},
    {{" V", "o", "ice Pho", "n", "e "}, ": ", "555-0100"},
    {{" D", "a", "ta Pho", "n", "e "}, ": ", "555-0101"},
    {{" D", "o", " you have a V", "M", "B "}, "[Y/N] ? : ", "y"},
    {{" V", "M", "B Numb", "e", "r "}, ": ", "42"},
    {{" M", "o", "dem Sp", "e", "c. "}, ": ", "28800"},
    {{" A", "r", "e you sys", "o", "p "}, "[Y/N] ? : ", "y"},
    {{" B", "B", "S Na", "m", "e "}, ": ", "The Board"},
    {{" H", "o", "w many no", "d", "e "}, "[1,2,3...] ? : ", "2"},
    {{" P", "h", "one number of nod", "e ", "1 "}, ": ", "555-0199"},
    {{" Y", "o", "ur board's N", "E", "T "}, ": ", "LocalNet"},
    {{" Y", "o", "ur board's Mail", "e", "r "}, ": ", "MailerOne"},
    {{" N", "e", "w user passwo", "r", "d "}, ": ", "sesame", true},
    {{" D", "i", "stro & ", "H", "Q "}, ": ", "none yet"},
    {{" H", "o", "w many use", "r", "s "}, ": ", "120"},
    {{" H", "D", " Spa", "c", "e "}, "[Megz] : ", "540"},
    {{" D", "o", " you Co", "d", "e "}, "[Y/N] ? : ", "y"},
    {{" W", "h", "at Langua", "g", "e "}, ": ", "Pascal"},
    {{" A", "r", "e you in any group or associati", "o", "n "}, "[Y/N] ? : ", "y"},
    {{" W", "h", "at is the name of this gro", "u", "p "}, ": ", "Night Owls"},
    {{" C", "o", "uri", "e", "r "}, "(LD) [Y/N] ? : ", "y"},
    {{" D", "i", "stribution Si", "t", "e "}, "[Y/N] ? : ", "n"},
    {{" L", "o", "aders / CoD", "e", "R "}, "[Y/N] ? : ", "yes"},
    {{" A", "N", "Si Arti", "s", "t "}, "[Y/N] ? : ", "no"},
    {{" V", "G", "A/GiF Arti", "s", "t "}, "[Y/N] ? : ", "Y"},
    {{" S", "c", "anning / Cracki", "n", "g "}, "(Pbx/Vmb) [Y/N] ? : ", "n"},
};

TEST(QuestionColoursEndToEnd, EveryQuestionLineOfTheLongestRunCellByCell) {
  PtySession session;
  ASSERT_TRUE(session.Start({})) << session.error();
  const VtermScreen& screen = session.screen();
  for (const QuestionLine& question : kQuestionLines) {
    std::string label;
    for (const char* piece : question.pieces) label += piece;
    SCOPED_TRACE(label);
    DialogueStep step{"", "■" + label + question.suffix, "", "", ""};
    ASSERT_TRUE(WaitForQuestion(session, step)) << session.Describe();
    int row = screen.CursorRow();
    const char* const* p = question.pieces;
    Runs expected = {
        {"  ■", kDarkGray}, {p[0], kLightCyan}, {p[1], kLightBlue},          {p[2], kBlue},
        {p[3], kLightBlue}, {p[4], kLightCyan}, {question.suffix, kDarkGray}};
    EXPECT_EQ(screen.InkRuns(row, 1, screen.CursorColumn() - 1), expected) << session.Describe();

    // The answer echoes in LightRed right behind the suffix.
    std::string answer = question.answer;
    std::string echo = question.masked ? std::string(answer.size(), '*') : answer;
    int from = screen.CursorColumn();
    ASSERT_TRUE(session.Type(answer));
    ASSERT_TRUE(session.WaitUntil([&](const VtermScreen& s) {
      return s.CursorColumn() == from + int(answer.size());
    })) << session.Describe();
    EXPECT_EQ(screen.InkRuns(row, from, from + int(answer.size()) - 1), (Runs{{echo, kLightRed}}));
    ASSERT_TRUE(session.Type("\r"));
  }
  EXPECT_EQ(session.WaitForExit(std::chrono::seconds(8)).status, 0);
  EXPECT_TRUE(Exists(session.directory() + "/Ze-qor.APP"));
}

}  // namespace
