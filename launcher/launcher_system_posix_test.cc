// The POSIX launcher system against a real temporary directory.
#include "launcher/launcher_system_posix.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qor {

namespace {

// Checks the launcher system against real files, links, pipes and child processes, each test in a
// temporary directory of its own. Calls that can fail give an errno value or -1 back, and the
// tests compare that result rather than reading errno. A listing runs as OpenDirectory,
// NextDirectoryEntry until nullptr, CloseDirectory, with its position kept behind the interface.
// The last test changes the current directory of the whole process and has to put it back.
TEST(PosixLauncherSystem, OnlyRegularFilesCountAfterFollowingLinks) {
  TempDir work;
  const std::string d = work.path + "/";
  WriteFile(d + "file", "x");
  ASSERT_EQ(mkdir((d + "directory").c_str(), 0755), 0);
  // The link texts are relative, so they are resolved from the directory that holds the link,
  // wherever the test itself runs.
  ASSERT_EQ(symlink("file", (d + "link to file").c_str()), 0);
  ASSERT_EQ(symlink("directory", (d + "link to directory").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (d + "dangling link").c_str()), 0);
  ASSERT_EQ(mkfifo((d + "fifo").c_str(), 0644), 0);
  struct Case {
    const char* name;
    bool regular;
  };
  LauncherSystem* system = PosixLauncherSystem();
  const Case cases[] = {{"file", true},           {"link to file", true},
                        {"directory", false},     {"link to directory", false},
                        {"dangling link", false}, {"fifo", false},
                        {"missing", false}};
  for (Case test : cases) {
    EXPECT_EQ(system->IsRegularFile((d + test.name).c_str()), test.regular) << test.name;
  }
  // The same, told by the listing where it can.
  ASSERT_EQ(system->OpenDirectory(d.c_str()), 0);
  // Keeps the loop from passing on an empty listing. Of the seven cases all but "missing" are
  // entries, the dangling link included, hence 6 at the end.
  int listed = 0;
  while (const char* name = system->NextDirectoryEntry()) {
    std::string entry = name;
    auto test = std::find_if(std::begin(cases), std::end(cases),
                             [&](const Case& c) { return entry == c.name; });
    if (test == std::end(cases)) continue;  // . and ..
    // Asked while the listing stands at this entry, whereas IsRegularFile above is asked with no
    // directory open.
    EXPECT_EQ(system->IsListedRegularFile((d + entry).c_str()), test->regular) << entry;
    ++listed;
  }
  system->CloseDirectory();
  EXPECT_EQ(listed, 6);
}

TEST(PosixLauncherSystem, ListsEveryNameOfADirectory) {
  TempDir work;
  // The two names differ in case alone, so /tmp has to be on a file system that keeps them apart;
  // otherwise the list comes out one name short.
  WriteFile(work.path + "/QORPLY.EXE", "");
  WriteFile(work.path + "/qorply.exe", "");
  ASSERT_EQ(mkdir((work.path + "/sub dir").c_str(), 0755), 0);
  LauncherSystem* system = PosixLauncherSystem();
  ASSERT_EQ(system->OpenDirectory((work.path + "/").c_str()), 0);
  std::vector<std::string> names;
  while (const char* name = system->NextDirectoryEntry()) names.push_back(name);
  system->CloseDirectory();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "QORPLY.EXE", "qorply.exe", "sub dir"}));

  // A failed open leaves nothing to list, so a loop over NextDirectoryEntry ends at once even when
  // the error was not looked at.
  EXPECT_EQ(system->OpenDirectory((work.path + "/missing/").c_str()), ENOENT);
  EXPECT_EQ(system->NextDirectoryEntry(), nullptr);
}

TEST(PosixLauncherSystem, StartsWithSeparateWordsAndWaitsForTheEnd) {
  TempDir work;
  std::string program = work.path + "/a program";
  std::string record = work.path + "/record";
  // The record is written only after a pause: it is complete when StartAndWait returns.
  WriteFile(program,
            "#!/bin/sh\nsleep 0.2\nfor word in \"$0\" \"$@\"; do echo \"[$word]\"; done > \"$1\"\n",
            0755);
  // The script prints $0 and then its arguments, one per line, into the file named by $1. Words
  // joined and split again on the way would change the record: the program path and "two words"
  // would each break in two, and the empty last word would lose its "[]" line.
  std::vector<std::string> words = {program, record, "two words", ""};
  std::vector<char*> arguments;
  // Taken by reference, since a pointer into a loop copy would dangle; words must not change until
  // the program has ended.
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  PosixLauncherSystem()->StartAndWait(program.c_str(), arguments.data(), HeldSignals::kKept);
  EXPECT_EQ(ReadFile(record), "[" + program + "]\n[" + record + "]\n[two words]\n[]\n");
}

