// qorrun and qorcmd for real under the mistakes that real set-ups have: a COMSPEC that names the
// launcher itself, directories that can be searched but not listed, batch files that cannot be
// run, and a QORPLY that is a DOS program. The tests that need permission bits to hold run the
// programs, copied where any user can reach them, as a user of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

using Names = std::vector<std::string>;

// Appends "ran" and its arguments to the file record.txt beside itself.
constexpr char kRecorder[] = "#!/bin/sh\necho \"ran $*\" >> \"${0%/*}/record.txt\"\n";

// A user no other test runs as, so that its process count is this test's alone.
int OwnUser() {
  return 61000 + int(getpid() % 1000);
}

std::string CopyOf(const std::string& from, const std::string& to) {
  WriteFile(to, ReadFile(from), 0755);
  return to;
}

class LauncherSetUp : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp makes 0700 directories: open them to the test's user.
    chmod(bin.path.c_str(), 0755);
    chmod(work.path.c_str(), 0777);
    qorrun = CopyOf(QORRUN_PATH, bin.path + "/qorrun");
    qorcmd = CopyOf(QORCMD_PATH, bin.path + "/qorcmd");
  }

  ChildResult Run(const std::vector<std::string>& arguments, const Names& environment, int uid = -1,
                  int process_limit = 0) {
    ChildOptions options;
    options.directory = work.path;
    options.arguments = arguments;
    options.environment = environment;
    options.uid = uid;
    options.process_limit = process_limit;
    options.timeout_ms = 20000;
    return RunChild(options);
  }

  std::string In(const std::string& name) const { return work.path + "/" + name; }

  TempDir bin;
  TempDir work;
  std::string qorrun;
  std::string qorcmd;
};

// COMSPEC names qorrun instead of qorcmd (or a link to it): without the check every level would
// start the launcher twice more, until the process limit. The run ends at once: QORPLY runs
// exactly once, nothing is renamed and nothing printed.
TEST_F(LauncherSetUp, AComspecNamingTheLauncherItselfStartsNothingUnderAProcessLimit) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of its own";
  ASSERT_EQ(symlink(qorrun.c_str(), (bin.path + "/command").c_str()), 0);
  for (std::string comspec : {qorrun, bin.path + "/command"}) {
    SCOPED_TRACE(comspec);
    std::remove(In("record.txt").c_str());
    WriteFile(In("QORPLY.EXE"), kRecorder, 0755);
    ChildResult result = Run({qorrun}, {"COMSPEC=" + comspec, "PATH=/usr/bin:/bin"}, OwnUser(), 8);
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(result.ExitedWith(0)) << result.wait_status;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(ReadFile(In("record.txt")), "ran qordisk.dat\n");
  }
}

// A current directory of mode 733: searched and written, never listed. RENAME finds the exact
// spelling of the old name there, and sees an existing new name.
TEST_F(LauncherSetUp, RenameInACurrentDirectoryThatCannotBeListed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of its own";
  std::string drop = work.path + "/drop";
  ASSERT_EQ(mkdir(drop.c_str(), 0733), 0);
  chmod(drop.c_str(), 0733);
  WriteFile(drop + "/qorply.dat", "program");
  WriteFile(drop + "/taken.exe", "kept");
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {{"/C", "REN", "qorply.dat", "qorply.exe"}, 0, ""},
      {{"/C", "REN", "qorply.exe", "taken.exe"}, 1, "Duplicate file name - taken.exe\r\n"},
      {{"/C", "REN", "QORPLY.EXE", "other.exe"}, 1, "File not found - QORPLY.EXE\r\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.words[2] + " " + test.words[3]);
    ChildOptions options;
    options.directory = drop;
    options.arguments = {qorcmd};
    options.arguments.insert(options.arguments.end(), test.words.begin(), test.words.end());
    options.environment = {"PATH=/usr/bin:/bin"};
    options.uid = OwnUser();
    ChildResult rename = RunChild(options);
    EXPECT_TRUE(rename.ExitedWith(test.status)) << rename.wait_status;
    EXPECT_EQ(rename.output, test.output);
  }
  EXPECT_EQ(ListDirectory(drop), (Names{"qorply.exe", "taken.exe"}));
  EXPECT_EQ(ReadFile(drop + "/qorply.exe"), "program");
  EXPECT_EQ(ReadFile(drop + "/taken.exe"), "kept");
}

