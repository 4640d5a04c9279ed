// The interpreter in-process on the fake system: RENAME as on DOS, and the program a /C FILE
// command becomes.
#include "launcher/interpreter/command_interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/fake_launcher_system.h"

namespace qor {

namespace {

using Words = std::vector<std::string>;
using Kind = FakeLauncherSystem::Kind;

// Puts the fake system behind the global System, so that RunInterpreter runs in the test's own
// process: what it would do to files, output and the process is read back from the fake
// afterwards.
class InterpreterTest : public testing::Test {
 protected:
  void SetUp() override { System = &fake; }
  // The fake goes away with the fixture object, so the global must not keep pointing at it.
  void TearDown() override { System = nullptr; }

  // Runs the interpreter as "qorcmd WORDS..." in /w.
  int Run(const Words& words) {
    // Argument 0 has to be there: for a .BAT file RunFile writes over the two slots before the
    // file's name, which are argv[0] and argv[1] here.
    std::vector<std::string> argv = {"/bin/qorcmd"};
    argv.insert(argv.end(), words.begin(), words.end());
    std::vector<char*> pointers;
    // The pointers are taken only once every word is in argv, because a growing vector would move
    // the strings and leave them dangling.
    for (std::string& word : argv) pointers.push_back(word.data());
    // RunFile hands the tail of this array on to Become, which needs the null pointer at its end;
    // the count passed to RunInterpreter leaves it out.
    pointers.push_back(nullptr);
    return RunInterpreter(int(argv.size()), pointers.data());
  }

  // The names in /w, a directory's with "/" at its end.
  Words Names() const {
    Words names;
    for (const auto& [path, kind] : fake.files) {
      // Entries outside /w are skipped. The names come in the order of fake.files, and the tests
      // compare them in that order.
      if (path.compare(0, 3, "/w/") != 0) continue;
      names.push_back(path.substr(3) + (kind == Kind::kDirectory ? "/" : ""));
    }
    return names;
  }

  // Tests start afresh by assigning a new value to this object; its address stays the same, so the
  // pointer set in SetUp remains good.
  FakeLauncherSystem fake;
};

// One RENAME command line: the directory before it, and the status, exact output and directory
// expected after it.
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
    {"nor another spelling than the file renamed, where the new name differs only in case",
     {"qorply.dat", "QORPLY.DAT/"},
     {"/C", "REN", "qorply.dat", "Qorply.Dat"},
     1,
     "Duplicate file name - Qorply.Dat\r\n",
     {"QORPLY.DAT/", "qorply.dat"}},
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
    // Each case begins with an empty system, or files and output of the case before would count in
    // this one.
    fake = FakeLauncherSystem();
    fake.Add("/w/");
    for (const std::string& name : test.before) fake.Add("/w/" + name);
    EXPECT_EQ(Run(test.words), test.status);
    EXPECT_EQ(fake.output, test.output);
    Words after = test.after;
    // Sorted to match the order of Names(), so that a row may list its names in any order.
    std::sort(after.begin(), after.end());
    EXPECT_EQ(Names(), after);
    // RENAME is carried out by the interpreter itself: it neither starts a program nor becomes
    // one.
    EXPECT_TRUE(fake.started.empty());
    EXPECT_TRUE(fake.became.empty());
    // One listing answers for both names.
    EXPECT_LE(fake.listed.size(), 1u);
  }
}

