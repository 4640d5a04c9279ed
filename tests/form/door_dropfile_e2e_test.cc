// The real qorapp with a board's drop file: a file that is missing, unreadable or malformed gives
// one line on standard error naming it (and the line at fault), status 2, and nothing is made; a
// real telnet caller from a DOOR32.SYS who stays idle is let go as a hang-up, answers kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/applicant_dialogue.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/door_host.h"
#include "tests/support/pipe_session.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const kDoor32Sys = "2\r\n{fd}\r\n38400\r\nTest BBS\r\n7\r\nZed Zimmer\r\nZed\r\n20\r\n";

TEST(DoorDropFile, ABadDropFileEndsTheRunBeforeAnythingIsMade) {
  TempDir board;
  const std::string cut = board.path + "/DOOR32.SYS";
  WriteFile(cut, kDoor32Sys);  // ends after line 8
  const std::string wrong = board.path + "/node2/DOOR32.SYS";
  mkdir((board.path + "/node2").c_str(), 0755);
  WriteFile(wrong, "2\n5\n38400\nTest BBS\n7\nZed Zimmer\nZed\n20\nforty\n1\n2\n");
  const std::string fifo = board.path + "/DOOR.SYS";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path, line;
  };
  const std::vector<Case> cases = {
      {board.path + "/missing.sys",
       "qorapp: --dropfile " + board.path + "/missing.sys: No such file or directory\n"},
      {cut,
       "qorapp: --dropfile " + cut + ": line 9: the file ends here, but DOOR32.SYS has 11 lines\n"},
      {wrong, "qorapp: --dropfile " + wrong +
                  ": line 9: the minutes left \"forty\" is not a number from 0 to 1000000\n"},
      {fifo, "qorapp: --dropfile " + fifo + ": not a regular file\n"},
      {board.path, "qorapp: --dropfile " + board.path + ": not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DoorHost host;
    DoorRun* run = host.StartWithSocket(-1, {"--dropfile", c.path, "--dir", host.directory()});
    ASSERT_NE(run, nullptr);
    ExitResult end = run->WaitForExit();
    EXPECT_EQ(end.status, 2) << Describe(end);
    EXPECT_EQ(run->Stderr(), c.line);
    EXPECT_EQ(run->Stdout(), "");
    EXPECT_TRUE(ListDirectory(host.directory()).empty());
  }
}

// Boards that run the door on standard I/O (pipes here) and write its drop file: handle -1 of
// either type, a socket that the board relays itself with --stdio given, DORINFO's alias written
// twice. Each is a whole run on standard I/O with the alias typed in from the file and kept.
TEST(DoorDropFile, ADoorOnStandardIoRunsWholeWithTheFilesAlias) {
  const std::string door32_rest =
      "38400\r\nTest BBS\r\n7\r\nZed Zimmer\r\nZed\r\n20\r\n45\r\n1\r\n1\r\n";
  struct Case {
    std::string what, name, text;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases = {
      {"telnet, handle -1", "DOOR32.SYS", "2\r\n-1\r\n" + door32_rest, {}},
      {"local, handle -1", "DOOR32.SYS", "0\n-1\n" + door32_rest, {}},
      {"a socket the board relays, --stdio", "DOOR32.SYS", "2\r\n3\r\n" + door32_rest, {"--stdio"}},
      {"DORINFO, the alias twice",
       "DORINFO1.DEF",
       "QOR BBS\r\nSID\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nZed\r\nZed\r\n"
       "ATHENS\r\n1\r\n100\r\n45\r\n-1\r\n",
       {}},
  };
  std::vector<std::string> lines = YesApplicantLines();
  lines[1] = "";  // Enter keeps the alias typed in
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board, work;
    const std::string drop = board.path + "/" + c.name;
    WriteFile(drop, c.text);
    std::vector<std::string> argv = {QORAPP_PATH, "--dropfile", drop, "--dir", work.path};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    PipeSession form;
    ASSERT_TRUE(form.Start(argv, board.path));
    ASSERT_TRUE(form.WaitUntil([](const VtermScreen& s) { return s.RowContains(8, "[Y/N] ? : "); }))
        << form.Describe();
    ASSERT_TRUE(form.Type(Cp437Keys(Keys(lines))));
    ASSERT_TRUE(form.ReturnToBoard(std::chrono::seconds(20))) << form.Describe();
    EXPECT_TRUE(ScreenShows(form.screen(), "Ze-qor.APP")) << form.Describe();
    ExitResult end = form.WaitForExit();
    EXPECT_EQ(end.status, 0) << Describe(end);
    EXPECT_EQ(EscapeBytes(ReadFile(work.path + "/Ze-qor.APP")), EscapeBytes(YesApplicantFile()));
  }
}

// The caller keeps the alias typed in, answers the full name and then sits idle past --idle 2 at
// the birth date: the run ends with 255 and the file holds what a caller who typed the alias
// would have left there.
TEST(DoorDropFile, AnIdleCallerFromADoor32SysIsLetGoWithTheAnswersKept) {
  DoorHost host;
  TempDir files;
  PtySession caller;
  ASSERT_TRUE(caller.Start(TelnetCaller(host.port()))) << caller.error();
  DoorRun* form =
      host.AcceptAndStartWithDoor32(kDialogueAlias, 60, {"--dir", files.path, "--idle", "2"});
  ASSERT_NE(form, nullptr);
  const std::vector<DialogueStep>& steps = ApplicantDialogue();
  ASSERT_TRUE(WaitForQuestion(caller, steps[0])) << caller.Describe() << form->Stderr();
  ASSERT_TRUE(caller.Type(steps[0].answer + "\r"));
  ASSERT_TRUE(caller.WaitUntil([](const VtermScreen& screen) {
    return ScreenShows(screen, std::string("\u25A0 Alias : ") + kDialogueAlias);
  })) << caller.Describe();
  ASSERT_TRUE(caller.Type("\r"));
  ASSERT_TRUE(WaitForQuestion(caller, steps[2])) << caller.Describe();
  ASSERT_TRUE(caller.Type(steps[2].answer + "\r"));
  ASSERT_TRUE(WaitForQuestion(caller, steps[3])) << caller.Describe();
  ExitResult end = form->WaitForExit(std::chrono::seconds(6));
  EXPECT_EQ(end.status, 255) << Describe(end);
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(EscapeBytes(ReadFile(files.path + "/" + kDialogueFileName)),
            EscapeBytes(FileBytesBefore(3)));
}

}  // namespace
