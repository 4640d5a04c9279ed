// The runner on the fake system: environment lookup, PATH entries, the program search and the
// command list.
#include "launcher/runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "launcher/environment.h"
#include "tests/support/fake_launcher_system.h"

namespace qor {

namespace {

using Words = std::vector<std::string>;

// Drives the runner through the global System, which the fixture points at a fake, so that the
// started programs, the output and the error lines can be compared word for word. The tests follow
// the layers of the code: environment look-up, PATH entries, the search, DOS programs, then the
// whole command list. Table-driven tests set the fake up for a row, make the call and compare what
// the fake recorded. The runner's shared buffers outlive a test, so nothing may rely on their
// being fresh.
constexpr char kInterpreter[] = "/bin/qorcmd";
constexpr char kNotFound[] = "Bad command or file name\r\n";
// The form of the line when an interpreter is known; without one RunProgram adds a remark in
// brackets, so a test that expects this text has to set COMSPEC. It ends in "\n" alone, while the
// message on standard output ends in "\r\n".
constexpr char kNotFoundReport[] =
    "qorrun: QORPLY not found: no QORPLY.COM, .EXE or .BAT in the current directory or on PATH\n";

// TearDown clears System because the fake dies with the fixture. Within a test, assigning a new
// FakeLauncherSystem to fake resets its state at the same address, so System stays valid.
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

// "COMSPEC=" counts as missing, while "COMSPEC=\x01\x02" has bytes after the = and gives an empty
// string rather than nullptr. When adding a row, mind that a hex escape swallows every hex digit
// after it: in "\x1f/c" it is the / that ends it.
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
      // Leaves the test when the value is missing, as the comparison below would read through a
      // null pointer.
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(value, *test.value);
    } else {
      // The message is evaluated only when the check fails, that is, when value is not null and
      // can be printed.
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

// Each expected entry ends in "/", since the search puts the file name straight after it: "/a"
// becomes "/a/", then "/a/QORPLY.COM". An entry that does not fit the buffer is passed over whole,
// never cut, and the next one is still given.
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

TEST_F(RunnerTest, GetPathEntryGivesTheNonEmptyEntriesInOrderInOnePass) {
  for (const PathCase& test : kPathCases) {
    SCOPED_TRACE(test.title);
    // Placed ahead of PATH in each case: a look-up that compared only the start of the name would
    // give "/wrong/".
    fake.environment = {"PATHX=/wrong"};
    if (test.path) fake.environment.push_back("PATH=" + *test.path);
    Words entries;
    char entry[kFullNameCapacity];
    PathCursor cursor = StartPath();
    // The limit ends the loop if the cursor never reaches its end; no row expects more than two
    // entries.
    while (entries.size() <= 10 && GetPathEntry(&cursor, entry, sizeof entry)) {
      entries.push_back(entry);
    }
    EXPECT_EQ(entries, test.entries);
    EXPECT_FALSE(GetPathEntry(&cursor, entry, sizeof entry)) << "an entry after the end";
  }
}

// ---- FileExists and RunProgram

struct SearchCase {
  const char* title;
  Words files;                      // see FakeLauncherSystem::Add
  std::optional<std::string> path;  // the PATH value; nullopt: none
  // Also decides the other results: a row with an empty list expects false, kNotFound on standard
  // output and kNotFoundReport on standard error.
  std::vector<Words> started;       // empty: nothing found
  // Stands last so that rows can leave it out.
  std::string current_directory = "/w";
};

// The directory comes before the extension: /a/QORPLY.BAT wins over /b/QORPLY.COM when /a is first
// on PATH. Within one directory the extension comes first, then the spelling: among the four
// spellings of the .exe none is exactly QORPLY.EXE, so Qorply.exe wins, as 'Q' (0x51) sorts before
// 'q' (0x71).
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
    // COMSPEC is set for each row, as batch files need it and the not-found line would otherwise
    // carry the remark about a missing interpreter.
    fake.environment = {"PATHEXT=/w", std::string("COMSPEC=") + kInterpreter};
    if (test.path) fake.environment.push_back("PATH=" + *test.path);
    fake.current_directory = test.current_directory;
    for (const std::string& file : test.files) fake.Add(file);
    // The blank before qordisk.dat is a separator, not part of the word: AddTailWords skips it,
    // and the started program gets "qordisk.dat".
    EXPECT_EQ(RunProgram("QORPLY", " qordisk.dat"), !test.started.empty());
    EXPECT_EQ(fake.started, test.started);
    EXPECT_EQ(fake.output, test.started.empty() ? kNotFound : "");
    EXPECT_EQ(fake.errors, test.started.empty() ? kNotFoundReport : "");
  }
}