// Where the file system cannot refuse a rename itself (NFS), a file that appears between the
// interpreter's look and its rename is still never replaced: a link refuses it.
TEST_F(InterpreterTest, RenameWithoutTheFileSystemsRefusalNeverReplacesAFileThatAppears) {
  // These are the three errors that CannotRefuse accepts, so each must lead from RenameNoReplace
  // on to Link.
  for (int unsupported : {EINVAL, ENOSYS, EOPNOTSUPP}) {
    SCOPED_TRACE(unsupported);
    fake = FakeLauncherSystem();
    fake.rename_noreplace_error = unsupported;
    fake.Add("/w/qorply.dat");
    // Link adds the new name and Unlink takes the old one away; if the second step were left out,
    // both names would show below.
    EXPECT_EQ(Run({"/C", "RENAME", "qorply.dat", "qorply.exe"}), 0);
    EXPECT_EQ(Names(), (Words{"qorply.exe"}));
    EXPECT_EQ(fake.output, "");

    fake = FakeLauncherSystem();
    fake.rename_noreplace_error = unsupported;
    fake.Add("/w/qorply.dat");
    // The listing does not see this file, so the early check finds the new name free. Link then
    // gives EEXIST, which is reported with the same message as a name found in the listing.
    fake.appears_before_change = "/w/qorply.exe";
    EXPECT_EQ(Run({"/C", "RENAME", "qorply.dat", "qorply.exe"}), 1);
    EXPECT_EQ(fake.output, "Duplicate file name - qorply.exe\r\n");
    EXPECT_EQ(Names(), (Words{"qorply.dat", "qorply.exe"}));
    // Counts the whole fake, not only what Names() shows of /w.
    EXPECT_EQ(fake.files.size(), 2u) << "the appeared file was replaced";
  }
}

// Without hard links as well (FAT), the interpreter looks just before renaming.
TEST_F(InterpreterTest, RenameWithoutRefusalOrLinksLooksBeforeRenaming) {
  // Two ways to say that there are no hard links: EOPNOTSUPP is covered by CannotRefuse, EPERM by
  // the separate test after Link.
  for (int no_links : {EPERM, EOPNOTSUPP}) {
    SCOPED_TRACE(no_links);
    for (bool taken : {false, true}) {
      fake = FakeLauncherSystem();
      fake.rename_noreplace_error = EINVAL;
      fake.link_error = no_links;
      fake.Add("/w/qorply.dat");
      if (taken) fake.Add("/w/qorply.exe");
      // With the new name free, RenameNoReplace and Link both fail, Exists finds nothing, and the
      // plain Rename does the work.
      EXPECT_EQ(Run({"/C", "RENAME", "qorply.dat", "qorply.exe"}), taken ? 1 : 0);
      Words after = taken ? Words{"qorply.dat", "qorply.exe"} : Words{"qorply.exe"};
      EXPECT_EQ(Names(), after);
    }
  }
}

// Link refusing for another reason than missing hard links is a refusal of the rename.
TEST_F(InterpreterTest, ALinkThatFailsOtherwiseRefusesTheRename) {
  fake.rename_noreplace_error = EINVAL;
  // EACCES is none of the errors that stand for missing links, so it is returned at once and the
  // plain Rename is never tried.
  fake.link_error = EACCES;
  fake.Add("/w/qorply.dat");
  EXPECT_EQ(Run({"/C", "RENAME", "qorply.dat", "qorply.exe"}), 1);
  EXPECT_EQ(fake.output, "Access denied - qorply.dat\r\n");
  EXPECT_EQ(Names(), (Words{"qorply.dat"}));
}

