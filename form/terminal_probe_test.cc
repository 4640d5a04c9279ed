// The terminal's answers as they come: whole, one byte per read, among keys, cut off, or none.
#include "form/terminal_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor {
namespace {

// The tests feed terminal input to one probe as a list of reads, then compare what the probe
// recorded with the bytes left for the keyboard. The same bytes are replayed whole and one per
// read, since the cuts between reads must not change the result.
struct Found {
  std::string keys;
  TerminalProbe probe;
};

// EndProbe comes after the last read, so a start of a report still held in partial shows up in
// keys.
Found Take(const std::vector<std::string>& reads) {
  Found found;
  for (const std::string& read : reads) TakePositionReports(found.probe, read, &found.keys);
  EndProbe(found.probe, &found.keys);
  return found;
}

// An empty string gives no reads at all, not one empty read.
std::vector<std::string> EachByte(const std::string& bytes) {
  std::vector<std::string> reads;
  for (char byte : bytes) reads.push_back(std::string(1, byte));
  return reads;
}

TEST(TerminalProbe, QuestionsAskAfterACrWithAByteOrderMarkAndEraseIt) {
  // The first request must precede the second CR: after it, the reported column would be 1
  // whatever the mark's width.
  EXPECT_EQ(TerminalQuestions(), "\r\xEF\xBB\xBF\x1b[6n\r\x1b[K\x1b[255;255H\x1b[6n");
}

TEST(TerminalProbe, AnswersGiveTheCharsetAndTheSize) {
  struct Case {
    const char* name;
    std::string answers;
    bool utf8;
    int columns, rows;
  };
  // The cursor starts in column 1, so a report of column 3 means 2 columns moved (UTF-8) and
  // column 4 means 3 (code page 437). A report gives the row first: 40;100 is 100 columns by 40
  // rows.
  const std::vector<Case> cases = {
      {"UTF-8, the mark of no width", "\x1b[1;1R\x1b[40;100R", true, 100, 40},
      {"UTF-8, the mark one column wide", "\x1b[7;2R\x1b[25;80R", true, 80, 25},
      {"UTF-8, two columns still", "\x1b[7;3R\x1b[25;80R", true, 80, 25},
      {"code page 437, three glyphs", "\x1b[1;4R\x1b[50;132R", false, 132, 50},
      {"an 8-bit terminal showing more", "\x1b[1;7R\x1b[24;80R", false, 80, 24},
      {"larger than the form takes", "\x1b[3;1R\x1b[999;1000R", true, 255, 255},
      {"the first answer only", "\x1b[1;1R", true, 0, 0},
      {"no answer", "", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::vector<std::string>& reads :
         {std::vector<std::string>{c.answers}, EachByte(c.answers)}) {
      Found found = Take(reads);
      EXPECT_EQ(found.keys, "");
      EXPECT_EQ(ProbeFoundUtf8(found.probe), c.utf8);
      EXPECT_EQ(found.probe.columns, c.columns);
      EXPECT_EQ(found.probe.rows, c.rows);
      // Columns stay 0 until the second report, so the first answer alone settles the charset but
      // does not end the wait.
      EXPECT_EQ(ProbeAnswered(found.probe), c.columns > 0);
    }
  }
}

TEST(TerminalProbe, KeysAroundTheAnswersPassAsTheyCame) {
  // The lone Esc before the second report is a key and must survive, though another Esc follows
  // it.
  const std::string typed = "ab\x1b[1;4Rc\x1b[A\x1b\x1b[25;80Rd\r";
  for (const std::vector<std::string>& reads :
       {std::vector<std::string>{typed}, EachByte(typed),
        std::vector<std::string>{"ab\x1b[1", ";4Rc\x1b", "[A\x1b\x1b[2", "5;80Rd\r"}}) {
    Found found = Take(reads);
    // The literal is split because a d right after \x1b would be read as part of the hex escape.
    EXPECT_EQ(found.keys,
              "abc\x1b[A\x1b"
              "d\r");
    EXPECT_TRUE(ProbeAnswered(found.probe));
    EXPECT_FALSE(ProbeFoundUtf8(found.probe));
    EXPECT_EQ(found.probe.columns, 80);
  }
}

TEST(TerminalProbe, SequencesThatAreNoReportAreKeys) {
  const std::vector<std::string> keys = {
      "\x1b[1;5A",       // Ctrl-Up
      "\x1b[15~",        // F5
      "\x1b[12R",        // one number
      "\x1b[;5R",        // no row
      "\x1b[5;R",        // no column
      "\x1b[1;2;3R",     // three numbers
      "\x1b[123456;1R",  // longer than any report
      "\x1bOP",          // SS3
      "\x1bx",           // an Alt chord
      "\x1bR",           // Alt-R
      "\x1b[R",          // no numbers at all
      "\x1b[?1;2c",      // an attribute report
      "\x1b[1\r",        // cut by a control
  };
  for (const std::string& key : keys) {
    SCOPED_TRACE(key.substr(1));
    Found found = Take(EachByte(key));
    EXPECT_EQ(found.keys, key);
    EXPECT_EQ(found.probe.answers, 0);
  }
}

TEST(TerminalProbe, AReportCutWhenTheWaitEndsGoesToTheKeysWhole) {
  TerminalProbe probe;
  std::string keys;
  // The first report is complete and counted; the four bytes from the second Esc on are held back,
  // so keys has only the x.
  TakePositionReports(probe, "x\x1b[1;1R\x1b[40", &keys);
  EXPECT_EQ(keys, "x");
  EXPECT_EQ(probe.answers, 1);
  EndProbe(probe, &keys);
  EXPECT_EQ(keys, "x\x1b[40");
  EXPECT_EQ(probe.partial, "");
  EXPECT_FALSE(ProbeAnswered(probe));
}

}  // namespace
}  // namespace qor
