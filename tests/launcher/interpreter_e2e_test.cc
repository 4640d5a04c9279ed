// qorcmd for real, in a temporary directory: RENAME as on DOS, and running a program or a batch
// file with its arguments.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

using Files = std::map<std::string, std::string>;  // name to content; "/" at the end: directory

// A name ending in "/" becomes a directory and its content is ignored. The map hands the names
// over in byte order, so "sub/" would be made before "sub/x".
void MakeFiles(const std::string& directory, const Files& files) {
  for (const auto& [name, content] : files) {
    if (name.back() == '/') {
      mkdir((directory + "/" + name).c_str(), 0755);
    } else {
      WriteFile(directory + "/" + name, content);
    }
  }
}

// The reverse of MakeFiles: a directory comes back with "/" added and empty content, so the result
// can be compared directly with the map a test started from. It does not descend, so what lies
// inside a subdirectory goes unseen.
Files ReadFiles(const std::string& directory) {
  Files files;
  for (const std::string& name : ListDirectory(directory)) {
    struct stat status;
    stat((directory + "/" + name).c_str(), &status);
    if (S_ISDIR(status.st_mode)) {
      files[name + "/"] = "";
    } else {
      files[name] = ReadFile(directory + "/" + name);
    }
  }
  return files;
}

// words follow the program's path, which is argument 0. Only the test of another owner's directory
// passes a uid and its own copy of the program; the others run the built qorcmd with the defaults.
ChildResult RunInterpreter(const std::string& directory, const std::vector<std::string>& words,
                           int uid = -1, const std::string& program = QORCMD_PATH) {
  ChildOptions options;
  options.uid = uid;
  options.directory = directory;
  options.arguments = {program};
  options.arguments.insert(options.arguments.end(), words.begin(), words.end());
  options.environment = {"PATH=/usr/bin:/bin"};
  options.timeout_ms = 10000;
  return RunChild(options);
}

// One run of qorcmd in a fresh directory: before is laid out, words are passed, then status,
// output and the files left must all match exactly. The contents matter as much as the names, as
// they tell which of two files was moved.
struct RenameCase {
  const char* title;
  Files before;
  std::vector<std::string> words;
  int status;
  std::string output;
  Files after;
};

// Status 0 goes with no output, 1 with a DOS message and 2 with the usage line. In every failing
// case after equals before, so a refused rename must leave the directory as it was. The smallest
// name is meant in byte order: "QORPLY.dat" comes before "qorply.dat" because 'Q' is 0x51 and 'q'
// is 0x71, so the file holding "upper" is the one renamed. A new name that differs from the old
// only in letter case does not count as a duplicate.
const RenameCase kRenameCases[] = {
    {"RENAME renames",
     {{"qorply.dat", "program"}},
     {"/C", "RENAME", "qorply.dat", "qorply.exe"},
     0,
     "",
     {{"qorply.exe", "program"}}},
    {"REN and /c in any letter case; the old name found ignoring case",
     {{"QorPly.DAT", "program"}},
     {"/c", "rEn", "qorply.dat", "qorply.exe"},
     0,
     "",
     {{"qorply.exe", "program"}}},
    {"of several spellings the smallest name is renamed",
     {{"qorply.dat", "lower"}, {"QORPLY.dat", "upper"}},
     {"/C", "RENAME", "Qorply.Dat", "qorply.exe"},
     0,
     "",
     {{"qorply.dat", "lower"}, {"qorply.exe", "upper"}}},
    {"a new spelling of the same name",
     {{"qorply.dat", "program"}},
     {"/C", "REN", "qorply.dat", "QORPLY.DAT"},
     0,
     "",
     {{"QORPLY.DAT", "program"}}},
    {"a missing old name",
     {{"other.dat", "x"}},
     {"/C", "RENAME", "qorply.dat", "qorply.exe"},
     1,
     "File not found - qorply.dat\r\n",
     {{"other.dat", "x"}}},
    {"a directory is not a file",
     {{"qorply.dat/", ""}},
     {"/C", "RENAME", "qorply.dat", "qorply.exe"},
     1,
     "File not found - qorply.dat\r\n",
     {{"qorply.dat/", ""}}},
    {"an existing new name is never replaced",
     {{"qorply.dat", "program"}, {"qorply.exe", "kept"}},
     {"/C", "RENAME", "qorply.dat", "qorply.exe"},
     1,
     "Duplicate file name - qorply.exe\r\n",
     {{"qorply.dat", "program"}, {"qorply.exe", "kept"}}},
    {"nor one spelt otherwise",
     {{"qorply.dat", "program"}, {"QORPLY.EXE", "kept"}},
     {"/C", "RENAME", "qorply.dat", "qorply.exe"},
     1,
     "Duplicate file name - qorply.exe\r\n",
     {{"qorply.dat", "program"}, {"QORPLY.EXE", "kept"}}},
    {"nor a directory",
     {{"qorply.dat", "program"}, {"qorply.exe/", ""}},
     {"/C", "RENAME", "qorply.dat", "qorply.exe"},
     1,
     "Duplicate file name - qorply.exe\r\n",
     {{"qorply.dat", "program"}, {"qorply.exe/", ""}}},
    {"one name only",
     {{"qorply.dat", "program"}},
     {"/C", "RENAME", "qorply.dat"},
     1,
     "Invalid number of parameters\r\n",
     {{"qorply.dat", "program"}}},
    {"names of the current directory only",
     {{"qorply.dat", "program"}, {"sub/", ""}},
     {"/C", "RENAME", "qorply.dat", "sub/qorply.exe"},
     1,
     "Invalid file name\r\n",
     {{"qorply.dat", "program"}, {"sub/", ""}}},
    {"no /C",
     {{"qorply.dat", "program"}},
     {"RENAME", "qorply.dat", "qorply.exe"},
     2,
     "Usage: qorcmd /C RENAME old new, or qorcmd /C program [arguments]\r\n",
     {{"qorply.dat", "program"}}},
};

