// The runner on the fake system: environment lookup, PATH entries, the program search and the
// command list.
#include "launcher/runner.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_launcher_system.h"

namespace {

using Words = std::vector<std::string>;

constexpr char kInterpreter[] = "/bin/qorcmd";
constexpr char kNotFound[] = "Bad command or file name\r\n";

class RunnerTest : public testing::Test {
 protected:
  void SetUp() override { System = &fake; }
  void TearDown() override { System = nullptr; }
  FakeLauncherSystem fake;
};

// ---- FindEnvValue

struct EnvCase {
  const char* title;
  Words environment;
  const char* name;
  std::optional<std::string> value;  // nullopt: missing
};

const EnvCase kEnvCases[] = {
    {"a longer name before the exact one is passed over",
     {"COMSPECX=/x", "COMSPEC=/c"},
     "COMSPEC",
     "/c"},
    {"PATHEXT is not PATH", {"PATHEXT=.COM", "PATH=/p"}, "PATH", "/p"},
    {"a string without = is no variable", {"COMSPEC", "COMSPEC=/c"}, "COMSPEC", "/c"},
    {"a name that merely ends with it does not match", {"XCOMSPEC=/x"}, "COMSPEC", std::nullopt},
    {"letter case counts in names", {"comspec=/c"}, "COMSPEC", std::nullopt},
    {"the first of two strings wins", {"COMSPEC=/a", "COMSPEC=/b"}, "COMSPEC", "/a"},
    {"an empty value is missing; later strings are not looked at",
     {"COMSPEC=", "COMSPEC=/c"},
     "COMSPEC",
     std::nullopt},
    {"control characters at the start are skipped", {"COMSPEC=\x01\x09\x1f/c"}, "COMSPEC", "/c"},
    {"a blank at the start is kept", {"COMSPEC= /c"}, "COMSPEC", " /c"},
    {"only control characters leave an empty value", {"COMSPEC=\x01\x02"}, "COMSPEC", ""},
    {"the value runs to the end, = and all", {"PATH=/a=b:/c"}, "PATH", "/a=b:/c"},
    {"an empty environment", {}, "PATH", std::nullopt},
};

TEST_F(RunnerTest, FindEnvValueTakesTheStringOfExactlyThatName) {
  for (const EnvCase& test : kEnvCases) {
    SCOPED_TRACE(test.title);
    fake.environment = test.environment;
    const char* value = FindEnvValue(test.name);
    if (test.value) {
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(value, *test.value);
    } else {
      EXPECT_EQ(value, nullptr) << value;
    }
  }
}

// ---- GetPathEntry

struct PathCase {
  const char* title;
  std::optional<std::string> path;  // nullopt: no PATH variable
  Words entries;
};

const PathCase kPathCases[] = {
    {"entries in order, / added where missing", "/a:/b/", {"/a/", "/b/"}},
    {"empty entries are skipped", "::/a::/b:", {"/a/", "/b/"}},
    {"entries are taken unchanged, blanks and all", " /a b :c", {" /a b /", "c/"}},
    {"the root", "/", {"/"}},
    {"control characters before the first entry", "\x01\x02/a", {"/a/"}},
    {"only separators", ":::", {}},
    {"an empty PATH", "", {}},
    {"no PATH", std::nullopt, {}},
    {"an entry too long to be a path is skipped", std::string(5000, 'x') + ":/b", {"/b/"}},
};

TEST_F(RunnerTest, GetPathEntryGivesTheNonEmptyEntriesInOrder) {
  for (const PathCase& test : kPathCases) {
    SCOPED_TRACE(test.title);
    fake.environment = {"PATHX=/wrong"};
    if (test.path) fake.environment.push_back("PATH=" + *test.path);
    Words entries;
    char entry[kFullNameCapacity];
    for (int k = 1; k <= 10 && GetPathEntry(k, entry, sizeof entry); ++k) entries.push_back(entry);
    EXPECT_EQ(entries, test.entries);
  }
}

// ---- FileExists and RunProgram

struct SearchCase {
  const char* title;
  Words files;                      // see FakeLauncherSystem::Add
  std::optional<std::string> path;  // the PATH value; nullopt: none
  std::vector<Words> started;       // empty: nothing found
  std::string current_directory = "/w";
};

const SearchCase kSearchCases[] = {
    {"the current directory before PATH",
     {"/p/QORPLY.COM", "/w/QORPLY.EXE"},
     "/p",
     {{"/w/QORPLY.EXE", "qordisk.dat"}}},
    {"COM before EXE before BAT",
     {"/w/QORPLY.BAT", "/w/QORPLY.EXE", "/w/QORPLY.COM"},
     "/p",
     {{"/w/QORPLY.COM", "qordisk.dat"}}},
    {"EXE before BAT",
     {"/w/QORPLY.BAT", "/w/QORPLY.EXE"},
     "/p",
     {{"/w/QORPLY.EXE", "qordisk.dat"}}},
    {"a batch file runs through the interpreter",
     {"/w/QORPLY.BAT"},
     "/p",
     {{kInterpreter, "/C", "/w/QORPLY.BAT", "qordisk.dat"}}},
    {"PATH directories in order, each before the next one's extensions",
     {"/b/QORPLY.COM", "/a/QORPLY.BAT"},
     "/a:/b",
     {{kInterpreter, "/C", "/a/QORPLY.BAT", "qordisk.dat"}}},
    {"a later PATH directory", {"/b/QORPLY.EXE"}, "/a/:/b", {{"/b/QORPLY.EXE", "qordisk.dat"}}},
    {"without PATH only the current directory", {"/p/QORPLY.EXE"}, std::nullopt, {}},
    {"an empty PATH", {"/p/QORPLY.EXE"}, "", {}},
    {"empty PATH entries do not mean the root",
     {"/QORPLY.COM", "/p/QORPLY.EXE"},
     "::/p:",
     {{"/p/QORPLY.EXE", "qordisk.dat"}}},
    {"names match ignoring letter case",
     {"/w/qorply.exe"},
     "/p",
     {{"/w/qorply.exe", "qordisk.dat"}}},
    {"of several spellings the smallest name in byte order",
     {"/w/qorply.exe", "/w/qOrply.exe", "/w/Qorply.exe", "/w/qorplY.exe"},
     "/p",
     {{"/w/Qorply.exe", "qordisk.dat"}}},
    {"directories and devices do not count",
     {"/w/QORPLY.COM/", "?/w/QORPLY.EXE", "/w/QORPLY.BAT"},
     "/p",
     {{kInterpreter, "/C", "/w/QORPLY.BAT", "qordisk.dat"}}},
    {"a directory does not hide another spelling",
     {"/w/QORPLY.EXE/", "/w/qorply.exe"},
     "/p",
     {{"/w/qorply.exe", "qordisk.dat"}}},
    {"other names do not match",
     {"/w/QORPLY.EXE.OLD", "/w/QORPLY.EX", "/w/XQORPLY.EXE", "/w/QORPLY", "/p/sub/QORPLY.EXE"},
     "/p",
     {}},
    {"nothing anywhere", {}, "/a:/b", {}},
    {"the root as current directory", {"/QORPLY.EXE"}, "/p", {{"/QORPLY.EXE", "qordisk.dat"}}, "/"},
    {"a current directory with a blank: its file name stays one word",
     {"/my dir/QORPLY.BAT"},
     "/p",
     {{kInterpreter, "/C", "/my dir/QORPLY.BAT", "qordisk.dat"}},
     "/my dir"},
};

TEST_F(RunnerTest, RunProgramSearchesAndStartsTheFirstCandidate) {
  for (const SearchCase& test : kSearchCases) {
    SCOPED_TRACE(test.title);
    fake = FakeLauncherSystem();
    fake.environment = {"PATHEXT=/w", std::string("COMSPEC=") + kInterpreter};
    if (test.path) fake.environment.push_back("PATH=" + *test.path);
    fake.current_directory = test.current_directory;
    for (const std::string& file : test.files) fake.Add(file);
    RunProgram("QORPLY", " qordisk.dat");
    EXPECT_EQ(fake.started, test.started);
    EXPECT_EQ(fake.output, test.started.empty() ? kNotFound : "");
  }
}

TEST_F(RunnerTest, RunProgramWithoutACurrentDirectorySearchesPathOnly) {
  fake.environment = {"PATH=/p"};
  fake.current_directory_fails = true;
  fake.Add("/w/QORPLY.COM");
  fake.Add("/p/QORPLY.EXE");
  RunProgram("QORPLY", " qordisk.dat");
  EXPECT_EQ(fake.started, (std::vector<Words>{{"/p/QORPLY.EXE", "qordisk.dat"}}));
  EXPECT_EQ(fake.listed, (Words{"/p/"}));  // once for QORPLY.COM, QORPLY.EXE and QORPLY.BAT
}

TEST_F(RunnerTest, FindIgnoringCasePrefersTheExactSpellingOverASmallerOne) {
  fake.Add("/w/QORPLY.EXE");
  fake.Add("/w/qorply.exe");
  char found[kFullNameCapacity];
  for (auto [wanted, spelling] :
       {std::pair{"qorply.exe", "/w/qorply.exe"}, std::pair{"Qorply.exe", "/w/QORPLY.EXE"}}) {
    Lookup lookup;
    lookup.names[lookup.count++] = wanted;
    ASSERT_EQ(FindIgnoringCase("/w/", lookup, found, sizeof found), 0) << wanted;
    EXPECT_STREQ(found, spelling);
  }
  Lookup other;
  other.names[other.count++] = "qorply.com";
  EXPECT_EQ(FindIgnoringCase("/w/", other, found, sizeof found), -1);
  EXPECT_EQ(FindIgnoringCase("/x/", other, found, sizeof found), -1);
}

// One listing for all the names; the first name that has a match wins, whatever the order of
// the directory.
TEST_F(RunnerTest, FindIgnoringCaseListsOnceAndGivesTheFirstNameThatMatches) {
  fake.Add("/w/qorply.bat");
  fake.Add("/w/Qorply.Exe");
  Lookup lookup;
  for (const char* name : {"QORPLY.COM", "QORPLY.EXE", "QORPLY.BAT"}) {
    lookup.names[lookup.count++] = name;
  }
  char found[kFullNameCapacity];
  EXPECT_EQ(FindIgnoringCase("/w/", lookup, found, sizeof found), 1);
  EXPECT_STREQ(found, "/w/Qorply.Exe");
  EXPECT_EQ(fake.listed, (Words{"/w/"}));
}

TEST_F(RunnerTest, ABatchFileWithoutAnInterpreterStartsNothingAndPrintsNothing) {
  fake.environment = {"PATH=/p"};
  fake.Add("/w/QORPLY.BAT");
  RunProgram("QORPLY", " qordisk.dat");
  EXPECT_TRUE(fake.started.empty());
  EXPECT_EQ(fake.output, "");
}

TEST_F(RunnerTest, ArgumentTextsAreSplitAtBlanksAndTabs) {
  fake.Add("/w/QORPLY.EXE");
  RunProgram("QORPLY", " \tone  two\t three ");
  EXPECT_EQ(fake.started, (std::vector<Words>{{"/w/QORPLY.EXE", "one", "two", "three"}}));
}

// ---- CommandList

TEST_F(RunnerTest, CommandListRenamesRunsAndRenamesBack) {
  fake.environment = {"PATH=/usr/bin:/bin", std::string("COMSPEC=") + kInterpreter};
  fake.interpreter_path = kInterpreter;
  fake.Add("/w/qorply.dat");
  fake.Add("/w/qordisk.dat");
  EXPECT_EQ(CommandList(), 0);
  EXPECT_EQ(fake.started, (std::vector<Words>{
                              {kInterpreter, "/C", "RENAME", "qorply.dat", "qorply.exe"},
                              {"/w/qorply.exe", "qordisk.dat"},
                              {kInterpreter, "/C", "RENAME", "qorply.exe", "qorply.dat"},
                          }));
  EXPECT_EQ(fake.output, "");
  EXPECT_EQ(fake.files.count("/w/qorply.dat"), 1u);
  EXPECT_EQ(fake.files.count("/w/qorply.exe"), 0u);
}

TEST_F(RunnerTest, CommandListWithoutAnInterpreterStillRunsTheProgram) {
  for (const char* comspec : {"", "COMSPEC=", "COMSPECX=/bin/qorcmd"}) {
    SCOPED_TRACE(comspec);
    fake = FakeLauncherSystem();
    fake.environment = {"PATH=/p", comspec};
    fake.Add("/w/QORPLY.EXE");
    EXPECT_EQ(CommandList(), 0);
    EXPECT_EQ(fake.started, (std::vector<Words>{{"/w/QORPLY.EXE", "qordisk.dat"}}));
    EXPECT_EQ(fake.output, "");
  }
}

TEST_F(RunnerTest, CommandListWithNothingToRunPrintsTheMessageOnceAndEndsWithZero) {
  fake.environment = {"PATH=/p", std::string("COMSPEC=") + kInterpreter};
  EXPECT_EQ(CommandList(), 0);
  ASSERT_EQ(fake.started.size(), 2u);  // the two renames, which fail in the interpreter
  EXPECT_EQ(fake.output, kNotFound);
}

}  // namespace
