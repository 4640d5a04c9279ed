// The shared applicants' answers and the application files they give.
#include "tests/support/application_fixtures.h"

#include <cstdio>

namespace {

// 60 characters, then ten more that the capacity of 60 cuts off.
constexpr std::string_view kBoardName60 =
    "Northern Lights BBS, open all night for callers at any speed";
// YesApplicantFile expects exactly this text in the board name row, so an edit that changes its
// length has to fail here, at compile time, and not as a puzzling difference in the file.
static_assert(kBoardName60.size() == 60);
// Typed right behind the 60 characters but absent from the expected file, so a single digit of it
// in the board name row shows that the cut came too late.
constexpr std::string_view kCutOff = "0123456789";

// The lines one after another, each followed by `end`.
template <typename Lines>
std::string EachEndedBy(const Lines& lines, std::string_view end) {
  std::string bytes;
  // The string_view loop variable lets one template serve both an initializer list of views and a
  // vector of strings. The end follows the last line too: "a" and "" with CR LF give "a", CR LF,
  // CR LF, and no lines at all give an empty string.
  for (std::string_view line : lines) {
    bytes += line;
    bytes += end;
  }
  return bytes;
}

}  // namespace

std::string FileLines(std::initializer_list<std::string_view> lines) {
  // A closing "" in the list therefore adds the blank line with which the application files end.
  return EachEndedBy(lines, "\r\n");
}

std::string Keys(std::initializer_list<std::string_view> lines) {
  // The lines "y" and "Zed" become y, CR, Zed, CR, so the last answer is entered as well.
  return EachEndedBy(lines, "\r");
}

std::string Keys(const std::vector<std::string>& lines, std::string_view enter) {
  // The view carries its own length, so an Enter of CR NUL is appended as both bytes.
  return EachEndedBy(lines, enter);
}

const std::vector<EnterForm>& DoorEnterForms() {
  // CR NUL is built with an explicit length, because a string made from the bare literal would
  // stop at the NUL and test a plain CR. The last two-byte form has the same bytes as CR LF and
  // differs only in its split flag, which Keys doesn't see: whoever sends the keys has to make the
  // pause.
  static const std::vector<EnterForm> forms = {
      {"LF", "\n", false},
      {"CR LF", "\r\n", false},
      {"CR NUL", std::string("\r\0", 2), false},
      {"CR LF in two reads", "\r\n", true},
  };
  return forms;
}

const std::vector<std::string>& YesApplicantLines() {
  // One line per question, in the order of the form's longest path, so a line added or dropped
  // shifts every later answer onto the wrong question. The yes answers are spelled in several ways
  // on purpose of coverage: "yes", "Y", "Yup" and "Yeah" must all count as yes.
  static const std::vector<std::string> lines = {"y",
                                                 "Zed",
                                                 "Ren\xC3\xA9 Dupont",
                                                 "1970-01-01",
                                                 "555-0100",
                                                 "555-0199",
                                                 "yes",
                                                 "  42 ",
                                                 "USR 14.4 ",
                                                 "Y",
                                                 std::string(kBoardName60) + std::string(kCutOff),
                                                 "3 nodes",
                                                 "555-0111",
                                                 "QorNet",
                                                 "Hermes",
                                                 "s3cret!",
                                                 "yes, WHQ",
                                                 "250",
                                                 "540",
                                                 "Yup",
                                                 "C and Pascal",
                                                 "y",
                                                 "QOR",
                                                 "y",
                                                 "Y",
                                                 "yes",
                                                 "Yup",
                                                 "Yeah",
                                                 "yes"};
  return lines;
}

