// The application file through whole runs on the fake system: its exact bytes, its name, the
// 128-byte pieces it reaches the file system in, and what is left of it when a run ends early.
#include "form/appfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "form/run_end.h"
#include "form/run_state.h"
#include "form/screen.h"
#include "tests/support/application_fixtures.h"
#include "tests/support/fake_form_system.h"

namespace qor {

namespace {

// An applicant who answers no everywhere and leaves every text question empty. An empty yes/no
// answer makes the reader wait for one more line, which it discards: the "DISCARDED" lines.
void TypeNoApplicant(FakeFormSystem& fake) {
  fake.TypeLines({"y", "",          "",     "",  "", "",          "",   "DISCARDED", "",  "n",
                  "",  "DISCARDED", " yes", "n", "", "DISCARDED", " y", "no",        "N", "x"});
}

// The same rows as the shortest applicant's file with an empty alias.
const std::string kNoApplicantFile = ShortApplicantFile("");

// The file holds its text in pieces of 128 bytes, the last one handed over at the close.
void ExpectHandedOverIn128BytePieces(const FakeFormSystem& fake, size_t file_size) {
  ASSERT_FALSE(fake.file_write_sizes.empty());
  size_t total = 0;
  for (size_t i = 0; i < fake.file_write_sizes.size(); ++i) {
    if (i + 1 < fake.file_write_sizes.size()) {
      EXPECT_EQ(fake.file_write_sizes[i], 128) << i;
    }
    total += size_t(fake.file_write_sizes[i]);
  }
  EXPECT_GT(fake.file_write_sizes.back(), 0);
  EXPECT_LE(fake.file_write_sizes.back(), 128);
  EXPECT_EQ(total, file_size);
}

TEST(ApplicationFile, AnApplicantSayingYesEverywhereGetsTheWholeFileByteForByte) {
  FakeFormSystem fake;
  fake.TypeLines(YesApplicantLines());
  // Closed and complete before the credit line starts to move.
  std::string file_at_first_frame;
  bool open_at_first_frame = true;
  fake.on_sleep = [&] {
    if (fake.sleep_deadlines.size() != 1) return;
    file_at_first_frame = fake.files["Ze-qor.APP"].bytes;
    open_at_first_frame = fake.files["Ze-qor.APP"].open;
  };
  RunResult result = RunFormOnFake(fake);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.report, "");
  ASSERT_EQ(fake.created, std::vector<std::string>{"Ze-qor.APP"});
  EXPECT_EQ(fake.files["Ze-qor.APP"].bytes, YesApplicantFile());
  EXPECT_FALSE(fake.files["Ze-qor.APP"].open);
  EXPECT_EQ(file_at_first_frame, YesApplicantFile());
  EXPECT_FALSE(open_at_first_frame);
  ExpectHandedOverIn128BytePieces(fake, YesApplicantFile().size());
  EXPECT_EQ(ScreenRowTrimmed(11), "  ■ The name of the file is : Ze-qor.APP");
}

TEST(ApplicationFile, AnApplicantSayingNoEverywhereGetsTheShortBlocksAndEmptyRows) {
  FakeFormSystem fake;
  TypeNoApplicant(fake);
  RunResult result = RunFormOnFake(fake);
  EXPECT_EQ(result.status, 0);
  ASSERT_EQ(fake.created, std::vector<std::string>{"__-qor.APP"});
  EXPECT_EQ(fake.files["__-qor.APP"].bytes, kNoApplicantFile);
  EXPECT_TRUE(fake.input.empty()) << "every scripted line, the discarded ones too, was read";
  ExpectHandedOverIn128BytePieces(fake, kNoApplicantFile.size());
  EXPECT_EQ(kNoApplicantFile.find('\x1A'), std::string::npos);
}

struct NameCase {
  const char* typed;      // the alias as typed, UTF-8
  const char* file_name;  // the name the file system gets
  const char* shown;      // the name in the upload notice, UTF-8
};

TEST(ApplicationFile, TheNameComesFromTheFirstTwoAliasPositionsAndStaysInTheDirectory) {
  const std::string alias30 = "abcdefghijklmnopqrstuvwxyz0123";
  const NameCase cases[] = {
      {"Zed", "Ze-qor.APP", "Ze-qor.APP"},
      {"Ze", "Ze-qor.APP", "Ze-qor.APP"},
      {"zed", "ze-qor.APP", "ze-qor.APP"},  // letter case as typed
      {alias30.c_str(), "ab-qor.APP", "ab-qor.APP"},
      {"Z", "Z_-qor.APP", "Z_-qor.APP"},
      {"", "__-qor.APP", "__-qor.APP"},
      {"a/b", "a_-qor.APP", "a_-qor.APP"},
      {"/etc", "_e-qor.APP", "_e-qor.APP"},
      {"//", "__-qor.APP", "__-qor.APP"},
      {"c:x", "c_-qor.APP", "c_-qor.APP"},
      {":)", "_)-qor.APP", "_)-qor.APP"},
      {"\\\\server", "__-qor.APP", "__-qor.APP"},
      {"x\\", "x_-qor.APP", "x_-qor.APP"},
      {"..", "..-qor.APP", "..-qor.APP"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t-qor.APP", "ét-qor.APP"},  // é is 0x82, named in UTF-8
      {"\xCE\xA9\xE2\x96\x88", "\xCE\xA9\xE2\x96\x88-qor.APP", "Ω█-qor.APP"},
  };
  for (const NameCase& name : cases) {
    SCOPED_TRACE(std::string("alias \"") + name.typed + "\"");
    FakeFormSystem fake;
    fake.TypeLines(ShortApplicantLines(name.typed));
    RunResult result = RunFormOnFake(fake);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(fake.created, std::vector<std::string>{name.file_name});
    EXPECT_EQ(ScreenRowTrimmed(11), std::string("  ■ The name of the file is : ") + name.shown);
  }
}

// Where files are created only new (a door with many callers), a taken name gives the next
// numbered one, and the upload notice shows the name made; the other files stay as they were.
TEST(ApplicationFile, ADoorTakesTheNextFreeNumberedName) {
  struct Case {
    std::vector<std::string> taken;
    std::string made;
  };
  const std::vector<Case> cases = {
      {{}, "Ze-qor.APP"},
      {{"Ze-qor.APP"}, "Ze-qor2.APP"},
      {{"Ze-qor.APP", "Ze-qor2.APP", "Ze-qor3.APP"}, "Ze-qor4.APP"},
      {{"Ze-qor2.APP"}, "Ze-qor.APP"},
      {{"Ze-qor.APP", "Ze-qor3.APP"}, "Ze-qor2.APP"},
      {{"ze-qor.APP"}, "Ze-qor.APP"},  // another name where letter case counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.made);
    FakeFormSystem fake;
    fake.create_new = true;
    for (const std::string& name : c.taken) fake.files[name] = {"another caller's", false};
    fake.TypeLines(ShortApplicantLines("Zed"));
    RunResult result = RunFormOnFake(fake);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(fake.created, std::vector<std::string>{c.made});
    EXPECT_EQ(fake.files[c.made].bytes, ShortApplicantFile("Zed"));
    for (const std::string& name : c.taken) EXPECT_EQ(fake.files[name].bytes, "another caller's");
    EXPECT_EQ(ScreenRowTrimmed(11), "  ■ The name of the file is : " + c.made);
  }
  // Every name taken: the create fails as any other create does, and nothing is written.
  FakeFormSystem full;
  full.create_new = true;
  full.every_name_taken = true;
  full.TypeLines(ShortApplicantLines("Zed"));
  RunResult result = RunFormOnFake(full);
  EXPECT_EQ(result.status, 162);
  EXPECT_EQ(result.report, RuntimeErrorReport(162, "0002:0010"));
  EXPECT_NE(full.failure_log.find("every numbered name of the two letters is taken"),
            std::string::npos);
  EXPECT_TRUE(full.created.empty());
  EXPECT_LT(full.looked_up.size(), 70u);
}

// With thousands of files of the prefix, the free name is found in a few looks, not one look a
// name; a name another caller makes between the look and the create is passed over upwards.
TEST(ApplicationFile, ADoorFindsAFreeNumberAmongThousandsInAFewLooks) {
  auto name = [](int number) {
    return number == 1 ? std::string("Ze-qor.APP") : "Ze-qor" + std::to_string(number) + ".APP";
  };
  struct Case {
    const char* what;
    int taken;                    // names 1 to this stand
    std::vector<int> made_since;  // made by others between the look and the create
    std::vector<int> gaps;        // freed again below the last
    int made;
  };
  const std::vector<Case> cases = {
      {"10,000 taken", 10000, {}, {}, 10001},
      {"a power of two", 4096, {}, {}, 4097},
      {"one below a power of two", 4095, {}, {}, 4096},
      {"collisions on the way up", 100, {101, 102, 103}, {}, 104},
      {"a gap far below is left", 10000, {}, {17}, 10001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFormSystem fake;
    fake.create_new = true;
    for (int n = 1; n <= c.taken; ++n) fake.files[name(n)] = {"another caller's", false};
    for (int n : c.gaps) fake.files.erase(name(n));
    for (int n : c.made_since) fake.made_since.insert(name(n));
    fake.TypeLines(ShortApplicantLines("Zed"));
    RunResult result = RunFormOnFake(fake);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(fake.created, std::vector<std::string>{name(c.made)});
    EXPECT_EQ(fake.files[name(c.made)].bytes, ShortApplicantFile("Zed"));
    EXPECT_LE(fake.looked_up.size(), 30u);
  }
}

TEST(ApplicationFile, TheAliasRowHoldsTheWholeAliasUpToThirtyCharacters) {
  struct {
    std::string typed;
    std::string row;
  } cases[] = {
      {"abcdefghijklmnopqrstuvwxyz0123", "Alias : abcdefghijklmnopqrstuvwxyz0123"},
      {"abcdefghijklmnopqrstuvwxyz0123456789", "Alias : abcdefghijklmnopqrstuvwxyz0123"},
      {" Ze d ", "Alias :  Ze d "},
      {"Z", "Alias : Z"},
  };
  for (const auto& alias : cases) {
    SCOPED_TRACE(alias.typed);
    FakeFormSystem fake;
    fake.TypeLines(ShortApplicantLines(alias.typed));
    EXPECT_EQ(RunFormOnFake(fake).status, 0);
    ASSERT_EQ(fake.created.size(), 1u);
    std::string expected =
        FileLines({"", kBanner, "", "\xFE Personal Info \xFE", alias.row, "FullName : "});
    EXPECT_EQ(fake.files[fake.created[0]].bytes.substr(0, expected.size()), expected);
  }
}

struct ErrnoCase {
  int errno_value;
  int number;
};

// The errno table of the platform, for a failed write (EIO is a write fault here).
const ErrnoCase kErrnoTable[] = {
    {ENOENT, 2},   {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {ELOOP, 3},   {EMFILE, 4},  {ENFILE, 4},
    {EACCES, 5},   {EPERM, 5},    {EISDIR, 5},       {ETXTBSY, 5}, {EBADF, 6},   {ENOMEM, 8},
    {ENOSPC, 101}, {EDQUOT, 101}, {EFBIG, 101},      {EROFS, 150}, {ENXIO, 152}, {ENODEV, 152},
    {EIO, 160},    {EINVAL, 162}, {EAGAIN, 162},
};

TEST(ApplicationFileFailure, AFailedCreateEndsTheRunRightAfterTheAlias) {
  for (const ErrnoCase& failure : kErrnoTable) {
    if (failure.errno_value == EIO) continue;  // a write fault, not a create's error
    SCOPED_TRACE(failure.errno_value);
    FakeFormSystem fake;
    fake.create_errno = failure.errno_value;
    fake.TypeLines(YesApplicantLines());
    RunResult result = RunFormOnFake(fake);
    EXPECT_EQ(result.status, failure.number);
    EXPECT_EQ(result.report, RuntimeErrorReport(failure.number, "0002:0010"));
    EXPECT_TRUE(fake.files.empty());
    EXPECT_TRUE(fake.file_write_sizes.empty());
    // Only the apply and alias answers were read; no personal question was drawn.
    EXPECT_EQ(fake.input.size(), 27u);
    EXPECT_EQ(fake.terminal_output.find("Full"), std::string::npos);
  }
}

TEST(ApplicationFileFailure, AFailedWriteEndsTheRunWithTheFileAsFarAsItWasHandedOver) {
  for (const ErrnoCase& failure : kErrnoTable) {
    SCOPED_TRACE(failure.errno_value);
    FakeFormSystem fake;
    fake.fail_write_number = 1;  // the second 128-byte piece
    fake.fail_write_errno = failure.errno_value;
    fake.TypeLines(YesApplicantLines());
    RunResult result = RunFormOnFake(fake);
    EXPECT_EQ(result.status, failure.number);
    EXPECT_EQ(result.report, RuntimeErrorReport(failure.number, "0002:0020"));
    EXPECT_EQ(fake.files["Ze-qor.APP"].bytes, YesApplicantFile().substr(0, 128));
    EXPECT_EQ(fake.file_write_sizes, (std::vector<int>{128, 128})) << "nothing after the failure";
    EXPECT_TRUE(fake.files["Ze-qor.APP"].open) << "not closed after a failure";
    EXPECT_FALSE(fake.input.empty()) << "the dialogue stopped at the failure";
  }
}

TEST(ApplicationFileFailure, AShortWriteIsADiskFull) {
  for (int failing : {0, 1, 2}) {
    SCOPED_TRACE(failing);
    FakeFormSystem fake;
    fake.fail_write_number = failing;
    fake.fail_write_errno = 0;  // stores half of what it was handed
    fake.TypeLines(YesApplicantLines());
    RunResult result = RunFormOnFake(fake);
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(result.report, RuntimeErrorReport(101, "0002:0020"));
    EXPECT_EQ(fake.files["Ze-qor.APP"].bytes, YesApplicantFile().substr(0, 128 * failing + 64));
    EXPECT_EQ(fake.file_write_sizes.size(), size_t(failing) + 1);
  }
}

TEST(ApplicationFileFailure, TheLastPieceFailingAtTheCloseIsAWriteFailure) {
  int pieces = int(YesApplicantFile().size() + 127) / 128;
  FakeFormSystem fake;
  fake.fail_write_number = pieces - 1;
  fake.fail_write_errno = ENOSPC;
  fake.TypeLines(YesApplicantLines());
  RunResult result = RunFormOnFake(fake);
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.report, RuntimeErrorReport(101, "0002:0020"));
  EXPECT_EQ(fake.files["Ze-qor.APP"].bytes, YesApplicantFile().substr(0, 128 * (pieces - 1)));
  EXPECT_TRUE(fake.input.empty());
  EXPECT_TRUE(fake.sleep_deadlines.empty()) << "no credits after a failure";
}

TEST(ApplicationFileFailure, AFailedCloseIsReportedAfterTheWholeTextWasHandedOver) {
  for (ErrnoCase failure :
       {ErrnoCase{EIO, 160}, ErrnoCase{EBADF, 6}, ErrnoCase{EDQUOT, 101}, ErrnoCase{EINTR, 162}}) {
    SCOPED_TRACE(failure.errno_value);
    FakeFormSystem fake;
    fake.close_errno = failure.errno_value;
    fake.TypeLines(YesApplicantLines());
    RunResult result = RunFormOnFake(fake);
    EXPECT_EQ(result.status, failure.number);
    EXPECT_EQ(result.report, RuntimeErrorReport(failure.number, "0002:0030"));
    EXPECT_EQ(fake.files["Ze-qor.APP"].bytes, YesApplicantFile());
    EXPECT_TRUE(fake.sleep_deadlines.empty()) << "no credits after a failure";
    EXPECT_EQ(ScreenRowTrimmed(11), "") << "no upload notice after a failure";
  }
}

// Keys up to a question of the yes applicant; the rows its answers gave, as the file must hold
// them after an early end there.
struct EarlyEndCase {
  const char* where;
  size_t answered;  // lines of the yes applicant typed before the end
  std::string file;
};

TEST(ApplicationFileEarlyEnd, CtrlBreakOrAHangupHandsOverEveryRowAnswered) {
  std::vector<std::string> lines;
  {
    FakeFormSystem script;
    script.TypeLines(YesApplicantLines());
    for (const auto& chunk : script.input) lines.push_back(chunk.bytes);
  }
  auto prefix_through = [](std::string_view last_line) {
    size_t end = YesApplicantFile().find(std::string(last_line) + "\r\n");
    return YesApplicantFile().substr(0, end + last_line.size() + 2);
  };
  const EarlyEndCase cases[] = {
      {"at the birth date", 3, prefix_through("FullName : Ren\x82 Dupont")},
      {"at the board name", 10, prefix_through("\xFE Sysop Info \xFE")},
      {"at the password", 15, prefix_through("Mailer : Hermes")},
      {"at the last role", 28, prefix_through("VGA/GiF  : Yah!")},
  };
  for (const EarlyEndCase& end : cases) {
    for (bool hangup : {false, true}) {
      SCOPED_TRACE(std::string(end.where) + (hangup ? ", hangup" : ", Ctrl-Break"));
      FakeFormSystem fake;
      for (size_t i = 0; i < end.answered; ++i) fake.Type(lines[i]);
      if (!hangup) fake.Type("typed but not end\x1C");
      // A hangup: the script is used up, the next read finds the terminal gone.
      RunResult result = RunFormOnFake(fake);
      EXPECT_EQ(result.status, 255);
      EXPECT_EQ(result.report, "");
      EXPECT_EQ(fake.files["Ze-qor.APP"].bytes, end.file);
      EXPECT_TRUE(fake.files["Ze-qor.APP"].open) << "the program does not close it";
      if (!hangup) {
        EXPECT_NE(fake.terminal_output.find("^C\r\n"), std::string::npos);
      }
    }
  }
}

TEST(ApplicationFileEarlyEnd, NothingIsHandedOverAgainAfterAFileError) {
  // The second piece fails; a Ctrl-Break can no longer come, but a hangup on the terminal after
  // the report must not write the buffer either: the file stays at its first piece.
  FakeFormSystem fake;
  fake.fail_write_number = 1;
  fake.fail_write_errno = EIO;
  fake.TypeLines(YesApplicantLines());
  RunResult result = RunFormOnFake(fake);
  EXPECT_EQ(result.status, 160);
  HandOverAppFileBuffer();
  EXPECT_EQ(fake.file_write_sizes.size(), 2u);
  EXPECT_EQ(fake.files["Ze-qor.APP"].bytes, YesApplicantFile().substr(0, 128));
}

}  // namespace

}  // namespace qor
