// qorread on application files made by the real form on a pseudo-terminal (whole runs and runs
// ended by Ctrl-\), and on hand-made bad ones: the text against iconv's, the JSON against the
// answers typed, the password hidden, each exit status and message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/applicant_dialogue.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/csv_records.h"
#include "tests/support/pty_session.h"

// Drives the qorread binary as a child process and compares its exit status, standard output and
// standard error with expected values. Every child started directly here, qorread or iconv, goes
// through RunIn and comes back as an Outcome, while the form itself runs in a PtySession.
// ReaderOnFormFiles builds its application files once, keeps their bytes in a shared map and
// writes them into a new directory for each test. The tests on hand-made files need no form run:
// they start from the fixture bytes, which the first form test compares with what the form wrote.
extern char** environ;

namespace {

using std::chrono_literals::operator""s;
using Json = nlohmann::ordered_json;

// An Outcome left at its defaults is also what RunIn returns when the program could not be
// started, so a status of -1 covers a failed start, death by a signal and a timeout; only the
// timeout sets timed_out as well.
struct Outcome {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
  bool timed_out = false;  // killed after 20 seconds
};

// Runs a program with standard output and standard error into files of `directory`; one that
// does not end within 20 seconds is killed.
Outcome RunIn(const std::string& directory, const std::vector<std::string>& argv) {
  Outcome run;
  // Output goes to files, not pipes: the parent only polls for the end of the child, so a child
  // that filled a pipe would block until the timeout. Each run in the same directory truncates
  // both files, which is why their contents are copied into the Outcome before returning.
  std::string out = directory + "/.stdout", err = directory + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With /dev/null as standard input, a program that reads it gets end of file at once and does
  // not wait on the terminal of whoever runs the tests.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  // The spawn call wants pointers to non-const char. They point into the strings of argv, which
  // the caller keeps alive for the whole call.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  // The variant with "p" searches PATH, so the bare name "iconv" works. It returns an error number
  // and does not set errno; any value but 0 means there is no child to wait for.
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int wait_status = 0;
  auto deadline = std::chrono::steady_clock::now() + 20s;
  // WNOHANG makes waitpid return 0 while the child still runs, so the loop can look at the
  // deadline between naps of 2 ms.
  while (waitpid(pid, &wait_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.timed_out = true;
      kill(pid, SIGKILL);
      // This wait blocks, but only briefly after SIGKILL, and it collects the child so that no
      // zombie is left. A child killed this way has not exited normally, so status stays -1.
      waitpid(pid, &wait_status, 0);
      break;
    }
    usleep(2000);
  }
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  return run;
}

// qorread with the arguments, in `directory` (its file names are taken as given).
Outcome Qorread(const std::string& directory, std::vector<std::string> arguments) {
  std::vector<std::string> argv = {QORREAD_PATH};
  for (std::string& argument : arguments) {
    // Only arguments that start with "-" pass unchanged; the rest get the directory in front, so
    // "." becomes "DIR/." and the messages expected below carry the full path. An absolute path
    // cannot go through here, which is why the test of special files calls RunIn itself.
    argv.push_back(argument.starts_with("-") ? argument : directory + "/" + argument);
  }
  return RunIn(directory, argv);
}

// iconv from the character set to UTF-8 over the bytes.
Outcome Iconv(const std::string& directory, const std::string& bytes, const std::string& from) {
  std::string path = directory + "/.iconv-input";
  // The stream is a temporary that is destroyed at the end of this statement, so the bytes are
  // flushed and the file closed before iconv opens it.
  std::ofstream(path, std::ios::binary) << bytes;
  return RunIn(directory, {"iconv", "-f", from, "-t", "UTF-8", path});
}

// What iconv makes of the bytes, with the carriage returns taken out.
std::string IconvWithoutCr(const std::string& directory, const std::string& bytes) {
  Outcome run = Iconv(directory, bytes, "CP437");
  // A failed conversion is recorded and the function still returns what it has: ASSERT would not
  // compile in a function that returns a value.
  EXPECT_EQ(run.status, 0) << run.err;
  std::string text;
  for (char c : run.out) {
    if (c != '\r') text.push_back(c);
  }
  return text;
}

// The form run once with the keys pasted at the opening question; the file it leaves.
std::string FileOfWholeRun(const std::vector<std::string>& lines) {
  PtySession session;
  EXPECT_TRUE(session.Start({})) << session.error();
  EXPECT_TRUE(session.WaitForText(8, "[Y/N] ? : ")) << session.Describe();
  // All answers go in at once, with no wait between the questions. The list must therefore match
  // the questions asked exactly: one answer too many or too few would shift every later one.
  session.Type(Keys(lines));
  ExitResult end = session.WaitForExit(20s);
  EXPECT_EQ(end.status, 0) << Describe(end) << session.Describe();
  // The file is looked for under the first two characters of lines[1] followed by "-qor.APP", so
  // the list needs at least two entries.
  return ReadFile(session.directory() + "/" + lines[1].substr(0, 2) + "-qor.APP");
}

// The form's dialogue answered up to `stop`, where Ctrl-\ ends the run with half an answer typed.
std::string FileOfRunEndedAt(const std::string& stop) {
  const std::vector<DialogueStep>& dialogue = ApplicantDialogue();
  PtySession session;
  EXPECT_TRUE(session.Start({})) << session.error();
  // Unlike the pasted run, this one waits for each question before it answers. The loop leaves at
  // `stop` with that question on the screen and unanswered; a name that matches no step would let
  // the whole dialogue be answered.
  for (const DialogueStep& step : dialogue) {
    EXPECT_TRUE(WaitForQuestion(session, step)) << step.name << "\n" << session.Describe();
    if (step.name == stop) break;
    session.Type(step.answer + "\r");
  }
  // No carriage return follows, so the answer is never entered. Byte 1C hex is what a terminal
  // sends for Ctrl-\, and the form is expected to end with status 255 on it.
  session.Type("par");
  session.Type("\x1c");
  ExitResult end = session.WaitForExit();
  EXPECT_EQ(end.status, 255) << Describe(end) << session.Describe();
  return ReadFile(session.directory() + "/" + kDialogueFileName);
}

// Entry 6 answers whether there is a voice mail box and entry 7 is its number. Left in place, the
// number would be taken as the answer to the next question.
std::vector<std::string> WithoutVoiceMailBox() {
  std::vector<std::string> lines = YesApplicantLines();
  lines[6] = "n";
  lines.erase(lines.begin() + 7);  // no number is asked
  return lines;
}

// Entry 9 is the sysop answer. The erased range is half open, so it takes entries 10 to 18, nine
// in all, and what was entry 19 moves up to 10.
std::vector<std::string> RunningNoBoard() {
  std::vector<std::string> lines = YesApplicantLines();
  lines[9] = "n";
  lines.erase(lines.begin() + 10, lines.begin() + 19);  // nor the nine board questions
  return lines;
}

// The files are made once for all tests: each is a run of the form.
class ReaderOnFormFiles : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A pointer, because the map must be filled before the first test of the suite and freed after
    // the last, while GoogleTest makes a new fixture object for each test.
    files_ = new std::map<std::string, std::string>;
    (*files_)["full.APP"] = FileOfWholeRun(YesApplicantLines());
    (*files_)["novmb.APP"] = FileOfWholeRun(WithoutVoiceMailBox());
    (*files_)["noboard.APP"] = FileOfWholeRun(RunningNoBoard());
    (*files_)["short.APP"] = FileOfWholeRun(ShortApplicantLines("Sh"));
    // Each name is a dialogue step at which a run is cut, so the file lacks the row of that step
    // and all later ones: "cut-Password.APP" has no NUP row.
    for (const char* stop : {"FullName", "HaveVmb", "Sysop", "Password", "Code", "Scanning"}) {
      (*files_)[std::string("cut-") + stop + ".APP"] = FileOfRunEndedAt(stop);
    }
  }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }
  // Every test gets fresh copies in its own directory, so nothing a test writes or leaves there
  // can reach another.
  void SetUp() override {
    for (const auto& [name, bytes] : *files_) {
      std::ofstream(directory_.path + "/" + name, std::ios::binary) << bytes;
    }
  }
  const std::string& Dir() const { return directory_.path; }
  // The lookup uses at(), so a misspelt name throws and fails the test, where operator[] would add
  // an empty entry to the shared map.
  static const std::string& Bytes(const std::string& name) { return files_->at(name); }

  static std::map<std::string, std::string>* files_;
  TempDir directory_;
};
std::map<std::string, std::string>* ReaderOnFormFiles::files_ = nullptr;