// The search builds the names it tries in the directory's own buffer: a match gives the whole
// name there, and where nothing is found the buffer holds the directory alone again.
TEST_F(RunnerTest, FindIgnoringCaseInTheDirectorysOwnBuffer) {
  struct Case {
    const char* title;
    Words files;
    bool unlistable;
    // The index of the matched name in the look-up; with a single name there it can only be 0, or
    // -1 for no match.
    int which;
    std::string result;
  };
  const Case cases[] = {
      {"the smallest of several spellings",
       {"/d/qorply.exe", "/d/QORPLY.EXE.LONGER", "/d/Qorply.exe"},
       false,
       0,
       "/d/Qorply.exe"},
      {"nothing of the name", {"/d/QORPLY.EXE.LONGER", "/d/OTHER.EXE"}, false, -1, "/d/"},
      {"a directory that cannot be listed, by the exact spelling",
       {"/d/QORPLY.EXE"},
       true,
       0,
       "/d/QORPLY.EXE"},
      {"a directory that cannot be listed, without the file", {"/d/"}, true, -1, "/d/"},
      {"no such directory", {"/e/QORPLY.EXE"}, false, -1, "/d/"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.title);
    fake = FakeLauncherSystem();
    for (const std::string& file : test.files) fake.Add(file);
    if (test.unlistable) fake.unlistable.insert("/d");
    Lookup lookup;
    lookup.names[lookup.count++] = "QORPLY.EXE";
    // Filled anew for each case, because a match overwrites the directory with the whole name.
    char buffer[kFullNameCapacity] = "/d/";
    EXPECT_EQ(FindIgnoringCase(buffer, lookup, buffer, sizeof buffer), test.which);
    EXPECT_EQ(std::string(buffer), test.result);
  }

  // A name with no room after the directory is not found, and the directory is kept.
  fake = FakeLauncherSystem();
  // One byte too long. With N for kFullNameCapacity the directory takes 1 + (N - 12) + 1 = N - 10
  // bytes, QORPLY.EXE adds 10 to make N, and the zero byte no longer fits.
  std::string directory = "/" + std::string(kFullNameCapacity - 12, 'x') + "/";
  // The file does exist in the fake, so the -1 comes from the lack of room and not from a missing
  // file.
  fake.Add(directory + "QORPLY.EXE");
  Lookup lookup;
  lookup.names[lookup.count++] = "QORPLY.EXE";
  char buffer[kFullNameCapacity];
  strcpy(buffer, directory.c_str());
  EXPECT_EQ(FindIgnoringCase(buffer, lookup, buffer, sizeof buffer), -1);
  EXPECT_EQ(std::string(buffer), directory);
}

