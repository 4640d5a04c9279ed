// The interpreter in-process on the fake system: RENAME as on DOS, and the program a /C FILE
// command becomes.
#include "launcher/interpreter/command_interpreter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/fake_launcher_system.h"

namespace {

using Words = std::vector<std::string>;
using Kind = FakeLauncherSystem::Kind;

class InterpreterTest : public testing::Test {
 protected:
  void SetUp() override { System = &fake; }
  void TearDown() override { System = nullptr; }

  // Runs the interpreter as "qorcmd WORDS..." in /w.
  int Run(const Words& words) {
    std::vector<std::string> argv = {"/bin/qorcmd"};
    argv.insert(argv.end(), words.begin(), words.end());
    std::vector<char*> pointers;
    for (std::string& word : argv) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return RunInterpreter(int(argv.size()), pointers.data());
  }

  // The names in /w, a directory's with "/" at its end.
  Words Names() const {
    Words names;
    for (const auto& [path, kind] : fake.files) {
      if (path.compare(0, 3, "/w/") != 0) continue;
      names.push_back(path.substr(3) + (kind == Kind::kDirectory ? "/" : ""));
    }
    return names;
  }

  FakeLauncherSystem fake;
};

struct RenameCase {
  const char* title;
  Words before;  // names in /w; "/" at the end: a directory
  Words words;
  int status;
  std::string output;
  Words after;
};

const RenameCase kRenameCases[] = {
    {"RENAME renames",
     {"qorply.dat"},
     {"/C", "RENAME", "qorply.dat", "qorply.exe"},
     0,
     "",
     {"qorply.exe"}},
    {"REN and /c in any letter case; the old name found ignoring case",
     {"QorPly.DAT"},
     {"/c", "rEn", "qorply.dat", "qorply.exe"},
     0,
     "",
     {"qorply.exe"}},
    {"of several spellings the smallest name is renamed",
     {"qorply.dat", "QORPLY.dat"},
     {"/C", "RENAME", "Qorply.Dat", "qorply.exe"},
     0,
     "",
     {"qorply.dat", "qorply.exe"}},
    {"the exact spelling before a smaller one",
     {"qorply.dat", "QORPLY.dat"},
     {"/C", "RENAME", "qorply.dat", "qorply.exe"},
     0,
     "",
     {"QORPLY.dat", "qorply.exe"}},
    {"a new spelling of the same name",
     {"qorply.dat"},
     {"/C", "REN", "qorply.dat", "QORPLY.DAT"},
     0,
     "",
     {"QORPLY.DAT"}},
    {"a missing old name",
     {"other.dat"},
     {"/C", "RENAME", "qorply.dat", "qorply.exe"},
     1,
     "File not found - qorply.dat\r\n",
     {"other.dat"}},
    {"a directory is not a file",
     {"qorply.dat/"},
     {"/C", "RENAME", "qorply.dat", "qorply.exe"},
     1,
     "File not found - qorply.dat\r\n",
     {"qorply.dat/"}},
    {"an existing new name is never replaced",
     {"qorply.dat", "qorply.exe"},
     {"/C", "RENAME", "qorply.dat", "qorply.exe"},
     1,
     "Duplicate file name - qorply.exe\r\n",
     {"qorply.dat", "qorply.exe"}},
    {"nor one spelt otherwise",
     {"qorply.dat", "QORPLY.EXE"},
     {"/C", "RENAME", "qorply.dat", "qorply.exe"},
     1,
     "Duplicate file name - qorply.exe\r\n",
     {"QORPLY.EXE", "qorply.dat"}},
    {"nor a directory",
     {"qorply.dat", "qorply.exe/"},
     {"/C", "RENAME", "qorply.dat", "qorply.exe"},
     1,
     "Duplicate file name - qorply.exe\r\n",
     {"qorply.dat", "qorply.exe/"}},
    {"one name only",
     {"qorply.dat"},
     {"/C", "RENAME", "qorply.dat"},
     1,
     "Invalid number of parameters\r\n",
     {"qorply.dat"}},
    {"names of the current directory only",
     {"qorply.dat", "sub/"},
     {"/C", "RENAME", "qorply.dat", "sub/qorply.exe"},
     1,
     "Invalid file name\r\n",
     {"qorply.dat", "sub/"}},
    {"an empty name",
     {"qorply.dat"},
     {"/C", "RENAME", "qorply.dat", ""},
     1,
     "Invalid file name\r\n",
     {"qorply.dat"}},
    {"no /C",
     {"qorply.dat"},
     {"RENAME", "qorply.dat", "qorply.exe"},
     2,
     "Usage: qorcmd /C RENAME old new, or qorcmd /C program [arguments]\r\n",
     {"qorply.dat"}},
    {"/C alone does nothing", {"qorply.dat"}, {"/C"}, 0, "", {"qorply.dat"}},
};

TEST_F(InterpreterTest, RenameWorksAsOnDos) {
  for (const RenameCase& test : kRenameCases) {
    SCOPED_TRACE(test.title);
    fake = FakeLauncherSystem();
    fake.Add("/w/");
    for (const std::string& name : test.before) fake.Add("/w/" + name);
    EXPECT_EQ(Run(test.words), test.status);
    EXPECT_EQ(fake.output, test.output);
    Words after = test.after;
    std::sort(after.begin(), after.end());
    EXPECT_EQ(Names(), after);
    EXPECT_TRUE(fake.started.empty());
    EXPECT_TRUE(fake.became.empty());
  }
}

// Where the file system cannot refuse a rename itself, the interpreter still never replaces a
// file that is there when it looks.
TEST_F(InterpreterTest, RenameWithoutTheFileSystemsRefusalStillNeverReplaces) {
  for (int unsupported : {EINVAL, ENOSYS, EOPNOTSUPP}) {
    SCOPED_TRACE(unsupported);
    fake = FakeLauncherSystem();
    fake.rename_noreplace_error = unsupported;
    fake.Add("/w/qorply.dat");
    EXPECT_EQ(Run({"/C", "RENAME", "qorply.dat", "qorply.exe"}), 0);
    EXPECT_EQ(Names(), (Words{"qorply.exe"}));
    EXPECT_EQ(fake.output, "");
  }
}

struct FileCase {
  const char* title;
  Words words;
  Words became;
};

const FileCase kFileCases[] = {
    {"a program with its arguments, blanks and all",
     {"/C", "/bin/prog", "one two", "three"},
     {"/bin/prog", "one two", "three"}},
    {"a batch file through the shell, in any letter case",
     {"/C", "/w/my job.Bat", "qordisk.dat"},
     {"/bin/sh", "/w/my job.Bat", "qordisk.dat"}},
};

TEST_F(InterpreterTest, AFileCommandBecomesTheProgram) {
  for (const FileCase& test : kFileCases) {
    SCOPED_TRACE(test.title);
    fake = FakeLauncherSystem();
    EXPECT_EQ(Run(test.words), 0);
    EXPECT_EQ(fake.became, test.became);
    EXPECT_EQ(fake.output, "");
  }
}

TEST_F(InterpreterTest, AFileThatCannotBeRunIsABadCommand) {
  fake.become_error = ENOENT;
  EXPECT_EQ(Run({"/C", "/w/missing", "x"}), 1);
  EXPECT_EQ(fake.output, "Bad command or file name\r\n");
}

}  // namespace
