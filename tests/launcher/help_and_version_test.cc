// --help and --version of the real qorrun and qorcmd: answered only as the one argument, with
// nothing started, renamed or written; every other command line keeps its meaning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

using Names = std::vector<std::string>;

// A QORPLY that would leave a mark if it ran.
constexpr char kMarker[] = "#!/bin/sh\necho ran > ran.txt\n";

// usage_line is compared with the first line of the --help output, so it carries no line end. name
// is what the --version reply begins with, and it also labels the trace.
struct Program {
  const char* path;
  const char* name;
  const char* usage_line;
};
const Program kPrograms[] = {
    {QORRUN_PATH, "qorrun", "Usage: qorrun [--help | --version]"},
    {QORCMD_PATH, "qorcmd", "Usage: qorcmd /C RENAME old new, or qorcmd /C program [arguments]"},
};

// program goes in front as argument 0, so arguments holds only the words under test. COMSPEC names
// the built qorcmd, through which qorrun does its renames.
ChildResult RunProgram(const std::string& program, const std::string& directory,
                       const Names& arguments) {
  ChildOptions options;
  options.directory = directory;
  options.arguments = {program};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.environment = {std::string("COMSPEC=") + QORCMD_PATH, "PATH=/usr/bin:/bin"};
  return RunChild(options);
}

TEST(HelpAndVersion, AnsweredOnStandardOutputWithNothingStarted) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    TempDir work;
    // The program is executable and has the name qorrun looks for, so a job started by mistake
    // would show in the listing below as ran.txt.
    WriteFile(work.path + "/qorply.dat", kMarker, 0755);
    WriteFile(work.path + "/qordisk.dat", "disk");

    ChildResult help = RunProgram(program.path, work.path, {"--help"});
    EXPECT_TRUE(help.ExitedWith(0));
    // Without a line end, find gives npos and the whole output is compared, so a help text of one
    // unfinished line can still pass here.
    EXPECT_EQ(help.output.substr(0, help.output.find('\n')), program.usage_line);
    EXPECT_NE(help.output.find("COMSPEC"), std::string::npos) << help.output;
    EXPECT_EQ(help.output.find('\r'), std::string::npos) << "help is plain text with LF ends";

    ChildResult version = RunProgram(program.path, work.path, {"--version"});
    EXPECT_TRUE(version.ExitedWith(0));
    // QOR_VERSION must be a string literal, since it is joined to its neighbours at compile time.
    // For qorrun the reply is "qorrun (qor) ", the version and one LF.
    EXPECT_EQ(version.output, std::string(program.name) + " (qor) " QOR_VERSION "\n");

    // The listing is compared whole and after both runs, so an extra file or a qorply.exe left
    // behind by either option fails here.
    EXPECT_EQ(ListDirectory(work.path), (Names{"qordisk.dat", "qorply.dat"}));
  }
}

TEST(HelpAndVersion, QorrunIgnoresThemBesideOtherArguments) {
  // The first two sets put a known option beside another word, before and after it; the last two
  // are single words that are not options at all.
  for (const Names& arguments :
       {Names{"--help", "x"}, Names{"x", "--version"}, Names{"-h"}, Names{"--nonsense"}}) {
    SCOPED_TRACE(arguments.front());
    TempDir work;
    WriteFile(work.path + "/qorply.dat", kMarker, 0755);
    ChildResult run = RunProgram(QORRUN_PATH, work.path, arguments);
    EXPECT_TRUE(run.ExitedWith(0));
    EXPECT_EQ(run.output, "");
    // The whole job ran: QORPLY left its mark and the file was renamed back.
    EXPECT_EQ(ListDirectory(work.path), (Names{"qorply.dat", "ran.txt"}));
  }
}

TEST(HelpAndVersion, QorcmdKeepsItsUsageForEveryOtherCommandLine) {
  // Here the line ends in CR LF, as the interpreter's messages do, while the same sentence in the
  // --help reply ends in LF alone.
  const std::string usage = "Usage: qorcmd /C RENAME old new, or qorcmd /C program [arguments]\r\n";
  for (const Names& arguments : {Names{}, Names{"--help", "x"}, Names{"--version", "/C"},
                                 Names{"--nonsense"}, Names{"-h"}}) {
    // front() on an empty vector is undefined, so the run without arguments gets its own label
    // first.
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments.front());
    TempDir work;
    ChildResult run = RunProgram(QORCMD_PATH, work.path, arguments);
    EXPECT_TRUE(run.ExitedWith(2));
    EXPECT_EQ(run.output, usage);
  }
  // After /C the words are the command's, options or not.
  TempDir work;
  // A file really named --help lets the rename succeed only if both words are taken as file names;
  // the listing then holds --version alone.
  WriteFile(work.path + "/--help", "data");
  ChildResult rename = RunProgram(QORCMD_PATH, work.path, {"/C", "REN", "--help", "--version"});
  EXPECT_TRUE(rename.ExitedWith(0)) << rename.output;
  EXPECT_EQ(ListDirectory(work.path), (Names{"--version"}));
}

TEST(HelpAndVersion, AReplyThatCannotBeWrittenEndsWithStatusOne) {
  for (const Program& program : kPrograms) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program.name) + " " + option);
      TempDir work;
      // With sh -c, the word after the script becomes $0, so the program's path needs no quoting
      // inside the script. exec puts the program in the shell's place, so the status is its own.
      // Writing to /dev/full fails as on a full disk.
      ChildResult run =
          RunProgram("/bin/sh", work.path,
                     {"-c", std::string("exec \"$0\" ") + option + " >/dev/full", program.path});
      EXPECT_TRUE(run.ExitedWith(1)) << run.output;
    }
  }
}

}  // namespace