// Where the current directory's full name cannot be had, or leaves no room for the program's
// name in a path, it is searched, and the program started, by a path relative to it.
TEST_F(RunnerTest, TheCurrentDirectoryIsSearchedByARelativePathWhereItsFullNameWillNotDo) {
  struct Case {
    const char* title;
    std::string current_directory;
    bool fails;
    std::string program;
  };
  // Both lengths sit at the edge of the test in CurrentDirectory. With N for kFullNameCapacity
  // this one is N - 11 long; the added "/" and the 10 bytes of QORPLY.COM make N, which is not
  // below N, so "./" is used. The next one is a byte shorter and comes to N - 1, which just leaves
  // room for the zero byte.
  const std::string near_the_limit = "/" + std::string(kFullNameCapacity - 12, 'd');
  const std::string long_but_room = "/" + std::string(kFullNameCapacity - 13, 'd');
  const Case cases[] = {
      {"the system cannot tell it", "/w", true, "./QORPLY.COM"},
      {"no room for /QORPLY.COM after it", near_the_limit, false, "./QORPLY.COM"},
      {"just room for it", long_but_room, false, long_but_room + "/QORPLY.COM"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.title);
    fake = FakeLauncherSystem();
    fake.environment = {"PATH=/p"};
    fake.current_directory = test.current_directory;
    fake.current_directory_fails = test.fails;
    fake.Add(test.current_directory + "/QORPLY.COM");
    // A second program further along the search: if the current directory were passed over,
    // RunProgram would still return true, and only the started path would tell.
    fake.Add("/p/QORPLY.EXE");
    EXPECT_TRUE(RunProgram("QORPLY", " qordisk.dat"));
    EXPECT_EQ(fake.started, (std::vector<Words>{{test.program, "qordisk.dat"}}));
    EXPECT_EQ(fake.errors, "");
  }
}

// The search reads PATH once and lists each directory once, so that it grows with PATH, not
// with its square.
TEST_F(RunnerTest, RunProgramMakesOnePassOverPathAndListsEachDirectoryOnce) {
  std::string path;
  // The current directory is listed before those of PATH, which makes 1001 listings in all.
  Words expected_listings = {"/w/"};
  for (int i = 0; i < 1000; ++i) {
    std::string directory = "/d" + std::to_string(i);
    fake.Add(directory + "/");
    fake.Add(directory + "/other.exe");
    path += directory + ":";
    expected_listings.push_back(directory + "/");
  }
  // Only the last directory holds the program, so the search has to walk the whole of PATH to find
  // it.
  fake.Add("/d999/qorply.exe");
  fake.environment = {"PATH=" + path};
  EXPECT_TRUE(RunProgram("QORPLY", " qordisk.dat"));
  EXPECT_EQ(fake.started, (std::vector<Words>{{"/d999/qorply.exe", "qordisk.dat"}}));
  EXPECT_EQ(fake.listed, expected_listings);
  // A bound that does not grow with PATH: looking PATH up again for each entry would take about a
  // thousand reads.
  EXPECT_LE(fake.environment_reads, 2);
}

// A directory that can be searched but not listed still gives a program of the exact spelling;
// other spellings cannot be found there.
TEST_F(RunnerTest, ADirectoryThatCannotBeListedGivesTheExactSpelling) {
  // Without a listing, only the spellings that RunProgram builds itself can be tried: QORPLY.COM,
  // QORPLY.EXE and QORPLY.BAT. The file qorply.exe is none of them, so the search goes on to /q.
  // The .BAT row also shows that a batch file in /p comes before an .EXE in /q.
  for (auto [name, found] : {std::pair{"QORPLY.EXE", true}, std::pair{"QORPLY.BAT", true},
                             std::pair{"qorply.exe", false}}) {
    SCOPED_TRACE(name);
    fake = FakeLauncherSystem();
    fake.environment = {"PATH=/p:/q", std::string("COMSPEC=") + kInterpreter};
    fake.Add(std::string("/p/") + name);
    fake.unlistable = {"/p"};
    fake.Add("/q/QORPLY.EXE");  // the search goes on here when /p gives nothing
    EXPECT_TRUE(RunProgram("QORPLY", " qordisk.dat"));
    std::string program = found ? std::string("/p/") + name : "/q/QORPLY.EXE";
    Words words = {program, "qordisk.dat"};
    if (found && std::string(name) == "QORPLY.BAT") {
      words = {kInterpreter, "/C", program, "qordisk.dat"};
    }
    EXPECT_EQ(fake.started, (std::vector<Words>{words}));
  }
}