const std::string& YesApplicantFile() {
  // Text answers are expected as typed, apart from the cut board name and the converted é. "  42 "
  // therefore gives three blanks after the colon, one from the label and two from the answer, and
  // a blank at the end of the row. The blank after \x82 also ends the hex escape; a letter from a
  // to f there would be read as part of it.
  static const std::string file = FileLines({
      "",
      kBanner,
      "",
      "\xFE Personal Info \xFE",
      "Alias : Zed",
      "FullName : Ren\x82 Dupont",
      "Birth Date : 1970-01-01",
      "Voice Phone : 555-0100",
      "Data Phone : 555-0199",
      "Voice Mail Box :   42 ",
      "Modem Spec. : USR 14.4 ",
      "",
      "",
      "\xFE Sysop Info \xFE",
      std::string("Bbs Name : ") + std::string(kBoardName60),
      "Node : 3 nodes",
      "Node 1 : 555-0111",
      "Board Net : QorNet",
      "Mailer : Hermes",
      "NUP : s3cret!",
      "Distro : yes, WHQ",
      "Number of users : 250",
      "HD Space : 540 Megz.",
      "",
      "",
      "\xFE Other Info \xFE",
      "Programmer in : C and Pascal",
      "Group Affiliate : QOR",
      "",
      "",
      "\xFE Doing for QOR \xFE",
      "Courier LD : Yah!",
      "Distribution Site : Yah!",
      "Loaders / Coder : Yah!",
      "ANSi  : Yah!",
      "VGA/GiF  : Yah!",
      "Cracking / Scanning : Yah!",
      "",
  });
  return file;
}

std::vector<std::string> ShortApplicantLines(std::string_view alias) {
  // A no skips the questions that hang on it, so there is no line for a box number, the board's
  // details, a language or a group name. The empty line after the first "n" is the modem's.
  return {
      "y", std::string(alias), "", "", "", "", "n", "", "n", "n", "n", "n", "n", "n", "n", "n", "n",
      "n"};
}

std::string ShortApplicantFile(std::string_view stored) {
  // The headings stay even when their block is refused: "Im not a Sysop." alone replaces the rows
  // from Bbs Name to HD Space. An empty text answer still leaves its label with the blank after
  // the colon. The alias typed and the alias stored are separate arguments of the two functions,
  // since their bytes differ once a character lies outside ASCII.
  return FileLines({"",
                    kBanner,
                    "",
                    "\xFE Personal Info \xFE",
                    std::string("Alias : ") + std::string(stored),
                    "FullName : ",
                    "Birth Date : ",
                    "Voice Phone : ",
                    "Data Phone : ",
                    "I Don't Have a VMB.",
                    "Modem Spec. : ",
                    "",
                    "",
                    "\xFE Sysop Info \xFE",
                    "Im not a Sysop.",
                    "",
                    "",
                    "\xFE Other Info \xFE",
                    "Im not a programmer.",
                    "Im not affiliate with any group.",
                    "",
                    "",
                    "\xFE Doing for QOR \xFE",
                    "Courier LD : Nope!",
                    "Distribution Site : Nope!",
                    "Loaders / Coder : Nope!",
                    "ANSi  : Nope!",
                    "VGA/GiF  : Nope!",
                    "Cracking / Scanning : Nope!",
                    ""});
}

const std::vector<std::string>& EnterApplicantKeysAfterAlias() {
  // The opening question and the alias aren't covered, so a test has to send those first. The
  // entries stay separate so that keys can be sent question by question; a yes/no entry cut to one
  // CR would leave the form waiting, and the next entry's key would go to the wrong question.
  static const std::vector<std::string> keys = {
      "\r",   "\r",   "\r",   "\r",                    // name, birth date, voice and data phone
      "\r\r",                                          // voice-mail box?
      "\r",                                            // modem
      "\r\r",                                          // sysop?
      "\r\r",                                          // programmer?
      "\r\r",                                          // group?
      "\r\r", "\r\r", "\r\r", "\r\r", "\r\r", "\r\r",  // the six roles
  };
  return keys;
}

std::string RuntimeErrorReport(int number, const char* location) {
  char text[64];
  // The number is padded to three digits: 5 at "0000:0000" gives "Runtime error 005 at 0000:0000."
  // and CR LF, 33 bytes in all. The buffer holds 63 characters and the NUL; a much longer location
  // would be cut, losing the line end first.
  std::snprintf(text, sizeof text, "Runtime error %03d at %s.\r\n", number, location);
  return text;
}