TEST(Interpreter, RenameWorksAsOnDos) {
  for (const RenameCase& test : kRenameCases) {
    SCOPED_TRACE(test.title);
    TempDir work;
    MakeFiles(work.path, test.before);
    ChildResult result = RunInterpreter(work.path, test.words);
    // The number printed on failure is the raw wait status, not the exit status: on Linux an exit
    // with 2 shows as 512.
    EXPECT_TRUE(result.ExitedWith(test.status)) << result.wait_status;
    EXPECT_EQ(result.output, test.output);
    EXPECT_EQ(ReadFiles(work.path), test.after);
  }
}

// In a directory that the user may change but does not own, the listing may not leave the
// directory's access time alone, and still lists it.
TEST(Interpreter, RenameWorksInADirectoryOfAnotherOwner) {
  // Only root may switch the child to another user id, and without that the directory would belong
  // to the user who runs qorcmd.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of its own";
  // The id lies between 61000 and 61999: process 12345 gives 61345. Tests running side by side get
  // different users unless their process ids agree in the last three digits.
  const int user = 61000 + int(getpid() % 1000);
  // qorcmd runs from a copy that the user may reach: the build tree may lie in a directory of
  // root's alone.
  TempDir bin;
  // The other user needs search permission on this directory to start the copy inside it.
  ASSERT_EQ(chmod(bin.path.c_str(), 0755), 0);
  const std::string program = bin.path + "/qorcmd";
  WriteFile(program, ReadFile(QORCMD_PATH), 0755);
  for (bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "the new name taken in another spelling" : "the new name free");
    TempDir work;
    // A rename needs write permission on the directory, not on the file, so the user can rename
    // files that root made. The mode has no sticky bit, which would keep renaming to the owners.
    ASSERT_EQ(chmod(work.path.c_str(), 0777), 0);
    Files before = {{"QorPly.dat", "program"}};
    // This differs from the wanted qorply.exe in letter case only, so a lookup of the exact name
    // would miss it; the clash shows only when the directory is listed.
    if (taken) before["QORPLY.EXE"] = "kept";
    MakeFiles(work.path, before);
    ChildResult result =
        RunInterpreter(work.path, {"/C", "RENAME", "qorply.dat", "qorply.exe"}, user, program);
    EXPECT_TRUE(result.ExitedWith(taken ? 1 : 0)) << result.wait_status;
    EXPECT_EQ(result.output, taken ? "Duplicate file name - qorply.exe\r\n" : "");
    Files after = taken ? before : Files{{"qorply.exe", "program"}};
    EXPECT_EQ(ReadFiles(work.path), after);
  }
}

// Prints its own path and each argument in brackets, so a word split at a blank or joined to the
// next would show. Status 3 is none that qorcmd gives by itself in these tests (0, 1 or 2), so it
// must come from the script.
constexpr char kEcho[] =
    "#!/bin/sh\nfor word in \"$0\" \"$@\"; do printf '[%s]' \"$word\"; done\nexit 3\n";

TEST(Interpreter, RunsAProgramWithItsArgumentsAndEndsWithItsStatus) {
  TempDir work;
  // The blank in the path, like the one in "one two", checks that words are passed on as they came
  // and not split again.
  std::string program = work.path + "/my program";
  WriteFile(program, kEcho, 0755);
  ChildResult result = RunInterpreter(work.path, {"/C", program, "one two", "three"});
  EXPECT_TRUE(result.ExitedWith(3)) << result.wait_status;
  EXPECT_EQ(result.output, "[" + program + "][one two][three]");
}

TEST(Interpreter, RunsABatchFileThroughTheShell) {
  TempDir work;
  // The mixed-case ending checks that a batch file is known by its extension in any letter case.
  // The script sees the full path as $0, blank included.
  std::string batch = work.path + "/my job.Bat";
  WriteFile(batch, kEcho, 0644);  // not executable
  ChildResult result = RunInterpreter(work.path, {"/C", batch, "qordisk.dat"});
  EXPECT_TRUE(result.ExitedWith(3)) << result.wait_status;
  EXPECT_EQ(result.output, "[" + batch + "][qordisk.dat]");
}

TEST(Interpreter, AFileThatCannotRunIsABadCommand) {
  TempDir work;
  WriteFile(work.path + "/text", "not a program\n", 0644);
  // Three causes with one answer: no such file, a file without execute permission or a batch
  // extension, and a directory. Status 1 and the message are the same for each.
  for (std::string file : {work.path + "/missing", work.path + "/text", work.path}) {
    SCOPED_TRACE(file);
    ChildResult result = RunInterpreter(work.path, {"/C", file, "x"});
    EXPECT_TRUE(result.ExitedWith(1)) << result.wait_status;
    EXPECT_EQ(result.output, "Bad command or file name\r\n");
  }
}

}  // namespace