TEST_F(RunnerTest, ArgumentTextsAreSplitAtBlanksAndTabs) {
  fake.Add("/w/QORPLY.EXE");
  // Runs of blanks and tabs count as one separator, and those at either end give no empty words,
  // so three words are left.
  RunProgram("QORPLY", " \tone  two\t three ");
  EXPECT_EQ(fake.started, (std::vector<Words>{{"/w/QORPLY.EXE", "one", "two", "three"}}));
}

// ---- A DOS QORPLY

constexpr char kDosBox[] = "/usr/bin/dosbox";

struct DosCase {
  const char* title;
  std::string program;  // the QORPLY file
  // Built from a zero-ended literal, so "MZ\x90\x00" gives three bytes, without its zero. "\x7f"
  // and "ELF" are separate literals because the E would otherwise be read as a hex digit of the
  // escape.
  std::string content;  // its first bytes
  Words started;
};

// Each "-c" hands DOSBox one command. A program from the current directory is started by its bare
// name on C:. One from PATH gets its directory mounted as D:, quoted for the blank in "/g q/",
// while C: stays the current drive, so that qordisk.dat is still looked for in the current
// directory.
const DosCase kDosCases[] = {
    {"an MZ executable",
     "/w/qorply.exe",
     "MZ\x90\x00",
     {kDosBox, "-c", "mount c .", "-c", "c:", "-c", "qorply.exe qordisk.dat", "-c", "exit"}},
    {"a .COM of machine code",
     "/w/QORPLY.COM",
     "\xb4\x3c\x31\xc9",
     {kDosBox, "-c", "mount c .", "-c", "c:", "-c", "QORPLY.COM qordisk.dat", "-c", "exit"}},
    {"an empty .COM",
     "/w/QORPLY.COM",
     "",
     {kDosBox, "-c", "mount c .", "-c", "c:", "-c", "QORPLY.COM qordisk.dat", "-c", "exit"}},
    {"an MZ .COM",
     "/w/qorply.com",
     "MZ",
     {kDosBox, "-c", "mount c .", "-c", "c:", "-c", "qorply.com qordisk.dat", "-c", "exit"}},
    {"one from a PATH directory, on drive D:",
     "/g q/QORPLY.EXE",
     "MZ",
     {kDosBox, "-c", "mount c .", "-c", "mount d \"/g q/\"", "-c", "c:", "-c",
      "D:\\QORPLY.EXE qordisk.dat", "-c", "exit"}},
    {"an ELF .COM is this system's",
     "/w/QORPLY.COM",
     "\x7f"
     "ELF",
     {"/w/QORPLY.COM", "qordisk.dat"}},
    {"a script .COM is this system's",
     "/w/QORPLY.COM",
     "#!/bin/sh",
     {"/w/QORPLY.COM", "qordisk.dat"}},
    {"an .EXE without MZ is not DOS's",
     "/w/QORPLY.EXE",
     "\xb4\x3c",
     {"/w/QORPLY.EXE", "qordisk.dat"}},
};

TEST_F(RunnerTest, ADosQorplyRunsInDosBoxWithTheCurrentDirectoryAsDriveC) {
  for (const DosCase& test : kDosCases) {
    SCOPED_TRACE(test.title);
    fake = FakeLauncherSystem();
    // The first dosbox on PATH cannot be executed: the next one is taken.
    fake.environment = {"PATH=/g q:/sbin:/usr/bin"};
    fake.Add("/sbin/dosbox");
    fake.not_executable = {"/sbin/dosbox"};
    fake.Add(kDosBox);
    fake.Add(test.program);
    // Set even when it is empty: an empty .COM is expected to go to DOSBox, whereas the .COM files
    // of kSearchCases, added without any content, are started directly.
    fake.contents[test.program] = test.content;
    EXPECT_TRUE(RunProgram("QORPLY", " qordisk.dat"));
    EXPECT_EQ(fake.started, (std::vector<Words>{test.started}));
    EXPECT_EQ(fake.errors, "");
  }
}

// ---- CommandList