// Ties the real form to the fixtures. The tests on hand-made files build on YesApplicantFile
// without running the form, so if the two drift apart, this is the test that shows it.
TEST_F(ReaderOnFormFiles, TheFormWroteWhatItsTestsExpect) {
  // The fixtures the other tests lean on: the form's own bytes, as its tests know them.
  EXPECT_EQ(Bytes("full.APP"), YesApplicantFile());
  EXPECT_EQ(Bytes("short.APP"), ShortApplicantFile("Sh"));
  EXPECT_EQ(Bytes("cut-Password.APP"), FileBytesBefore(15));
}

TEST_F(ReaderOnFormFiles, TextIsWhatIconvGivesWithoutCarriageReturns) {
  for (const auto& [name, bytes] : *files_) {
    SCOPED_TRACE(name);
    // The password must be shown here, or the NUP row would differ from iconv's text. The status
    // is not checked because the map also holds cut files, which end with 1.
    Outcome run = Qorread(Dir(), {"--show-password", name});
    EXPECT_EQ(run.out, IconvWithoutCr(Dir(), bytes));
  }
}

TEST_F(ReaderOnFormFiles, ThePasswordIsHiddenUnlessAskedFor) {
  Outcome text = Qorread(Dir(), {"full.APP"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.find("s3cret!"), std::string::npos) << text.out;
  // The mask has eight stars for a password of seven characters, so it does not mirror the length.
  // The line ends on both sides pin the row as a whole.
  EXPECT_NE(text.out.find("\nNUP : ********\nDistro : yes, WHQ\n"), std::string::npos) << text.out;
  // Apart from the password row, the text is the file's.
  std::string expected = IconvWithoutCr(Dir(), Bytes("full.APP"));
  // 13 is the length of "NUP : s3cret!", 6 for the label and 7 for the password.
  expected.replace(expected.find("NUP : s3cret!"), 13, "NUP : ********");
  EXPECT_EQ(text.out, expected);

  for (const char* format : {"--json", "--csv"}) {
    Outcome hidden = Qorread(Dir(), {format, "full.APP", "cut-Code.APP"});
    EXPECT_EQ(hidden.out.find("s3cret!"), std::string::npos) << hidden.out;
    EXPECT_EQ(hidden.out.find("sesame"), std::string::npos) << hidden.out;
    EXPECT_NE(hidden.out.find("********"), std::string::npos) << hidden.out;
    // The counterpart keeps the checks above honest: were a password missing from the files
    // altogether, the hidden run would pass without hiding anything.
    Outcome shown = Qorread(Dir(), {format, "--show-password", "full.APP", "cut-Code.APP"});
    EXPECT_NE(shown.out.find("s3cret!"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("sesame"), std::string::npos) << shown.out;
  }
}

TEST_F(ReaderOnFormFiles, JsonHoldsTheAnswersGiven) {
  Outcome run =
      Qorread(Dir(), {"--json", "--show-password", "full.APP", "novmb.APP", "noboard.APP"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  Json all = Json::parse(run.out);
  ASSERT_EQ(all.size(), 3u);
  // The spaces inside "  42 " and "USR 14.4 " are part of the answers and must survive untrimmed.
  Json full = Json::parse(R"({
    "file": "", "complete": true, "alias": "Zed", "full_name": "René Dupont",
    "birth_date": "1970-01-01", "voice_phone": "555-0100", "data_phone": "555-0199",
    "has_voice_mail_box": true, "voice_mail_box": "  42 ", "modem": "USR 14.4 ",
    "sysop": true,
    "board_name": "Northern Lights BBS, open all night for callers at any speed",
    "nodes": "3 nodes", "node_1_phone": "555-0111", "board_net": "QorNet", "mailer": "Hermes",
    "new_user_password": "s3cret!", "distro": "yes, WHQ", "users": "250", "hd_space": "540",
    "programmer": true, "programming_language": "C and Pascal",
    "group_affiliate": true, "group": "QOR",
    "courier_ld": true, "distribution_site": true, "loaders_coder": true, "ansi_artist": true,
    "vga_gif_artist": true, "cracking_scanning": true})");
  // The "file" key already stands first in the literal and is only given its value here.
  // ordered_json compares members in order, so a key added at this point would land at the end and
  // the comparison would fail.
  full["file"] = Dir() + "/full.APP";
  EXPECT_EQ(all[0], full) << all[0].dump(2);

  Json no_vmb = full;
  no_vmb["file"] = Dir() + "/novmb.APP";
  no_vmb["has_voice_mail_box"] = false;
  // A question that was not asked has no key at all, neither null nor an empty string; only the
  // yes/no answer in front of it remains.
  no_vmb.erase("voice_mail_box");
  EXPECT_EQ(all[1], no_vmb) << all[1].dump(2);

  Json no_board = full;
  no_board["file"] = Dir() + "/noboard.APP";
  no_board["sysop"] = false;
  for (const char* key : {"board_name", "nodes", "node_1_phone", "board_net", "mailer",
                          "new_user_password", "distro", "users", "hd_space"}) {
    no_board.erase(key);
  }
  EXPECT_EQ(all[2], no_board) << all[2].dump(2);
}

TEST_F(ReaderOnFormFiles, TheShortestApplicantHasEmptyAnswersAndEveryNo) {
  Outcome run = Qorread(Dir(), {"--json", "short.APP"});
  EXPECT_EQ(run.status, 0) << run.err;
  Json one = Json::parse(run.out).at(0);
  EXPECT_EQ(one["alias"], "Sh");
  // An answer left empty is still a key with "", unlike the details further down, whose questions
  // were never asked.
  EXPECT_EQ(one["full_name"], "");
  EXPECT_EQ(one["has_voice_mail_box"], false);
  EXPECT_EQ(one["sysop"], false);
  EXPECT_EQ(one["programmer"], false);
  EXPECT_EQ(one["group_affiliate"], false);
  EXPECT_EQ(one["cracking_scanning"], false);
  EXPECT_FALSE(one.contains("programming_language"));
  EXPECT_FALSE(one.contains("group"));
}

TEST_F(ReaderOnFormFiles, RunsEndedEarlyAreIncompleteAndNameTheirFirstMissingRow) {
  struct Case {
    const char* file;
    const char* missing;   // in the message
    const char* last_key;  // the last field the JSON holds
  } cases[] = {
      {"cut-FullName.APP", "the row \"FullName : \" (line 6)", "alias"},
      {"cut-HaveVmb.APP", "the row \"Voice Mail Box : \" or \"I Don't Have a VMB.\" (line 10)",
       "data_phone"},
      {"cut-Sysop.APP", "the row \"Bbs Name : \" or \"Im not a Sysop.\" (line 15)", "modem"},
      {"cut-Password.APP", "the row \"NUP : \" (line 20)", "mailer"},
      {"cut-Code.APP", "the row \"Programmer in : \" or \"Im not a programmer.\" (line 27)",
       "hd_space"},
      {"cut-Scanning.APP", "the row \"Cracking / Scanning : \" (line 37)", "vga_gif_artist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Outcome text = Qorread(Dir(), {c.file});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "qorread: " + Dir() + "/" + c.file +
                            ": incomplete, the run ended early: the first missing row is " +
                            c.missing + "\n");
    Outcome json = Qorread(Dir(), {"--json", c.file});
    EXPECT_EQ(json.status, 1);
    Json one = Json::parse(json.out).at(0);
    EXPECT_EQ(one["complete"], false);
    EXPECT_EQ(one.items().begin().key(), "file");
    std::string last;
    // Walking to the end gives the last field written only because ordered_json keeps the order of
    // the text; plain json would sort the keys.
    for (const auto& item : one.items()) last = item.key();
    EXPECT_EQ(last, c.last_key) << one.dump();
  }
  Json cut = Json::parse(Qorread(Dir(), {"--json", "cut-Scanning.APP"}).out).at(0);
  EXPECT_EQ(cut["full_name"], "Ann Example");
  EXPECT_EQ(cut["programming_language"], "Pascal");
  EXPECT_EQ(cut["group"], "Night Owls");
  EXPECT_EQ(cut["courier_ld"], true);
  EXPECT_EQ(cut["distribution_site"], false);
}

TEST_F(ReaderOnFormFiles, SeveralFilesGetHeadersAndTheWorstStatus) {
  Outcome whole = Qorread(Dir(), {"full.APP", "short.APP"});
  EXPECT_EQ(whole.status, 0);
  std::string full = IconvWithoutCr(Dir(), Bytes("full.APP"));
  full.replace(full.find("s3cret!"), 7, "********");
  EXPECT_EQ(whole.out, "==> " + Dir() + "/full.APP <==\n" + full + "\n==> " + Dir() +
                           "/short.APP <==\n" + IconvWithoutCr(Dir(), Bytes("short.APP")));
  // The incomplete file stands between two whole ones, so a status taken from the last file alone
  // would wrongly be 0.
  EXPECT_EQ(Qorread(Dir(), {"full.APP", "cut-Code.APP", "short.APP"}).status, 1);
  // Status 2 for the missing file outweighs 1 for the incomplete one, and the file after it is
  // still read, as its row below shows.
  Outcome worst = Qorread(Dir(), {"--csv", "cut-Code.APP", "missing.APP", "full.APP"});
  EXPECT_EQ(worst.status, 2);
  EXPECT_EQ(worst.err, "qorread: " + Dir() +
                           "/cut-Code.APP: incomplete, the run ended early: "
                           "the first missing row is the row \"Programmer in : \" or \"Im not a "
                           "programmer.\" (line 27)\n"
                           "qorread: " +
                           Dir() + "/missing.APP: No such file or directory\n");
  // A header row and one row per file, in the order given.
  std::vector<std::string> lines;
  // Splitting at every line end is enough because no cell here contains one; the test of odd file
  // names needs a real CSV parser.
  for (size_t start = 0, end; (end = worst.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(worst.out.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 4u) << worst.out;
  EXPECT_TRUE(lines[0].starts_with("file,complete,alias,full_name,")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with(Dir() + "/cut-Code.APP,false,Zed,Ann Example,")) << lines[1];
  // The path, "false" and 28 empty cells make 30, the number of keys a full JSON object has, so a
  // file that cannot be read still fills every column.
  EXPECT_EQ(lines[2], Dir() + "/missing.APP,false" + std::string(28, ','));
  EXPECT_TRUE(lines[3].starts_with(Dir() + "/full.APP,true,Zed,Ren\xC3\xA9 Dupont,")) << lines[3];
}

// ---------------------------------------------------------------- hand-made files

TEST(ReaderOnHandMadeFiles, EachGivesItsStatusAndTheTextBeforeItsEndMark) {
  TempDir directory;
  const std::string& whole = YesApplicantFile();
  std::string lf_only;
  for (char c : whole) {
    if (c != '\r') lf_only.push_back(c);
  }
  // 7 characters and 121 spaces make the 128 bytes of a SAUCE record. The byte at offset 104
  // counts its comment lines, and the block for one line is "COMNT" and 64 characters.
  std::string sauce = "SAUCE00" + std::string(121, ' ');
  sauce[104] = 1;  // one comment line in front of the record
  std::string comment = "COMNT" + std::string(64, 'c');
  // Five characters into the row, just after "Distr". Cutting here leaves a partial row 21, and
  // adding "ibution : x" turns it into "Distribution : x", a whole row with the wrong label.
  size_t middle_of_distro = whole.find("Distro : ") + 5;
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    std::string text_of;  // the bytes whose iconv text qorread must print
    std::string message;  // after "qorread: PATH: "
  } cases[] = {
      {"empty", "", 2, "", "not an application file: the file is empty\n"},
      {"binary",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0",
                   20) +
           "\n\r\n",
       2, "", "not an application file: it does not begin with the QOR Application banner\n"},
      {"cut mid-row", whole.substr(0, middle_of_distro), 1, whole.substr(0, middle_of_distro),
       "incomplete, the run ended early: the first missing row is the row \"Distro : \" "
       "(line 21)\n"},
      {"LF only", lf_only, 0, whole, ""},
      {"Ctrl-Z", whole + "\x1A", 0, whole, ""},
      {"Ctrl-Z and SAUCE", whole + "\x1A" + comment + sauce, 0, whole, ""},
      {"LF only, Ctrl-Z and SAUCE", lf_only + "\x1A" + sauce, 0, whole, ""},
      {"a row changed", whole.substr(0, middle_of_distro) + "ibution : x\r\n", 2, "",
       "not an application file: line 21 is not the row \"Distro : \"\n"},
      {"a line after the end", whole + "more\r\n", 2, "",
       "not an application file: line 39 follows the end of the application\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = directory.path + "/file.APP";
    std::ofstream(path, std::ios::binary) << c.bytes;
    Outcome run = Qorread(directory.path, {"--show-password", "file.APP"});
    EXPECT_EQ(run.status, c.status);
    // `text_of` is not always the file's own bytes: the variants with bare line feeds or with data
    // after Ctrl-Z must print the same text as the untouched file.
    std::string text = c.text_of.empty() ? "" : IconvWithoutCr(directory.path, c.text_of);
    if (!text.empty() && !text.ends_with('\n')) text += '\n';  // a cut line ends as a line
    EXPECT_EQ(run.out, text);
    EXPECT_EQ(run.err, c.message.empty() ? "" : "qorread: " + path + ": " + c.message);
  }
}

TEST(ReaderOnHandMadeFiles, WhatCannotBeReadIsNamedWithItsCause) {
  TempDir directory;
  Outcome missing = Qorread(directory.path, {"--json", "nothing.APP"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "qorread: " + directory.path + "/nothing.APP: No such file or directory\n");
  // Even a file that could not be opened gets its object in the array, with the cause under
  // "error", so a reader of the JSON need not look at standard error.
  Json object = Json::parse(missing.out).at(0);
  EXPECT_EQ(object["complete"], false);
  EXPECT_EQ(object["error"], "No such file or directory");

  Outcome folder = Qorread(directory.path, {"."});
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "qorread: " + directory.path + "/.: Is a directory\n");
  EXPECT_EQ(folder.out, "");

  // A run of "x" lacks the banner too, so the expected message shows that size is judged first.
  std::ofstream(directory.path + "/big.APP") << std::string(70000, 'x');
  Outcome big = Qorread(directory.path, {"big.APP"});
  EXPECT_EQ(big.status, 2);
  EXPECT_EQ(big.err, "qorread: " + directory.path +
                         "/big.APP: not an application file: it is larger than any application "
                         "file\n");
}

// Only regular files are read, and nothing waits for a writer: a FIFO that nobody writes and a
// device are named at once with status 2, in every form.
TEST(ReaderOnHandMadeFiles, WhatIsNoRegularFileIsNamedAtOnce) {
  TempDir directory;
  const std::string fifo = directory.path + "/fifo.APP";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO to read normally blocks until a writer comes. The limit of 5 seconds below is
  // far under the 20 after which RunIn kills, so a blocked open cannot pass as a slow one.
  for (const char* path : {fifo.c_str(), "/dev/null"}) {
    for (std::vector<std::string> arguments :
         std::vector<std::vector<std::string>>{{}, {"--json"}, {"--csv"}}) {
      SCOPED_TRACE(std::string(path) + " " + (arguments.empty() ? "" : arguments[0]));
      arguments.insert(arguments.begin(), QORREAD_PATH);
      arguments.push_back(path);
      auto start = std::chrono::steady_clock::now();
      Outcome run = RunIn(directory.path, arguments);
      EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
      EXPECT_FALSE(run.timed_out);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err, "qorread: " + std::string(path) + ": not a regular file\n");
      // Index 1 always exists: after the insertions it is the format option or, without one, the
      // path.
      if (arguments[1] == "--json") {
        EXPECT_EQ(Json::parse(run.out).at(0)["error"], "not a regular file") << run.out;
      }
    }
  }
}

// Whether iconv takes the bytes as UTF-8.
bool IsUtf8(const std::string& directory, const std::string& bytes) {
  // Converting UTF-8 to UTF-8 changes nothing but makes iconv fail on the first invalid sequence.
  return Iconv(directory, bytes, "UTF-8").status == 0;
}

// File names hold any bytes but '/' and NUL: the text and the CSV stay UTF-8 (what is not
// becomes U+FFFD, as in the JSON), and a name with a line end stays in its one CSV cell.
TEST(ReaderOnHandMadeFiles, FileNamesOfAnyBytesGiveUtf8AndOneCsvRowEach) {
  TempDir directory;
  const std::string kReplacement = "\xEF\xBF\xBD";
  // The byte FF never occurs in valid UTF-8; the other two names hold a line feed and a carriage
  // return. In the text headers these two become "?", so that each header stays on one line, while
  // the CSV keeps them as they are.
  const std::vector<std::string> names = {"\xFF-qor.APP", "a\nb.APP", "c\rd.APP"};
  for (const std::string& name : names) {
    std::ofstream(directory.path + "/" + name, std::ios::binary) << YesApplicantFile();
  }
  const std::string prefix = directory.path + "/";

  Outcome text = Qorread(directory.path, names);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_TRUE(IsUtf8(directory.path, text.out));
  EXPECT_NE(text.out.find("==> " + prefix + kReplacement + "-qor.APP <==\n"), std::string::npos);
  EXPECT_NE(text.out.find("\n==> " + prefix + "a?b.APP <==\n"), std::string::npos);
  EXPECT_NE(text.out.find("\n==> " + prefix + "c?d.APP <==\n"), std::string::npos);

  std::vector<std::string> arguments = names;
  arguments.insert(arguments.begin(), "--csv");
  Outcome csv = Qorread(directory.path, arguments);
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_TRUE(IsUtf8(directory.path, csv.out));
  // The output is parsed because a quoted cell may span lines: three files and the header must
  // give four records, however many line ends the text has.
  auto records = qor::ParseCsv(csv.out);
  ASSERT_TRUE(records.has_value()) << csv.out;
  ASSERT_EQ(records->size(), 4u) << csv.out;
  const std::vector<std::string> expected = {prefix + kReplacement + "-qor.APP",
                                             prefix + "a\nb.APP", prefix + "c\rd.APP"};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*records)[i + 1].size(), (*records)[0].size());
    EXPECT_EQ((*records)[i + 1][0], expected[i]);
    EXPECT_EQ((*records)[i + 1][1], "true");
  }
}

TEST(ReaderCommandLine, HelpVersionAndMistakes) {
  TempDir directory;
  Outcome help = Qorread(directory.path, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: qorread [OPTION]... FILE...\n")) << help.out;
  Outcome version = Qorread(directory.path, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "qorread (qor) " QOR_VERSION "\n");
  // No file at all, an unknown option, and two formats at once. The last names a file that does
  // not exist, yet the hint to --help is expected, so the command line is judged before any file
  // is opened.
  for (const std::vector<std::string>& wrong :
       std::vector<std::vector<std::string>>{{}, {"--jsno"}, {"--json", "--csv", "x"}}) {
    Outcome run = Qorread(directory.path, wrong);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("qorread: ")) << run.err;
    EXPECT_TRUE(run.err.ends_with("Try 'qorread --help' for more information.\n")) << run.err;
  }
}

}  // namespace
