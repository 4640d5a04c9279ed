// The telnet layer in-process: commands out of the caller's bytes however they are cut, the
// window size, the answers to requests, and IAC doubled on the way out.
#include "form/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/vterm_screen.h"

namespace qor {

namespace {

// These are one-byte strings rather than char constants, so that + joins them into a stream; two
// chars would be added as numbers.
const std::string kIac = "\xFF";
const std::string kWill = "\xFB";
const std::string kWont = "\xFC";
const std::string kDo = "\xFD";
const std::string kDont = "\xFE";
const std::string kSb = "\xFA";
const std::string kSe = "\xF0";
const std::string kNaws = "\x1F";
const std::string kEcho = "\x01";
const std::string kSga = "\x03";

// IAC SB NAWS with the size, a 255 in it doubled, IAC SE.
std::string Naws(int columns, int rows) {
  std::string size;
  // High byte first, as the filter reads it back. For 300 by 255 the bytes are 01 2C 00 FF, and
  // the last goes out as FF FF; a single FF there would be taken as the start of a command.
  for (int byte : {columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF}) {
    size += char(byte);
    if (byte == 0xFF) size += char(byte);
  }
  return kIac + kSb + kNaws + size + kIac + kSe;
}

// Feeds the chunks one call each; the data bytes that came through.
std::string Filter(TelnetState& state, const std::vector<std::string>& chunks) {
  std::string data;
  // The chunk is a copy because the filter rewrites its buffer in place. Past the kept count it
  // still holds leftovers of the input, hence the substr.
  for (std::string chunk : chunks) {
    size_t kept = TelnetFilterInput(state, reinterpret_cast<uint8_t*>(chunk.data()), chunk.size());
    data += chunk.substr(0, kept);
  }
  return data;
}

// Every way of cutting the stream into two reads gives the same data.
std::string FilterCutEverywhere(const std::string& stream, TelnetState* last_state) {
  std::string first;
  // The cut runs from 0 to the full size, so the first and last rounds pair an empty read with the
  // whole stream. Each round needs a fresh state, or options refused and sizes learnt in one round
  // would carry into the next. Cut 0 supplies the data that the others are compared with.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    TelnetState state;
    std::string data = Filter(state, {stream.substr(0, cut), stream.substr(cut)});
    if (cut == 0) first = data;
    EXPECT_EQ(EscapeBytes(data), EscapeBytes(first)) << "cut at " << cut;
    *last_state = state;
  }
  return first;
}

TEST(Telnet, CommandsNeverReachTheDataHoweverTheReadsAreCut) {
  struct Case {
    const char* name;
    std::string stream;
    std::string data;
  };
  // Streams with a NUL inside give their length, since a plain literal would end at the NUL. A
  // literal is split after \xFF where a hex digit such as b follows, because the escape would
  // otherwise swallow it.
  const std::vector<Case> cases = {
      {"plain text", "Zed\r", "Zed\r"},
      {"line ends stay as sent", std::string("Zed\r\nAnn\r\0a\nb", 13),
       std::string("Zed\r\nAnn\r\0a\nb", 13)},
      {"IAC IAC is 0xFF", "a" + kIac + kIac + "b",
       "a\xFF"
       "b"},
      {"negotiation in an answer", "Ze" + kIac + kDo + kEcho + kIac + kWill + kNaws + "d", "Zed"},
      {"NAWS in an answer", "Z" + Naws(132, 43) + "ed", "Zed"},
      {"NAWS holding 255 doubled",
       "Z" + kIac + kSb + kNaws + kIac + kIac + std::string("\x01\0\x19", 3) + kIac + kSe + "ed",
       "Zed"},
      {"two-byte commands", "a" + kIac + "\xF1" + kIac + "\xF6" + kIac + "\xF3" + "b", "ab"},
      {"other subnegotiation", "a" + kIac + kSb + std::string("\x18\0xterm", 7) + kIac + kSe + "b",
       "ab"},
      {"command breaks off a subnegotiation",
       "a" + kIac + kSb + kNaws + std::string(1, '\0') + kIac + kWill + kSga + "b", "ab"},
      {"IAC between CR and LF", "a\r" + kIac + "\xF1" + "\nb", "a\r\nb"},
  };
  for (const Case& c : cases) {
    TelnetState state;
    EXPECT_EQ(EscapeBytes(FilterCutEverywhere(c.stream, &state)), EscapeBytes(c.data)) << c.name;
  }
}

TEST(Telnet, EachByteInAReadOfItsOwn) {
  TelnetState state;
  std::string stream = "Z" + Naws(100, 30) + "e" + kIac + kIac + "d\r\n";
  std::vector<std::string> bytes;
  // Every phase is now left and entered across calls, several times within one command, so the
  // phase, the verb and the partial subnegotiation have to survive in the state alone.
  for (char c : stream) bytes.push_back(std::string(1, c));
  EXPECT_EQ(EscapeBytes(Filter(state, bytes)), EscapeBytes("Ze\xFF"
                                                           "d\r\n"));
  EXPECT_EQ(state.window_columns, 100);
  EXPECT_EQ(state.window_rows, 30);
}

TEST(Telnet, WindowSizeFromNaws) {
  struct Case {
    std::string stream;
    int columns;
    int rows;
    bool refused;
  };
  // A size counts only when the option and exactly four bytes were collected: the short case
  // collects four bytes in all and leaves 0 by 0. For 300 the bytes 01 2C give 1 * 256 + 44.
  const std::vector<Case> cases = {
      {kIac + kWill + kNaws + Naws(80, 24), 80, 24, false},
      {Naws(200, 60) + Naws(90, 30), 90, 30, false},  // the latest counts
      {Naws(300, 255), 300, 255, false},              // 255 sent as IAC IAC
      {Naws(120, 40) + Naws(0, 0), 120, 40, false},   // 0 is "not known"
      {kIac + kSb + kNaws + std::string("\0\x50\0", 3) + kIac + kSe, 0, 0, false},  // short
      {kIac + kWont + kNaws, 0, 0, true},
  };
  for (const Case& c : cases) {
    TelnetState state;
    Filter(state, {c.stream});
    EXPECT_EQ(state.window_columns, c.columns) << EscapeBytes(c.stream);
    EXPECT_EQ(state.window_rows, c.rows) << EscapeBytes(c.stream);
    EXPECT_EQ(state.window_size_refused, c.refused) << EscapeBytes(c.stream);
  }
}

TEST(Telnet, RequestsAreAnsweredOnlyWhenTheStateChanges) {
  struct Case {
    const char* name;
    std::string stream;
    std::string replies;
  };
  // A new state has echo and suppress-go-ahead already on, matching the opening, so a DO for
  // either changes nothing and gets no answer, while a DONT does.
  const std::vector<Case> cases = {
      {"acknowledgements of the opening",
       kIac + kDo + kEcho + kIac + kDo + kSga + kIac + kWill + kNaws, ""},
      {"echo turned off, then on again", kIac + kDont + kEcho + kIac + kDo + kEcho,
       kIac + kWont + kEcho + kIac + kWill + kEcho},
      {"repeated DONT answered once", kIac + kDont + kSga + kIac + kDont + kSga,
       kIac + kWont + kSga},
      {"unknown DO refused once",
       kIac + kDo + "\x18" + kIac + kDo + "\x18" + kIac + kDo + std::string(1, '\0'),
       kIac + kWont + "\x18" + kIac + kWont + std::string(1, '\0')},
      {"unknown WILL refused once", kIac + kWill + "\x18" + kIac + kWill + "\x18",
       kIac + kDont + "\x18"},
      {"WONT and DONT of what is off", kIac + kWont + "\x18" + kIac + kDont + "\x18", ""},
      {"every timing mark answered", kIac + kDo + "\x06" + kIac + kDo + "\x06",
       kIac + kWill + "\x06" + kIac + kWill + "\x06"},
      {"DONT TIMING-MARK", kIac + kDont + "\x06", ""},
  };
  for (const Case& c : cases) {
    TelnetState state;
    Filter(state, {c.stream});
    EXPECT_EQ(EscapeBytes(state.replies), EscapeBytes(c.replies)) << c.name;
  }
}

TEST(Telnet, AMegabyteOfRequestsGetsABoundedAnswer) {
  // The stream grows by 3 bytes a request and 3 has no factor in common with 256, so 256 requests
  // in a row name every option once. Option 255 is included: after DO it is read as an option, not
  // as an IAC.
  std::string stream;
  while (stream.size() < 1'000'000) stream += kIac + kDo + char(stream.size() % 256);
  TelnetState state;
  EXPECT_EQ(Filter(state, {stream}), "");
  // At most one three-byte refusal for each of 256 options, plus the timing marks, whose limit is
  // checked before an answer is added and so can be overrun by one answer.
  EXPECT_LE(state.replies.size(), 3u * 256 + kTelnetMaxReplies + 3);
  TelnetState marks;
  std::string requests;
  while (requests.size() < 1'000'000) requests += kIac + kDo + "\x06";
  Filter(marks, {requests});
  // 341 answers make 1023 bytes, still under 1024, so one more is added and the replies stop at
  // 1026.
  EXPECT_LE(marks.replies.size(), kTelnetMaxReplies + 3);
}

TEST(Telnet, ALongSubnegotiationIsDroppedWhole) {
  TelnetState state;
  std::string stream = "a" + kIac + kSb + kNaws + std::string(100000, 'x') + kIac + kSe + "b";
  EXPECT_EQ(Filter(state, {stream}), "ab");
  EXPECT_LE(state.subnegotiation.size(), kTelnetMaxSubnegotiation);
  // The buffer keeps the option and 63 of the x bytes, which is not the length of a size report.
  // With a cap of 5 the cut-off rest would pass for one, 0x7878 or 30840 columns wide.
  EXPECT_EQ(state.window_columns, 0);
}

TEST(Telnet, OpeningOffersEchoAndSuppressGoAheadAndAsksForTheWindowSize) {
  EXPECT_EQ(EscapeBytes(TelnetOpening()),
            EscapeBytes(kIac + kWill + kEcho + kIac + kWill + kSga + kIac + kDo + kNaws));
}

TEST(Telnet, OutputDoublesIac) {
  struct Case {
    std::string bytes;
    std::string wire;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"plain \xFE\xC4", "plain \xFE\xC4"},
      {"\xFF", "\xFF\xFF"},
      {"a\xFF\xFF"
       "b\xFF",
       "a\xFF\xFF\xFF\xFF"
       "b\xFF\xFF"},
  };
  for (const Case& c : cases) {
    // Text already in wire shows that the encoder appends and leaves what was there alone.
    std::string wire = "before:";
    TelnetEncodeOutput(c.bytes, &wire);
    EXPECT_EQ(EscapeBytes(wire), EscapeBytes("before:" + c.wire));
  }
}

}  // namespace

}  // namespace qor