TEST_F(RunnerTest, CommandListRenamesRunsAndRenamesBack) {
  fake.environment = {"PATH=/usr/bin:/bin", std::string("COMSPEC=") + kInterpreter};
  // Names the program whose RENAME commands the fake carries out on its files. The second start
  // depends on it: /w/qorply.exe exists only once the first command has renamed the .dat file.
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
  EXPECT_EQ(fake.errors, "");
  EXPECT_EQ(fake.files.count("/w/qorply.dat"), 1u);
  EXPECT_EQ(fake.files.count("/w/qorply.exe"), 0u);
}

// A SIGHUP or SIGTERM that the launcher holds back goes on to QORPLY however it is run, and
// never to a rename, which must still bring the file back.
TEST_F(RunnerTest, OnlyQorplyGetsTheHeldSignals) {
  // What decides is the purpose of a start, not the program started. In the batch file row all
  // three starts are of the interpreter, yet only the middle one, made by RunBatchFile, is passed
  // the signals; RunWithInterpreter asks for kKept both times.
  const struct {
    const char* title;
    const char* qorply;
    const char* content;
  } kCases[] = {
      {"a program of this system", "/w/qorply.dat", "#!/bin/sh"},
      {"a batch file, through the interpreter", "/w/QORPLY.BAT", "echo"},
      {"a DOS program, in DOSBox", "/w/qorply.dat", "MZ"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.title);
    fake = FakeLauncherSystem();
    fake.environment = {"PATH=/usr/bin", std::string("COMSPEC=") + kInterpreter};
    fake.interpreter_path = kInterpreter;
    fake.Add(kInterpreter);
    fake.Add(kDosBox);
    fake.Add(test.qorply);
    fake.contents[test.qorply] = test.content;
    EXPECT_EQ(CommandList(), 0) << fake.errors;
    // Later checks need all three starts. In the batch file row there is no qorply.dat to rename,
    // but the two rename commands are started all the same.
    ASSERT_EQ(fake.started.size(), 3u);
    EXPECT_EQ(
        fake.started_signals,
        (std::vector<HeldSignals>{HeldSignals::kKept, HeldSignals::kPassedOn, HeldSignals::kKept}));
  }
}

// A COMSPEC that names the launcher's own file would start the launcher again at every level:
// it counts as missing.
TEST_F(RunnerTest, CommandListWithoutAnInterpreterStillRunsTheProgram) {
  // In turn: a string that is no variable, an empty value, a longer name, and the launcher's own
  // file as set in own_program. Interpreter() gives nullptr for each.
  for (const char* comspec : {"", "COMSPEC=", "COMSPECX=/bin/qorcmd", "COMSPEC=/bin/qorrun"}) {
    SCOPED_TRACE(comspec);
    fake = FakeLauncherSystem();
    fake.own_program = "/bin/qorrun";
    fake.environment = {"PATH=/p", comspec};
    // Already has the name that the search looks for, so the run succeeds although neither rename
    // takes place.
    fake.Add("/w/QORPLY.EXE");
    EXPECT_EQ(CommandList(), 0);
    // A single start: both renames are left out without a message, and the status 0 comes from
    // RunProgram alone.
    EXPECT_EQ(fake.started, (std::vector<Words>{{"/w/QORPLY.EXE", "qordisk.dat"}}));
    EXPECT_EQ(fake.output, "");
    EXPECT_EQ(fake.errors, "");
  }
}

// When QORPLY does not run, standard output is as before, one line on standard error names the
// file and the cause, and the status is 1. Both renames run in every case.
struct NotRunCase {
  const char* title;
  std::string qorply;  // the file that command 1 makes qorply.exe ("": none)
  std::string content;
  // The errno that starting qorply.exe gives. It is 0 in the rows where RunProgram gives up before
  // any start: nothing found, no DOSBox, or the launcher's own file.
  int start_error;
  std::string comspec = kInterpreter;
  std::string output;
  std::string errors;
};