TEST(PosixLauncherSystem, AFileThatIsNoProgramStartsNothing) {
  TempDir work;
  std::string marker = work.path + "/marker";
  std::string script = "#!/bin/sh\ntouch '" + marker + "'\n";
  WriteFile(work.path + "/not executable", script, 0644);
  // Executable but without a #! line, so the kernel refuses it. A start by way of execvp would
  // fall back to /bin/sh and create the marker.
  WriteFile(work.path + "/no interpreter line", "touch '" + marker + "'\n", 0755);
  struct Case {
    const char* name;
    int error;
  };
  for (Case test : {Case{"not executable", EACCES}, Case{"no interpreter line", ENOEXEC},
                    Case{"missing", ENOENT}}) {
    std::string path = work.path + "/" + test.name;
    char* arguments[] = {path.data(), nullptr};
    EXPECT_EQ(PosixLauncherSystem()->StartAndWait(path.c_str(), arguments, HeldSignals::kKept),
              test.error)
        << test.name;
    EXPECT_FALSE(Exists(marker)) << test.name;
  }
}

TEST(PosixLauncherSystem, RenamesAndLinksNeverReplaceAnExistingName) {
  TempDir work;
  const std::string a = work.path + "/a", b = work.path + "/b", c = work.path + "/c";
  WriteFile(a, "moved");
  WriteFile(b, "kept");
  LauncherSystem* system = PosixLauncherSystem();
  int refused = system->RenameNoReplace(a.c_str(), b.c_str());
  // A file system without RENAME_NOREPLACE says so; it must never replace.
  EXPECT_TRUE(refused == EEXIST || refused == EINVAL || refused == EOPNOTSUPP) << refused;
  // link(2) refuses an existing name by itself, so a single errno is expected here, unlike for the
  // rename above.
  EXPECT_EQ(system->Link(a.c_str(), b.c_str()), EEXIST);
  EXPECT_EQ(ReadFile(b), "kept");
  // The content gains the name c, loses the name a and is then renamed from c to a, which leaves
  // the directory with a and b again.
  EXPECT_EQ(system->Link(a.c_str(), c.c_str()), 0);
  EXPECT_EQ(system->Unlink(a.c_str()), 0);
  EXPECT_EQ(system->Unlink(a.c_str()), ENOENT);
  EXPECT_EQ(system->Rename(c.c_str(), a.c_str()), 0);
  EXPECT_EQ(ListDirectory(work.path), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ReadFile(a), "moved");
}

TEST(PosixLauncherSystem, ReadsTheStartOfRegularFilesOnlyAndNeverWaits) {
  TempDir work;
  const std::string d = work.path + "/";
  WriteFile(d + "program", "MZ\x90");
  WriteFile(d + "empty", "");
  ASSERT_EQ(mkdir((d + "directory").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((d + "fifo").c_str(), 0644), 0);  // nobody writes: a blocking open would hang
  struct Case {
    const char* name;
    long length;
  };
  // Shared by the cases: "program" fills it from a file of three bytes, cut to the two that fit,
  // and the check after the loop shows that the later cases left it alone.
  char start[2];
  for (Case test : {Case{"program", 2}, Case{"empty", 0}, Case{"directory", -1}, Case{"fifo", -1},
                    Case{"missing", -1}}) {
    EXPECT_EQ(PosixLauncherSystem()->ReadStart((d + test.name).c_str(), start, sizeof start),
              test.length)
        << test.name;
  }
  EXPECT_EQ(std::string(start, 2), "MZ");
}

TEST(PosixLauncherSystem, KnowsItsOwnProgramFileByAnyName) {
  TempDir work;
  char own[4096];
  ssize_t length = readlink("/proc/self/exe", own, sizeof own - 1);
  // readlink writes no zero byte, hence the room kept free above and the zero put in below.
  ASSERT_GT(length, 0);
  own[length] = '\0';
  ASSERT_EQ(symlink(own, (work.path + "/link").c_str()), 0);
  // The same bytes in a different file: what counts as the own program is the file, not its
  // content.
  WriteFile(work.path + "/copy", ReadFile(own), 0755);
  LauncherSystem* system = PosixLauncherSystem();
  struct Case {
    std::string path;
    bool own;
    long length;  // what ReadProgramStart reads: nothing of the own file
  };
  const Case cases[] = {{own, true, -1},
                        {work.path + "/link", true, -1},
                        {work.path + "/copy", false, 4},
                        {work.path + "/missing", false, -1}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.path);
    EXPECT_EQ(system->IsOwnProgram(test.path.c_str()), test.own);
    char start[4] = {};
    // Starts as the opposite of the expected answer, so the check fails if ReadProgramStart leaves
    // it unset, for a missing file too.
    bool is_own = !test.own;
    EXPECT_EQ(system->ReadProgramStart(test.path.c_str(), start, sizeof start, &is_own),
              test.length);
    EXPECT_EQ(is_own, test.own);
    if (test.length == 4) {
      EXPECT_EQ(std::string(start, 4), std::string("\x7f") + "ELF");
    }
  }
}

TEST(PosixLauncherSystem, TellsTheCurrentDirectoryWhenItFits) {
  TempDir work;
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(work.path.c_str()), 0);
  char directory[4096];
  bool told = PosixLauncherSystem()->CurrentDirectory(directory, sizeof directory);
  char small[8];
  bool told_small = PosixLauncherSystem()->CurrentDirectory(small, sizeof small);
  // Done before the checks on the results, because a failing ASSERT_TRUE leaves the test at once
  // and later tests would start in a directory that is already removed.
  ASSERT_EQ(chdir(before), 0);
  ASSERT_TRUE(told);
  EXPECT_EQ(directory, work.path);
  EXPECT_FALSE(told_small);
}

}  // namespace

}  // namespace qor
