// The drop-file layouts as tables of real-shaped files: line ends, short files, wrong numbers.
#include "form/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor {

namespace {

using Lines = std::vector<std::string>;

// A telnet caller as a Linux board writes it.
Lines Door32Sys() {
  return {"2", "5", "38400", "Mystery BBS 1.12", "17", "Zed Zimmer", "Zed", "20", "45", "1", "3"};
}

// The 52 lines of DOOR.SYS, as a DOS board writes them.
Lines DoorSys() {
  return {"COM1:",
          "38400",
          "8",
          "1",
          "38400",
          "Y",
          "Y",
          "Y",
          "Y",
          "Zeus Olympian",
          "Athens, GR",
          "555-1212",
          "555-1213",
          "SECRET",
          "100",
          "12",
          "12/21/26",
          "2700",
          "45",
          "GR",
          "24",
          "N",
          "1234567",
          "1",
          "12/31/99",
          "17",
          "Z",
          "0",
          "0",
          "0",
          "9999",
          "01/01/80",
          "C:\\BBS\\MAIN",
          "C:\\BBS\\GEN",
          "Sysop",
          "Zeus",
          "00:05",
          "Y",
          "N",
          "Y",
          "7",
          "0",
          "12/21/26",
          "12:00",
          "11:00",
          "32768",
          "0",
          "0",
          "0",
          "None",
          "0",
          "0"};
}

Lines DorinfoDef() {
  return {"QOR BBS", "SID", "SYSOP", "COM0", "38400 BAUD,N,8,1", "0", "ZED", "", "ATHENS",
          "1",       "100", "45",    "-1"};
}

// Takes the lines by value and returns the changed copy, so calls nest to change several lines.
// `number` counts from 1, as in the error messages, and must name a line that is there: nothing
// checks it, and 0 would wrap round to a huge index.
Lines With(Lines lines, int number, const std::string& text) {
  lines[size_t(number - 1)] = text;
  return lines;
}

Lines Cut(Lines lines, int count) {
  lines.resize(size_t(count));
  return lines;
}

std::string Text(const Lines& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

TEST(DropFile, GoodFiles) {
  struct Case {
    std::string what, name, text;
    DropFileKind kind;
    // True needs both type 2 and a real handle: type 2 with handle -1 expects false.
    bool telnet;
    // This is -1 in each row where `telnet` is false, even where the file itself says 0, as in the
    // local DOOR32.SYS row.
    int handle;
    std::string alias;
    int minutes, node, screen_length;
  };
  // Names such as drop.txt, dropfile and info give no hint, so those rows pass only if the text
  // alone settles the kind. In the Ctrl-Z row the text after the mark must count for nothing. The
  // alias literal is split after \x82 because a hex escape runs on through hex digits and would
  // take in the d.
  const std::vector<Case> cases = {
      {"DOOR32.SYS, CR LF", "/bbs/node3/DOOR32.SYS", Text(Door32Sys()), DropFileKind::kDoor32Sys,
       true, 5, "Zed", 45, 3, 0},
      {"DOOR32.SYS, LF, lower-case name", "door32.sys", Text(Door32Sys(), "\n"),
       DropFileKind::kDoor32Sys, true, 5, "Zed", 45, 3, 0},
      {"DOOR32.SYS, local", "DOOR32.SYS", Text(With(With(Door32Sys(), 1, "0"), 2, "0")),
       DropFileKind::kDoor32Sys, false, -1, "Zed", 45, 3, 0},
      {"DOOR32.SYS by content, blanks, Ctrl-Z, no last line end", "drop.txt",
       Text(With(With(Door32Sys(), 7, "Zed   "), 9, " 45\t")) + "\x1A" + "junk\n",
       DropFileKind::kDoor32Sys, true, 5, "Zed", 45, 3, 0},
      {"DOOR32.SYS, last line without its end", "DOOR32.SYS", Text(Cut(Door32Sys(), 10)) + "3",
       DropFileKind::kDoor32Sys, true, 5, "Zed", 45, 3, 0},
      {"DOOR32.SYS, a code page 437 alias", "DOOR32.SYS",
       Text(With(Door32Sys(), 7,
                 "Z\x82"
                 "d")),
       DropFileKind::kDoor32Sys, true, 5,
       "Z\x82"
       "d",
       45, 3, 0},
      {"DOOR.SYS, CR LF", "C:\\BBS/DOOR.SYS", Text(DoorSys()), DropFileKind::kDoorSys, false, -1,
       "Zeus", 45, 1, 24},
      {"DOOR.SYS by content, LF", "dropfile", Text(DoorSys(), "\n"), DropFileKind::kDoorSys, false,
       -1, "Zeus", 45, 1, 24},
      {"DOOR.SYS, local, cut after the alias", "DOOR.SYS",
       Text(Cut(With(DoorSys(), 1, "COM0:"), 36)), DropFileKind::kDoorSys, false, -1, "Zeus", 45, 1,
       24},
      {"DORINFO1.DEF", "DORINFO1.DEF", Text(DorinfoDef()), DropFileKind::kDorinfoDef, false, -1,
       "ZED", 45, 1, 0},
      {"DORINFO3.DEF, two words, LF", "/bbs/dorinfo3.def",
       Text(With(With(DorinfoDef(), 7, "THE"), 8, "ZED"), "\n"), DropFileKind::kDorinfoDef, false,
       -1, "THE ZED", 45, 3, 0},
      {"DORINFO, the alias written twice", "DORINFO1.DEF",
       Text(With(With(DorinfoDef(), 7, "Zed"), 8, "Zed")), DropFileKind::kDorinfoDef, false, -1,
       "Zed", 45, 1, 0},
      {"DOOR32.SYS, telnet relayed on standard I/O", "DOOR32.SYS", Text(With(Door32Sys(), 2, "-1")),
       DropFileKind::kDoor32Sys, false, -1, "Zed", 45, 3, 0},
      {"DOOR32.SYS, local on standard I/O, by content", "drop.txt",
       Text(With(With(Door32Sys(), 1, "0"), 2, "-1")), DropFileKind::kDoor32Sys, false, -1, "Zed",
       45, 3, 0},
      {"DORINFO by content, 12 lines", "info", Text(Cut(DorinfoDef(), 12)),
       DropFileKind::kDorinfoDef, false, -1, "ZED", 45, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropFileReading reading = ParseDropFile(c.name, c.text);
    // Stops the whole test at the first row that is refused, because the fields checked below mean
    // nothing then; the trace names the row.
    ASSERT_TRUE(reading.good) << "line " << reading.line << ": " << reading.problem;
    EXPECT_EQ(reading.file.kind, c.kind);
    EXPECT_EQ(reading.file.telnet, c.telnet);
    EXPECT_EQ(reading.file.socket_handle, c.handle);
    EXPECT_EQ(reading.file.alias, c.alias);
    EXPECT_EQ(reading.file.minutes_left, c.minutes);
    EXPECT_EQ(reading.file.node, c.node);
    EXPECT_EQ(reading.file.screen_length, c.screen_length);
  }
}

TEST(DropFile, BadFilesNameTheLine) {
  struct Case {
    std::string what, name, text;
    // For a file that stops too soon this is the first line that is not there: 8 lines of
    // DOOR32.SYS give 9, and an empty text gives 1.
    int line;
    std::string problem;  // a part of it
  };
  // DOOR.SYS needs 36 of its 52 lines, the last being the alias, and DORINFOn.DEF 12 of 13, the
  // last being the minutes. A quoted value shows control characters as ? and stops after 40
  // characters: 4?]0;owned? is 11, so 29 of the fifty 5s remain before the dots. The binary row
  // passes its length, 10, because its zero bytes would otherwise end the string early.
  const std::vector<Case> cases = {
      {"empty DOOR32.SYS", "DOOR32.SYS", "", 1, "ends here, but DOOR32.SYS has 11 lines"},
      {"DOOR32.SYS cut short", "DOOR32.SYS", Text(Cut(Door32Sys(), 8)), 9,
       "ends here, but DOOR32.SYS has 11 lines"},
      {"serial DOOR32.SYS", "DOOR32.SYS", Text(With(Door32Sys(), 1, "1")), 1, "serial port"},
      {"communication type 7", "DOOR32.SYS", Text(With(Door32Sys(), 1, "7")), 1,
       "the communication type \"7\" is not a number from 0 to 2"},
      {"handle not a number", "DOOR32.SYS", Text(With(Door32Sys(), 2, "five")), 2,
       "the handle \"five\" is not a number"},
      {"handle out of range", "DOOR32.SYS", Text(With(Door32Sys(), 2, "99999999999")), 2,
       "the handle \"99999999999\" is not a number from 0 to"},
      {"handle out of range, by content", "drop", Text(With(Door32Sys(), 2, "99999999999")), 2,
       "the handle \"99999999999\" is not a number from 0 to"},
      {"a negative handle other than -1", "DOOR32.SYS", Text(With(Door32Sys(), 2, "-2")), 2,
       "the handle \"-2\""},
      {"minutes not a number", "DOOR32.SYS", Text(With(Door32Sys(), 9, "45m")), 9,
       "the minutes left \"45m\""},
      {"negative node", "DOOR32.SYS", Text(With(Door32Sys(), 11, "-1")), 11,
       "the node number \"-1\""},
      {"control character in the alias", "DOOR32.SYS", Text(With(Door32Sys(), 7, "Ze\x1B[2Jd")), 7,
       "control character"},
      {"old 31-line DOOR.SYS", "DOOR.SYS", Text(Cut(DoorSys(), 31)), 32,
       "ends here, but DOOR.SYS has 36 lines"},
      {"DOOR.SYS minutes", "DOOR.SYS", Text(With(DoorSys(), 19, "")), 19, "the minutes left \"\""},
      {"DOOR.SYS screen length", "DOOR.SYS", Text(With(DoorSys(), 21, "300")), 21,
       "the screen length \"300\" is not a number from 0 to 255"},
      {"DOOR.SYS by name, port not COMn:", "DOOR.SYS", Text(With(DoorSys(), 1, "PORT1")), 1,
       "the port \"PORT1\" is not COMn:"},
      {"DORINFO cut short", "DORINFO1.DEF", Text(Cut(DorinfoDef(), 11)), 12,
       "ends here, but DORINFO1.DEF has 12 lines"},
      {"DORINFO minutes", "DORINFO1.DEF", Text(With(DorinfoDef(), 12, "lots")), 12,
       "the minutes left \"lots\""},
      {"DORINFO by name, port", "DORINFO2.DEF", Text(With(DorinfoDef(), 4, "LOCAL")), 4,
       "the port \"LOCAL\" is not COMn"},
      {"a terminal's escape in a number is not sent on", "DOOR32.SYS",
       Text(With(Door32Sys(), 9, "4\x1B]0;owned\x07" + std::string(50, '5'))), 9,
       "the minutes left \"4?]0;owned?" + std::string(29, '5') + "...\" is not"},
      {"no drop file at all", "notes.txt", "Dear sysop,\r\nhello\r\n", 1,
       "not a DOOR32.SYS, DOOR.SYS or DORINFO1.DEF drop file"},
      {"binary", "DROP",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0",
                   10),
       1, "not a DOOR32.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropFileReading reading = ParseDropFile(c.name, c.text);
    EXPECT_FALSE(reading.good);
    EXPECT_EQ(reading.line, c.line);
    EXPECT_NE(reading.problem.find(c.problem), std::string::npos) << reading.problem;
  }
}

// Runs each file through ParseDropFile and then ApplyDropFile. A link given beforehand must come
// out unchanged; only kTerminal, which stands for no link on the command line, gives way to the
// file.
TEST(DropFile, TheLinkTimeAndSizeGoIntoTheOptions) {
  struct Case {
    std::string what;
    Lines file;
    std::string name;
    LinkKind link_given;
    // This is -1 where no socket was given; the row with 0 shows that descriptor 0 counts as a
    // given socket.
    int socket_given;
    LinkKind link;
    int socket_fd;
  };
  const std::vector<Case> cases = {
      {"telnet selects the socket", Door32Sys(), "DOOR32.SYS", LinkKind::kTerminal, -1,
       LinkKind::kSocket, 5},
      {"the same --socket", Door32Sys(), "DOOR32.SYS", LinkKind::kSocket, 5, LinkKind::kSocket, 5},
      {"--socket wins over the file's", Door32Sys(), "DOOR32.SYS", LinkKind::kSocket, 6,
       LinkKind::kSocket, 6},
      {"--stdio wins over the file's socket", Door32Sys(), "DOOR32.SYS", LinkKind::kStdio, -1,
       LinkKind::kStdio, -1},
      {"handle -1 alone is standard I/O", With(Door32Sys(), 2, "-1"), "DOOR32.SYS",
       LinkKind::kTerminal, -1, LinkKind::kStdio, -1},
      {"handle -1 with --socket", With(Door32Sys(), 2, "-1"), "DOOR32.SYS", LinkKind::kSocket, 0,
       LinkKind::kSocket, 0},
      {"local is standard I/O, never the local form", With(Door32Sys(), 1, "0"), "DOOR32.SYS",
       LinkKind::kTerminal, -1, LinkKind::kStdio, -1},
      {"DOOR.SYS alone is standard I/O", DoorSys(), "DOOR.SYS", LinkKind::kTerminal, -1,
       LinkKind::kStdio, -1},
      {"DOOR.SYS leaves --stdio", DoorSys(), "DOOR.SYS", LinkKind::kStdio, -1, LinkKind::kStdio,
       -1},
      {"DORINFO leaves --socket", DorinfoDef(), "DORINFO1.DEF", LinkKind::kSocket, 3,
       LinkKind::kSocket, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropFileReading reading = ParseDropFile(c.name, Text(c.file));
    ASSERT_TRUE(reading.good) << reading.problem;
    DoorOptions options;
    options.link = c.link_given;
    options.socket_fd = c.socket_given;
    ApplyDropFile(reading.file, &options);
    EXPECT_EQ(options.link, c.link);
    EXPECT_EQ(options.socket_fd, c.socket_fd);
    EXPECT_EQ(options.minutes_left, 45);
    // Of the three layouts only DOOR.SYS carries the rows, 24 in the sample; with the others the
    // length must be 0.
    EXPECT_EQ(options.screen_length, reading.file.kind == DropFileKind::kDoorSys ? 24 : 0);
  }
}

TEST(DropFile, TheErrorLineNamesTheFileAndTheLine) {
  DropFileReading reading = ParseDropFile("/bbs/DOOR32.SYS", Text(With(Door32Sys(), 9, "x")));
  // Compares the whole line rather than a part, so the path, the line number, the quoted value,
  // the limit and the closing LF are all fixed here.
  EXPECT_EQ(DropFileErrorLine("/bbs/DOOR32.SYS", reading),
            "qorapp: --dropfile /bbs/DOOR32.SYS: line 9: the minutes left \"x\" is not a number "
            "from 0 to 1000000\n");
}

}  // namespace

}  // namespace qor