// Standard output stays empty wherever a file was found, since "Bad command or file name" belongs
// to a search without a match. The reports name qorply.exe and not qorply.dat, as the file bears
// that name at the time.
const NotRunCase kNotRunCases[] = {
    {"not found", "", "", 0, kInterpreter, kNotFound, kNotFoundReport},
    {"not found, and no interpreter to rename it", "", "", 0, "", kNotFound,
     "qorrun: QORPLY not found: no QORPLY.COM, .EXE or .BAT in the current directory or on PATH"
     " (and COMSPEC names no interpreter to rename qorply.dat)\n"},
    {"no execute permission", "/w/qorply.dat", "#!/bin/sh", EACCES, kInterpreter, "",
     "qorrun: /w/qorply.exe cannot be started: it lacks execute permission (chmod +x it)\n"},
    {"not a program of this system", "/w/qorply.dat", "text", ENOEXEC, kInterpreter, "",
     "qorrun: /w/qorply.exe cannot be started: it is not a program of this system (an ELF binary,"
     " or a script with a #! line)\n"},
    {"a DOS program without DOSBox", "/w/qorply.dat", "MZ\x01\x02", 0, kInterpreter, "",
     "qorrun: /w/qorply.exe is a DOS program: install DOSBox (Debian package dosbox) to run it\n"},
    {"the launcher itself", "/w/qorply.dat",
     "\x7f"
     "ELF",
     0, kInterpreter, "", "qorrun: /w/qorply.exe is qorrun itself, not QORPLY\n"},
};

TEST_F(RunnerTest, CommandListReportsAQorplyThatDidNotRunAndEndsWithOne) {
  for (const NotRunCase& test : kNotRunCases) {
    SCOPED_TRACE(test.title);
    fake = FakeLauncherSystem();
    fake.environment = {"PATH=/usr/bin:/bin"};
    if (!test.comspec.empty()) fake.environment.push_back("COMSPEC=" + test.comspec);
    fake.interpreter_path = kInterpreter;
    fake.own_program = "/w/qorply.exe";  // counts only where the file is the launcher's copy
    if (std::string(test.title) != "the launcher itself") fake.own_program = "/bin/qorrun";
    if (!test.qorply.empty()) fake.Add(test.qorply);
    // Keyed by the name the file has after the first rename, which is the one that RunProgram
    // reads and starts.
    fake.contents["/w/qorply.exe"] = test.content;
    fake.start_errors["/w/qorply.exe"] = test.start_error;
    EXPECT_EQ(CommandList(), 1);
    EXPECT_EQ(fake.output, test.output);
    EXPECT_EQ(fake.errors, test.errors);
    // The starts recorded are the renames alone, as QORPLY's own failed start is not counted: two
    // with an interpreter, none without.
    size_t renames = test.comspec.empty() ? 0 : 2;
    EXPECT_EQ(fake.started.size(), renames);
    if (!test.qorply.empty() && renames != 0) {
      EXPECT_EQ(fake.files.count(test.qorply), 1u) << "renamed back";
    }
  }
}

TEST_F(RunnerTest, ABatchFileThatCannotBeRunIsReportedAndEndsWithOne) {
  // Added once for both passes, as the fake is not replaced between them; the collected errors are
  // therefore cleared by hand in the loop.
  fake.Add("/w/QORPLY.BAT");
  for (auto [comspec, start_error, errors] : {
           std::tuple{"", 0,
                      "qorrun: /w/QORPLY.BAT is a batch file, and COMSPEC names no command "
                      "interpreter to run it\n"},
           std::tuple{"COMSPEC=/bin/gone", ENOENT,
                      "qorrun: /bin/gone cannot be started: it, or the interpreter that its #! "
                      "line names, is missing\n"},
       }) {
    SCOPED_TRACE(comspec);
    fake.environment = {"PATH=/p", comspec};
    fake.start_errors["/bin/gone"] = start_error;
    fake.errors.clear();
    EXPECT_EQ(CommandList(), 1);
    EXPECT_TRUE(fake.started.empty());
    EXPECT_EQ(fake.output, "");
    // With /bin/gone all three starts of the interpreter fail, but only one line is expected:
    // RunWithInterpreter drops the result of the renames, and RunBatchFile reports its own, naming
    // the interpreter and not the batch file.
    EXPECT_EQ(fake.errors, errors);
  }
}

}  // namespace

}  // namespace qor