// A current directory that can be searched and written but not listed (mode 733): the exact
// spellings still work, for the old name and for the check of the new one.
TEST_F(InterpreterTest, RenameInADirectoryThatCannotBeListed) {
  struct Case {
    Words before;
    Words words;
    int status;
    std::string output;
    Words after;
  };
  // Without a listing there is no search by letter case: QORPLY.DAT alone is not found as
  // qorply.dat, although the same command finds it in a directory that can be listed.
  const Case cases[] = {
      {{"qorply.dat"}, {"/C", "REN", "qorply.dat", "qorply.exe"}, 0, "", {"qorply.exe"}},
      {{"qorply.dat", "qorply.exe"},
       {"/C", "REN", "qorply.dat", "qorply.exe"},
       1,
       "Duplicate file name - qorply.exe\r\n",
       {"qorply.dat", "qorply.exe"}},
      {{"QORPLY.DAT"},
       {"/C", "REN", "qorply.dat", "qorply.exe"},
       1,
       "File not found - qorply.dat\r\n",
       {"QORPLY.DAT"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.words[3] + " with " + test.before[0]);
    fake = FakeLauncherSystem();
    fake.Add("/w/");
    // OpenDirectory must fail here with something other than ENOENT or ENOTDIR, since after those
    // two the exact spellings are not looked at either.
    fake.unlistable = {"/w"};
    for (const std::string& name : test.before) fake.Add("/w/" + name);
    EXPECT_EQ(Run(test.words), test.status);
    EXPECT_EQ(fake.output, test.output);
    // Not sorted here, so the rows above must give their names in the order of Names().
    EXPECT_EQ(Names(), test.after);
  }
}

// Every message is whole and ends in CR LF, however long the name in it.
TEST_F(InterpreterTest, AMessageWithALongNameIsWhole) {
  // The whole line is 14 + 3 + 2000 + 2 = 2019 bytes. Say passes the name on as a part of its own,
  // so no line buffer limits it.
  std::string name(2000, 'n');
  EXPECT_EQ(Run({"/C", "RENAME", name, "qorply.exe"}), 1);
  EXPECT_EQ(fake.output, "File not found - " + name + "\r\n");
}

// A /C FILE command and the full argument vector, argument 0 first, that the process must become.
struct FileCase {
  const char* title;
  Words words;
  Words became;
};

// For a batch file /bin/sh and -- take the places of qorcmd and /C, so the file's name and its
// arguments follow unmoved; a program's vector simply begins at its own name.
const FileCase kFileCases[] = {
    {"a program with its arguments, blanks and all",
     {"/C", "/bin/prog", "one two", "three"},
     {"/bin/prog", "one two", "three"}},
    {"a batch file through the shell, in any letter case",
     {"/C", "/w/my job.Bat", "qordisk.dat"},
     {"/bin/sh", "--", "/w/my job.Bat", "qordisk.dat"}},
    {"a batch file whose name starts with - is no option of the shell",
     {"/C", "-x.BAT", "qordisk.dat"},
     {"/bin/sh", "--", "-x.BAT", "qordisk.dat"}},
};

TEST_F(InterpreterTest, AFileCommandBecomesTheProgram) {
  for (const FileCase& test : kFileCases) {
    SCOPED_TRACE(test.title);
    fake = FakeLauncherSystem();
    // The file must exist, because a .BAT file is opened for reading before the shell is used. A
    // relative name is put in /w, the current directory.
    fake.Add(test.words[1].front() == '/' ? test.words[1] : "/w/" + test.words[1]);
    // The fake's Become returns 0 for a program that ran, and RunFile passes that on; a real
    // process would not come back.
    EXPECT_EQ(Run(test.words), 0);
    EXPECT_EQ(fake.became, test.became);
    EXPECT_EQ(fake.output, "");
  }
}

TEST_F(InterpreterTest, AFileThatCannotBeRunIsABadCommand) {
  // A file that is not .BAT is not looked at beforehand, so the error of Become alone decides.
  fake.become_error = ENOENT;
  EXPECT_EQ(Run({"/C", "/w/missing", "x"}), 1);
  EXPECT_EQ(fake.output, "Bad command or file name\r\n");
}

// A batch file that the shell could not read is the interpreter's own "Bad command or file
// name", never the shell's message: the shell is not started.
TEST_F(InterpreterTest, ABatchFileThatCannotBeRunIsABadCommand) {
  fake.Add("/w/dir.BAT/");
  fake.Add("/w/locked.bat");
  fake.unreadable = {"/w/locked.bat"};
  // Missing, a directory, and unreadable: ReadStart gives -1 for all three. The lower-case ending
  // of locked.bat still makes it a batch file.
  for (const char* batch : {"nosuch.BAT", "dir.BAT", "locked.bat"}) {
    SCOPED_TRACE(batch);
    // The fake is kept through the loop, so the message of the previous name has to be cleared.
    fake.output.clear();
    EXPECT_EQ(Run({"/C", batch, "qordisk.dat"}), 1);
    EXPECT_EQ(fake.output, "Bad command or file name\r\n");
    EXPECT_TRUE(fake.became.empty());
  }
}

}  // namespace

}  // namespace qor
