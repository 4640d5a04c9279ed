// The applicants that several tests take through the form, and the application files they must
// leave behind: the answers as lines, and the file's exact bytes (code page 437, CR LF).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The banner row of every application file.
inline constexpr std::string_view kBanner =
    "                  \xC4\xC4\xC4\xC4\xC4\xCD QOR Application \xCD\xC4\xC4\xC4\xC4\xC4";

// Lines of a file, each ended by CR LF.
std::string FileLines(std::initializer_list<std::string_view> lines);
// Lines as typed, each ended by Enter (CR), in one string.
std::string Keys(std::initializer_list<std::string_view> lines);
// `enter` as a door's caller may send it instead: LF, CR LF, CR NUL.
std::string Keys(const std::vector<std::string>& lines, std::string_view enter = "\r");

// The line ends that a door's callers send for Enter, each to be one Enter.
struct EnterForm {
  const char* what;
  std::string enter;
  bool split;  // CR, a pause until the form has read it, then LF
};
const std::vector<EnterForm>& DoorEnterForms();

// An applicant answering yes everywhere, with real answers: a 70-character board name that the
// capacity of 60 cuts, an é typed as UTF-8 (0x82 in the file), spaces kept at both ends of the
// voice-mail box. Its lines, and the file they give.
const std::vector<std::string>& YesApplicantLines();
const std::string& YesApplicantFile();

// The shortest applicant: the alias given, no to every yes/no question, every text question
// empty. Its lines, and the file they give with `stored` (code page 437) in the alias row.
std::vector<std::string> ShortApplicantLines(std::string_view alias);
std::string ShortApplicantFile(std::string_view stored);

// The keys after the alias of an applicant who answers everything else with Enter, one string
// per question; an empty yes/no answer waits for one more line, which is Enter again.
const std::vector<std::string>& EnterApplicantKeysAfterAlias();

// The failure report for an error number at a location "SSSS:OOOO", with its line end.
std::string RuntimeErrorReport(int number, const char* location);
