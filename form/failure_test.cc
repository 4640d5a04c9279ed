// The failure report and the error numbers behind it.
#include "form/failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "form/console.h"
#include "form/run_end.h"
#include "tests/support/fake_form_system.h"

namespace qor {

namespace {

TEST(FailureReport, ThreeDigitNumberAndUpperCaseHexLocation) {
  struct Case {
    int number;
    Location location;
    const char* report;
  };
  // The numbers 3, 5 and 42 show the padding to three digits, 0x00EF the padding of the location
  // to four, and 0xABCD its upper-case letters.
  const Case cases[] = {
      {101, kAtWriteAppFile, "Runtime error 101 at 0002:0020.\r\n"},
      {3, kAtCreateAppFile, "Runtime error 003 at 0002:0010.\r\n"},
      {5, kAtCloseAppFile, "Runtime error 005 at 0002:0030.\r\n"},
      {42, {0xABCD, 0x00EF}, "Runtime error 042 at ABCD:00EF.\r\n"},
      {162, {0xFFFF, 0x0000}, "Runtime error 162 at FFFF:0000.\r\n"},
  };
  for (const Case& c : cases) {
    char report[40];
    FormatFailureReport(c.number, c.location, report);
    // Compares the characters, not the addresses; CR and LF are part of what must match.
    EXPECT_STREQ(report, c.report);
  }
}

TEST(FailureReport, FailEndsTheRunWithTheNumberAsStatus) {
  FakeFormSystem fake;
  // Fail is called inside the run that RunOnFake makes, with nothing drawn before it, so the
  // terminal output must stay empty while the report and the log line come out apart from it: the
  // report ends in CR LF, the log line in LF alone.
  RunResult result = RunOnFake(fake, [] { Fail(150, kAtCreateAppFile); });
  EXPECT_EQ(result.status, 150);
  EXPECT_EQ(result.report, "Runtime error 150 at 0002:0010.\r\n");
  EXPECT_TRUE(fake.terminal_output.empty());  // the report is not drawn through the console
  EXPECT_EQ(fake.failure_log,
            "qorapp: Runtime error 150 at 0002:0010: write-protected, creating the application "
            "file\n");
}

TEST(FailureReport, TheLogLineSaysItInPlainWords) {
  struct Case {
    int number;
    Location location;
    const char* cause;
    std::string line;
  };
  // 162 appears with a cause and without: the cause replaces only the words of the error number,
  // and the place is still named after it.
  const std::vector<Case> cases = {
      {101, kAtWriteAppFile, nullptr,
       "qorapp: Runtime error 101 at 0002:0020: disk full, writing the application file\n"},
      {162, kAtCreateAppFile, "every numbered name of the two letters is taken",
       "qorapp: Runtime error 162 at 0002:0010: every numbered name of the two letters is "
       "taken, creating the application file\n"},
      {6, kAtOpenTerminal, nullptr,
       "qorapp: Runtime error 006 at 0001:0010: invalid handle, opening the "
       "terminal\n"},
      {160, kAtCloseAppFile, nullptr,
       "qorapp: Runtime error 160 at 0002:0030: write fault, closing the application file\n"},
      {162, kAtCreateAppFile, nullptr,
       "qorapp: Runtime error 162 at 0002:0010: general failure, creating the application "
       "file\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureLogLine(c.number, c.location, c.cause), c.line);
}

// What was drawn before a failure reaches the terminal before the report ends the run.
TEST(FailureReport, WhatWasDrawnIsHandedOverFirst) {
  FakeFormSystem fake;
  RunResult result = RunOnFake(fake, [] {
    PrepareConsole();
    WriteText("answer");
    WriteLineEnd();
    Fail(101, kAtWriteAppFile);
  });
  EXPECT_EQ(result.status, 101);
  // The word and its CR LF are 8 bytes, so finding them 8 before the end means that they are the
  // last thing drawn: nothing, the report included, may follow them on the terminal.
  EXPECT_EQ(fake.terminal_output.find("answer\r\n"), fake.terminal_output.size() - 8);
}

TEST(DosErrorNumber, MapsEachErrnoOfTheTable) {
  struct Case {
    int errno_value;
    int number;
  };
  // EIO is left out because it alone depends on the operation; the last row holds values outside
  // the table, which must give 162.
  const Case cases[] = {
      {ENOENT, 2},   {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {ELOOP, 3},   {EMFILE, 4},  {ENFILE, 4},
      {EACCES, 5},   {EPERM, 5},    {EISDIR, 5},       {ETXTBSY, 5}, {EBADF, 6},   {ENOMEM, 8},
      {ENOSPC, 101}, {EDQUOT, 101}, {EFBIG, 101},      {EROFS, 150}, {ENXIO, 152}, {ENODEV, 152},
      {EINVAL, 162}, {EEXIST, 162}, {EAGAIN, 162},     {0, 162},
  };
  for (const Case& c : cases) {
    // Each errno is tried with all four operations, to show that the direction changes nothing for
    // it.
    for (FileOperation operation : {FileOperation::kOpen, FileOperation::kWrite,
                                    FileOperation::kClose, FileOperation::kRead}) {
      EXPECT_EQ(DosErrorNumber(c.errno_value, operation), c.number) << "errno " << c.errno_value;
    }
  }
}

TEST(DosErrorNumber, EioDependsOnTheDirection) {
  EXPECT_EQ(DosErrorNumber(EIO, FileOperation::kWrite), 160);
  EXPECT_EQ(DosErrorNumber(EIO, FileOperation::kClose), 160);  // a close writes back
  EXPECT_EQ(DosErrorNumber(EIO, FileOperation::kRead), 161);
}

}  // namespace

}  // namespace qor