// Notes into the current directory that it ran, and its arguments.
constexpr char kHereRecorder[] = "#!/bin/sh\necho \"ran $*\" >> record.txt\n";

// A PATH directory of mode 711: QORPLY.EXE there is found by its exact spelling.
TEST_F(LauncherSetUp, AProgramInAPathDirectoryThatCannotBeListedRuns) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of its own";
  std::string hidden = bin.path + "/hidden";
  ASSERT_EQ(mkdir(hidden.c_str(), 0711), 0);
  chmod(hidden.c_str(), 0711);
  WriteFile(hidden + "/QORPLY.EXE", kHereRecorder, 0755);
  ChildResult result =
      Run({qorrun}, {"COMSPEC=" + qorcmd, "PATH=" + hidden + ":/usr/bin:/bin"}, OwnUser());
  EXPECT_TRUE(result.ExitedWith(0)) << result.wait_status << " " << result.errors;
  EXPECT_EQ(ReadFile(In("record.txt")), "ran qordisk.dat\n");
  EXPECT_EQ(result.errors, "");
}

// A batch file that the shell could not run gives the interpreter's own message and status,
// never the shell's; one whose name begins with "-" runs as a file, not as options of the shell.
TEST_F(LauncherSetUp, BatchFilesThatCannotRunAndOneNamedLikeAnOption) {
  ASSERT_EQ(mkdir(In("dir.BAT").c_str(), 0755), 0);
  WriteFile(In("-x.BAT"), "echo \"ran $*\" > ran.txt\n");
  WriteFile(In("+x.bat"), "echo \"ran $*\" > ran-plus.txt\n");
  struct Case {
    const char* batch;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"nosuch.BAT", 1, "Bad command or file name\r\n"},
      {"dir.BAT", 1, "Bad command or file name\r\n"},
      {"-x.BAT", 0, ""},
      {"+x.bat", 0, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.batch);
    ChildResult result = Run({qorcmd, "/C", test.batch, "qordisk.dat"}, {"PATH=/usr/bin:/bin"});
    EXPECT_TRUE(result.ExitedWith(test.status)) << result.wait_status;
    EXPECT_EQ(result.output, test.output);
    EXPECT_EQ(result.errors, "");
  }
  EXPECT_EQ(ReadFile(In("ran.txt")), "ran qordisk.dat\n");
  EXPECT_EQ(ReadFile(In("ran-plus.txt")), "ran qordisk.dat\n");
}

// A current directory whose full name is longer than a path may be (PATH_MAX): the launcher
// cannot tell it, yet searches it, and starts QORPLY by a path relative to it. The directories
// are made, entered and removed by steps, as a user reaches them: no call is given the whole.
TEST_F(LauncherSetUp, ACurrentDirectoryBeyondTheLengthOfAPath) {
  const std::string part(200, 'd');
  std::string walk;
  for (int i = 0; i < 22; ++i) walk += "mkdir " + part + " && cd " + part + " && ";  // 4,422 bytes
  const std::string script =
      walk + "printf '#!/bin/sh\\necho \"ran $0 $*\" > ran.txt\\n' > qorply.dat && " +
      "chmod +x qorply.dat && { " + qorrun + "; echo \"status $?\"; ls; cat ran.txt; " +
      "cd \"$0\" && rm -rf " + part + "; }";
  // bash: its cd goes by the relative name, where dash's joins the whole long path.
  ChildResult result =
      Run({"/bin/bash", "-c", script, work.path}, {"COMSPEC=" + qorcmd, "PATH=/usr/bin:/bin"});
  EXPECT_TRUE(result.ExitedWith(0)) << result.wait_status << " " << result.errors;
  EXPECT_EQ(result.output, "status 0\nqorply.dat\nran.txt\nran ./qorply.exe qordisk.dat\n");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(ListDirectory(work.path), Names{});
}

// ---- A DOS QORPLY

