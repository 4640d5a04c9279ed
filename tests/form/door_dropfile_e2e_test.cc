// The real qorapp with a board's drop file: a file that is missing, unreadable or malformed gives
// one line on standard error naming it (and the line at fault), status 2, and nothing is made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/door_host.h"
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

}  // namespace