// A .COM program: creates TAIL.TXT and writes its command tail (the count at 80h, the text at
// 81h of its program prefix) into it, then ends with code 0.
//   mov ah,3Ch / xor cx,cx / mov dx,name / int 21h / jc end     create TAIL.TXT
//   mov bx,ax / xor cx,cx / mov cl,[80h] / mov dx,81h
//   mov ah,40h / int 21h / mov ah,3Eh / int 21h                  write the tail, close
//   end: mov ax,4C00h / int 21h / name: db "TAIL.TXT",0
const std::string kTailCom(
    "\xB4\x3C\x31\xC9\xBA\x23\x01\xCD\x21\x72\x13\x89\xC3\x31\xC9\x8A\x0E\x80\x00\xBA\x81\x00"
    "\xB4\x40\xCD\x21\xB4\x3E\xCD\x21\xB8\x00\x4C\xCD\x21TAIL.TXT\x00",
    44);

// The same code as an MZ executable: a 32-byte header whose start (CS:IP) and stack (SS:SP) lie
// 10h paragraphs below the load segment, on the program prefix, so that the code runs at
// PSP:0100 exactly as the .COM does.
std::string TailExe() {
  size_t size = 32 + kTailCom.size();
  auto word = [](unsigned value) { return std::string{char(value & 0xFF), char(value >> 8)}; };
  std::string header = "MZ" + word(unsigned(size % 512)) + word(unsigned((size + 511) / 512)) +
                       word(0) + word(2) + word(0x1000) + word(0xFFFF) + word(0xFFF0) +
                       word(0xFFFE) + word(0) + word(0x0100) + word(0xFFF0) + word(0x1C) + word(0);
  header.resize(32, '\0');
  return header + kTailCom;
}

bool HaveDosBox() {
  return access("/usr/bin/dosbox", X_OK) == 0 || access("/usr/games/dosbox", X_OK) == 0;
}

// DOSBox without a display or sound, writing its configuration into a directory of the test.
Names DosBoxEnvironment(const std::string& home, const std::string& qorcmd) {
  return {"COMSPEC=" + qorcmd, "PATH=/usr/bin:/usr/games:/bin", "HOME=" + home,
          "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
}

// The DOS program gets the command tail " qordisk.dat" in DOSBox, the current directory as its
// drive C:; qorply.dat, an MZ executable, is renamed back afterwards.
TEST_F(LauncherSetUp, ADosQorplyRunsInDosBox) {
  if (!HaveDosBox()) GTEST_SKIP() << "dosbox (Debian package dosbox) is not installed";
  TempDir home;
  struct Case {
    const char* title;
    const char* name;
    std::string program;
    Names after;
  };
  const Case cases[] = {
      {"qorply.dat, an MZ executable", "qorply.dat", TailExe(), {"TAIL.TXT", "qorply.dat"}},
      {"a QORPLY.COM", "QORPLY.COM", kTailCom, {"QORPLY.COM", "TAIL.TXT"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.title);
    TempDir here;
    work.path.swap(here.path);
    WriteFile(In(test.name), test.program, 0644);  // DOS programs need no execute permission
    ChildResult result = Run({qorrun}, DosBoxEnvironment(home.path, qorcmd));
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(result.ExitedWith(0)) << result.wait_status << " " << result.errors;
    EXPECT_EQ(result.errors.find("qorrun:"), std::string::npos) << result.errors;
    EXPECT_EQ(ReadFile(In("TAIL.TXT")), " qordisk.dat");
    EXPECT_EQ(ListDirectory(work.path), test.after);
    work.path.swap(here.path);
  }
}

// Without DOSBox on PATH the launcher says what the program is and what to install; status 1.
TEST_F(LauncherSetUp, ADosQorplyWithoutDosBoxIsNamedOnStandardError) {
  WriteFile(In("qorply.dat"), TailExe(), 0644);
  ChildResult result = Run({qorrun}, {"COMSPEC=" + qorcmd, "PATH=" + bin.path});
  EXPECT_TRUE(result.ExitedWith(1)) << result.wait_status;
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "qorrun: " + In("qorply.exe") +
                               " is a DOS program: install DOSBox (Debian package dosbox) to run "
                               "it\n");
  EXPECT_EQ(ListDirectory(work.path), (Names{"qorply.dat"}));
}

}  // namespace
