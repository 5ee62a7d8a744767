// The readout protocols fed with bytes: every family's replies, the frames
// of the BCD counters and the Fiber Computer, and the CNC stage's replies
// and move commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "readout/machinekinds.h"
#include "readout/replyparse.h"

namespace {

// What a reply did, in one line: the axes it set, whether it completes a
// reading and makes a point, the waiting flag, port actions, the unit, and
// whether it was refused as no valid packet.
std::string Describe(const TReplyResult& r) {
  std::string out;
  auto add = [&](const std::string& s) {
    if (!out.empty()) out += ' ';
    out += s;
  };
  for (int i = 0; i < 3; ++i)
    if (r.Set[i]) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "%c=%g", "xyz"[i], static_cast<double>(r.Value[i]));
      add(buf);
    }
  if (r.Complete) add("complete");
  if (r.Point) add("point");
  if (r.Waiting >= 0) add("wait=" + std::to_string(r.Waiting));
  if (r.PauseMs) add("pause=" + std::to_string(r.PauseMs));
  if (r.ClearInput) add("clear");
  if (r.Metric >= 0) add("metric=" + std::to_string(r.Metric));
  if (r.MoveEnded) add("moveend");
  if (r.Rejected) add("rejected");
  return out;
}

struct TTextCase {
  int Kind;
  std::string Bytes;
  const char* Enabled;  // "111": X, Y, Z enabled
  const char* Expect;
};

std::string Parse(int kind, const std::string& bytes, const char* enabled, TTextState& state) {
  const bool en[3] = {enabled[0] == '1', enabled[1] == '1', enabled[2] == '1'};
  return Describe(ParseTextReply(kind, bytes.data(), bytes.size(), en, state));
}

TEST(TextProtocols, OneReplyOfEachFamily) {
  const TTextCase cases[] = {
      // T-marked lettered: polled kinds take the point of a T too.
      {ACURITE, "X12.345Y-3.2Z0T\r", "111", "x=12.345 y=-3.2 z=0 complete point wait=0"},
      {ACURITE, "X12.345Y-3.2Z0\r", "111", "x=12.345 y=-3.2 z=0 wait=0"},
      {ACURITE, "X1Y2Z3T\r", "101", "x=1 z=3 complete point wait=0"},
      {TOLVARYZ, "X1Y2Z3\r", "111", "x=2 y=3 z=1 wait=0"},
      {TOLVARXZ, "X1Y2Z3\r", "111", "x=1 y=3 z=2 wait=0"},
      {GADREV2, "Xabc\r", "111", "wait=0 rejected"},
      {ACURITE, "hello\r", "111", "wait=0 rejected"},
      {ACURITE, "\r", "111", "wait=0"},
      {ACURITE, std::string("X1\0Y2T\r", 7), "111", "x=1 wait=0"},  // the text ends at a NUL
      {ACURITE, std::string(300, 'X'), "111", "rejected"},
      // Comma pair.
      {NIKON, "12.5,7.25\r", "111", "x=12.5 y=7.25 complete wait=0"},
      {NIKON2, "12.5,7.25\r", "111", "x=12.5 y=7.25 complete point wait=0"},
      {NIKON, "12.5\r", "111", "rejected"},
      {NIKON, "\n", "111", ""},  // the line feed left of "\r\n"
      {OLYMPUS, "3.5\r", "111", "x=3.5 wait=0"},
      {OLYMPUS, "3.5,-1\r", "011", "y=-1 wait=0"},
      // Comma triple.
      {NIKONSC213NEW2, "1,2,3\r", "111", "x=1 y=2 z=3 complete point wait=0"},
      {NIKONSC213NEW, "1,2\r", "111", "x=1 y=2 complete wait=0"},
      {NIKONSC213NEW, "1\r", "111", "rejected"},
      {OLYMPUS3D, "1\r", "111", "x=1 wait=0"},
      {OLYMPUS3D, "1,2,3\r", "111", "x=1 y=2 z=3 wait=0"},
      // Lettered pair: scanned numbers; a Y without one makes no point.
      {NIKONSC112NEW, "X 1.5 Y -2.5\r", "111", "x=1.5 y=-2.5 complete wait=0"},
      {NIKONSC112NEW2, "X 1.5 Y -2.5\r", "111", "x=1.5 y=-2.5 complete point wait=0"},
      {QCII, "x1y2\r", "111", "x=1 y=2 complete point wait=0"},
      {QCII, "X1Y2\r", "111", "rejected"},
      {QC2000NEWXY, "X1\r", "111", "x=1"},
      {QC2000NEWXY2, "X1Y2\r", "111", "x=1 y=2 complete wait=0"},
      {ES_5, "Y7\r", "111", "y=7 complete point"},
      {ES_5, "Yabc\r", "111", "rejected"},
      // Lettered triple.
      {ES_5_3AXIS, "X1Y2Z3\r", "111", "x=1 y=2 z=3 complete point"},
      {ES_5YZ, "X1Y2Z3\r", "111", "x=2 y=3 z=1 complete point"},
      {ES_5XZ, "X1Y2Z3\r", "111", "x=1 y=3 z=2 complete point"},
      {QC2000NEW3D2, "X1Y2Z3\r", "111", "x=1 y=2 z=3 complete wait=0"},
      {ES_5_3AXIS, "X1Y2Z?\r", "111", "x=1 y=2 rejected"},
      // Two-step lettered: the number two characters after the letter,
      // never read past the end of the reply.
      {SONY, "X: 12.5\r", "111", "x=12.5"},
      {SONY, "Y: -3\r", "111", "y=-3 complete point"},
      {SONY, "Y: 5\r", "101", "complete point"},
      {SONY, "Y\r", "111", "rejected"},
      {SONY, "Y", "111", "rejected"},
      {SONY3AXIS, "Y: 1\r", "111", "y=1"},
      {SONY3AXIS, "Z: 2\r", "111", "z=2 complete point"},
      // Colon line: Y completes after a pause and an emptied port.
      {MICROTECNICA, "Y: 12.5m\r", "111", "y=12.5 complete point pause=200 clear"},
      {MICROTECNICA, "X: 3.25i\r", "111", "x=3.25"},
      {MICROTECNICA, "Y: 12.5\r", "111", "rejected"},
      {DELTRONIC, "Y:4.5M\r", "111", "y=4.5 complete point pause=200 clear"},
      {DELTRONIC, "Y:4.5m\r", "111", "rejected"},
      {MPC5DELTRONIC, "X:7\r", "111", "x=7"},
      {MPC5DELTRONIC, "Y 7\r", "111", "rejected"},
      // Line per axis.
      {STCOUNTER, "X-12.345mm\r", "111", "x=-12.345"},
      {STCOUNTER, "Y 1.5 mm\r", "111", "y=1.5 complete point wait=0 pause=200 clear"},
      {STCOUNTER2, "Y 1.5mm\r", "111", "y=1.5 complete wait=0 pause=200 clear"},
      {STCOUNTER, "X 2.5 in\r", "111", "x=2.5"},
      {QC2000NIKON, "X = 12.5 | mm\r", "111", "x=12.5"},
      {QC2000NIKON, "Y=-2|\r", "111", "y=-2 complete point wait=0 pause=100 clear"},
      {QC2000NIKON, "Y 2\r", "111", "rejected"},
      {QC2000, "Z1\r", "111", "rejected"},
      // Comma-cut lettered.
      {MUTUOYOKS2, "X: 12.5,Y: 3.0,\n", "111", "x=12.5 y=3 complete point wait=0"},
      {MUTUOYOKS, "X: 12.5,\n", "111", "x=12.5 complete wait=0"},
      {MUTUOYOKS, "X\n", "111", "rejected"},
      {MUTUOYOKS2, "X: ab,Y: cd,\n", "111", "wait=0 rejected"},
      {MUTUOYOMF2D, "X: 1,Y: 2,Z: 3,\n", "111", "x=1 y=2 complete wait=0"},
      {ARPRECISION, "X: 1,Y: 2,D: 3,\n", "111", "x=1 y=2 z=3 complete point"},
      {ARPRECISION, "X: 1,Y: 2\n", "111", "x=1 y=2"},
      // Equals lettered.
      {MICROVUQ16, "X=1.5\r", "111", "x=1.5"},
      {MICROVUQ16, "Z=2\r", "111", "z=2 complete point wait=0"},
      {MICROVUQ16NEW2, "Z=2\r", "111", "z=2 complete wait=0"},
      {MICROVUQ16, "Z 2\r", "111", "wait=0 rejected"},
      {HEIDENHAIN, "X=  1.5 R\r", "111", "x=1.5"},
      {HEIDENHAIN, "Y= -2.5 R\r", "111", "y=-2.5 complete point wait=0"},
      {HEIDENHAIN2, "Y= -2.5 R\r", "111", "y=-2.5 complete wait=0"},
      {HEIDENHAIN, "Y=\r", "111", "rejected"},
      {HEIDENHAIN, "Y= ?? R\r", "111", "wait=0 rejected"},
      // Filtered pair.
      {ORAMA, "X+0012,500 \r", "111", "x=12.5"},
      {ORAMA, "X+0012,500 Y-3,25\r", "111", "x=12.5 y=-3.25 complete point wait=0"},
      {ORAMA2, "Y1\r", "111", "y=1 complete wait=0"},
      // Numbered pair: all three items or nothing.
      {P300, "1 12.5 -3\r", "111", "x=12.5 y=-3 complete point wait=0"},
      {P300, "1 12.5\r", "111", "rejected"},
      {P300, "1 1 2\r", "011", "y=2 complete point wait=0"},
      {DHS2AXIS, "1 1 2\r", "001", "x=1 y=2 complete point wait=0"},
      // Multiplexer: channel, letter, value.
      {MUTUOYO, "01A+00012.345\r", "111", "x=12.345 wait=0"},
      {MUTUOYO, "02B-1.5\r", "111", "y=-1.5 wait=0"},
      {MUTUOYO, "01B1\r", "101", "x=1 complete point wait=0"},
      {MUTUOYO, "03B2\r", "111", "z=2 complete point wait=0"},
      {MUTUOYO, "01B?\r", "101", "wait=0 rejected"},
      {MUTUOYO12, "02B5\r", "111", "y=5 complete point wait=0"},
      {MUTUOYO34, "03A1\r", "111", "x=1 wait=0"},
      {MUTUOYO34, "04B2\r", "111", "y=2 complete point wait=0"},
      {MUTUOYO12, "03A1\r", "111", "wait=0 rejected"},
      {MUTUOYO, "01D\r", "111", "wait=0"},
      {MUTUOYO, "junk\r", "111", "wait=0 rejected"},
      // Not a text readout.
      {SW2100, "X1\r", "111", "rejected"},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Kind) + ": " + c.Bytes.substr(0, 40));
    TTextState state;
    EXPECT_EQ(Parse(c.Kind, c.Bytes, c.Enabled, state), c.Expect);
  }
}

TEST(TextProtocols, FamiliesThatCountTheirLines) {
  struct TStep {
    std::string Bytes;
    const char* Expect;
  };
  struct TSequence {
    int Kind;
    const char* Enabled;
    std::vector<TStep> Steps;
  } const sequences[] = {
      // Fagor: the first Y line after start makes no point, the second does;
      // once a Z line was seen only Z lines make points.
      {FAGUR, "111",
       {{"X: 1\r", "x=1"},
        {"Y: 2\r", "y=2"},
        {"X: 3\r", "x=3"},
        {"Y: 4\r", "y=4 complete point"},
        {"Z: 5\r", "z=5 complete point"},
        {"Y: 6\r", "y=6"},
        {"Y: ?\r", "rejected"},
        {"Z: 7\r", "z=7 rejected"},  // Y's latest value was no number
        {"Y: 8\r", "y=8"},
        {"Z: 9\r", "z=9 complete point"}}},
      // A line whose one axis has no number completes nothing, nor does a
      // reading before that axis reads again.
      {FAGUR, "111", {{"X: 1 Y: ? Z: 3\r", "x=1 z=3 rejected"}, {"Z: 4\r", "z=4 rejected"}}},
      // A Y line without its number is not counted.
      {FAGORXY, "111", {{"Y: ?\r", "rejected"}, {"Y: 1\r", "y=1"}, {"Y: 2\r", "y=2 complete point"}}},
      {FAGORYZ, "111", {{"X: 1\r", "z=1"}, {"Y: 2\r", "x=2 complete point"}, {"Z: 3\r", "y=3"}}},
      {FAGORXZ, "101", {{"Y: 2\r", "z=2"}, {"Z: 3\r", ""}}},
      // Line-counted: the reply after "@" is ignored, the next three are X, Y, Z.
      {MICROVUQ16NEW, "111",
       {{"1.0\r", ""},
        {"@ 001\r", ""},
        {"ignored\r", ""},
        {"  1.5\r", "x=1.5"},
        {"2.5\r", "y=2.5"},
        {"3.5\r", "z=3.5 complete point"},
        {"4.5\r", ""}}},
      {MICROVUQ16NEW, "110", {{"@\r", ""}, {"x\r", ""}, {"1\r", "x=1"}, {"2\r", "y=2"}, {"3\r", "complete point"}}},
  };
  for (const TSequence& s : sequences) {
    TTextState state;
    for (std::size_t i = 0; i < s.Steps.size(); ++i) {
      SCOPED_TRACE(std::to_string(s.Kind) + " step " + std::to_string(i));
      EXPECT_EQ(Parse(s.Kind, s.Steps[i].Bytes, s.Enabled, state), s.Steps[i].Expect);
    }
  }
}

TEST(TextProtocols, ValuesThatAreNoNumbersSetNothingAndMakeNoPoint) {
  const char* const bad[] = {"#", "1e999", "9e40", "nan", "-inf",
                             "123456789012345678901234567890123456789012345678901234567890"};
  struct {
    int Kind;
    const char* Format;  // %s: the bad value
    const char* Expect;
  } const cases[] = {
      {ACURITE, "X%sY2Z3T\r", "y=2 z=3 wait=0 rejected"},
      {ES_5_3AXIS, "X%sY2Z3\r", "y=2 z=3 rejected"},
      {NIKONSC213NEW2, "%s,2,3\r", "y=2 z=3 wait=0 rejected"},
      {MUTUOYOKS2, "X: %s,Y: 3.0,\n", "y=3 wait=0 rejected"},
      {STCOUNTER, "Y %smm\r", "rejected"},
      {MICROVUQ16, "Z=%s\r", "wait=0 rejected"},
      {MICROTECNICA, "Y: %sm\r", "rejected"},
      {P300, "1 %s 2\r", "rejected"},
      {MUTUOYO, "03B%s\r", "wait=0 rejected"},
  };
  for (const auto& c : cases)
    for (const char* value : bad) {
      char reply[160];
      std::snprintf(reply, sizeof reply, c.Format, value);
      SCOPED_TRACE(reply);
      TTextState state;
      EXPECT_EQ(Parse(c.Kind, reply, "111", state), c.Expect);
    }
  // Where a reading takes a line per axis, it makes no point until the axis
  // whose value was no number has read again.
  TTextState state;
  EXPECT_EQ(Parse(STCOUNTER, "X#mm\r", "111", state), "rejected");
  EXPECT_EQ(Parse(STCOUNTER, "Y 1.5 mm\r", "111", state), "y=1.5 wait=0 pause=200 clear rejected");
  EXPECT_EQ(Parse(STCOUNTER, "X 2mm\r", "111", state), "x=2");
  EXPECT_EQ(Parse(STCOUNTER, "Y 1 mm\r", "111", state), "y=1 complete point wait=0 pause=200 clear");
  EXPECT_EQ(Parse(MICROVUQ16NEW, "@\r", "111", state), "");
  EXPECT_EQ(Parse(MICROVUQ16NEW, "x\r", "111", state), "");
  EXPECT_EQ(Parse(MICROVUQ16NEW, "nan\r", "111", state), "rejected");
  EXPECT_EQ(Parse(MICROVUQ16NEW, "2\r", "111", state), "y=2");
  EXPECT_EQ(Parse(MICROVUQ16NEW, "3\r", "111", state), "z=3 rejected");
}

TEST(TextProtocols, MultiplexerPointsWaitForTheLastEnabledChannel) {
  TTextState state;
  // Y disabled: the "B" reply of channel 1 ends the reading.
  EXPECT_EQ(Parse(MUTUOYO, "01B1.0\r", "101", state), "x=1 complete point wait=0");
  // Y enabled: only the "B" reply of the last enabled channel does.
  EXPECT_EQ(Parse(MUTUOYO, "01B1.0\r", "110", state), "x=1 wait=0");
  EXPECT_EQ(Parse(MUTUOYO, "02B2.0\r", "110", state), "y=2 complete point wait=0");
  const TMuxReading m = ParseMuxReading("12A-3.5\r", 8);
  EXPECT_EQ(m.Letter, 'A');
  EXPECT_EQ(m.Channel, 12);
  EXPECT_TRUE(m.HasValue);
  EXPECT_EQ(m.Value, -3.5f);
}

TEST(TextProtocols, NumberTexts) {
  EXPECT_EQ(TextNumber("  -12.5e1xyz"), -125.0);
  EXPECT_EQ(TextNumber("abc"), 0.0);
  EXPECT_EQ(TextNumber(nullptr), 0.0);
  EXPECT_EQ(TextNumber("1e999"), 0.0);  // no float holds it
  for (const char* none : {"nan", "-inf", "infinity", "9e40", "0x1A"})
    EXPECT_EQ(TextNumber(none), 0.0) << none;  // (hex: its leading 0)
  EXPECT_EQ(TextNumber("\t+3.5\r"), 3.5);
  float v = 7.0f;
  EXPECT_FALSE(ScanFloat("--1", &v));
  EXPECT_FALSE(ScanFloat(nullptr, &v));
  EXPECT_FALSE(ScanFloat("inf", &v));
  EXPECT_FALSE(ScanFloat("nan", &v));
  EXPECT_FALSE(ScanFloat("9e40", &v));
  EXPECT_EQ(v, 7.0f);
  EXPECT_TRUE(ScanFloat(" 2.5,", &v));
  EXPECT_EQ(v, 2.5f);
  char out[16];
  EXPECT_EQ(FilterNumberText("+0012,500 mm", out, 80), 12);
  EXPECT_STREQ(out, "+0012.500");
  EXPECT_EQ(FilterNumberText("12345", out, 3), 3);
  EXPECT_STREQ(out, "123");
  EXPECT_EQ(FilterNumberText(nullptr, out, 3), 0);
  EXPECT_EQ(FilteredNumber("+0012,500 ", 80), 12.5);
  EXPECT_EQ(FilteredNumber("", 80), 0.0);
}

std::string Frame(unsigned char a, unsigned char b, std::initializer_list<unsigned char> blocks) {
  std::string f(kBcdFrameSize, '\0');
  f[0] = static_cast<char>(0xFE);
  f[1] = static_cast<char>(a);
  f[2] = static_cast<char>(b);
  int i = 3;
  for (unsigned char c : blocks) f[static_cast<std::size_t>(i++)] = static_cast<char>(c);
  return f;
}

TEST(FrameProtocols, BcdFrames) {
  const struct {
    int Kind;
    std::string Bytes;
    const char* Expect;
  } cases[] = {
      // Status A 0x01 (X negative), status B 0x06 (Y and Z not valid).
      {SW2100, Frame(0x01, 0x06, {0x45, 0x23, 0x01, 0x00}), "x=-12.345 complete wait=0 metric=1"},
      {SW2100, Frame(0x10, 0x06, {0x45, 0x23, 0x01, 0x00}), "x=1.2345 complete wait=0 metric=0"},
      {SW3000u01, Frame(0x00, 0x03, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0x00, 0x00}),
       "z=2 complete wait=0 metric=1"},
      {SW2100XZ, Frame(0x02, 0x05, {0, 0, 0, 0, 0x00, 0x10, 0, 0}), "z=-1 complete wait=0 metric=1"},
      {SW3000XZu05, Frame(0x00, 0x03, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0, 0}),
       "y=0.04 complete wait=0 metric=1"},
      {SW3000u05, Frame(0x40, 0x03, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0, 0}),
       "z=0.01 complete wait=0 metric=0"},
      {SW3000STA, Frame(0x00, 0x06, {0x00, 0x00, 0x00, 0x01}), "x=1000 complete point metric=1"},
      {SW3000u02, Frame(0x00, 0x06, {0x99, 0x99, 0x99, 0x00}), "x=9999.99 complete wait=0 metric=1"},
      {SW2100, Frame(0x00, 0x00, {0x4A, 0, 0, 0}), "wait=0 rejected"},  // a digit above 9
      {SW3000STA, Frame(0x00, 0x00, {0, 0, 0xF0, 0}), "rejected"},
      {SW2100, Frame(0x00, 0x00, {}).substr(0, 16), "rejected"},
      {SW2100, std::string(17, '\x01'), "rejected"},
      // DC 3000: one code of three bits per resolution.
      {DC3000, Frame(0x20, 0x13, {0x45, 0x23, 0x01, 0, 0x45, 0x23, 0x01, 0, 0x45, 0x23, 0x01, 0}),
       "x=12.345 y=12.345 z=12.345 complete wait=0 metric=1"},
      {DC3000, Frame(0xD3, 0x60, {0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x01, 0, 0, 0}),
       "x=-0.02 y=-0.02 z=0.0002 complete wait=0 metric=0"},
      {DC3000, Frame(0x00, 0x80, {0x01, 0, 0, 0}), "wait=0 rejected"},
      {FIBERCOMPUTER, Frame(0, 0, {}), "rejected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    EXPECT_EQ(Describe(ParseBcdFrame(c.Kind, reinterpret_cast<const unsigned char*>(c.Bytes.data()), c.Bytes.size())),
              c.Expect);
  }
  long m = 0;
  const unsigned char block[4] = {0x45, 0x23, 0x01, 0x00};
  EXPECT_TRUE(BcdMagnitude(block, &m));
  EXPECT_EQ(m, 12345);
}

TEST(FrameProtocols, FiberBlocks) {
  const struct {
    std::string Bytes;
    bool Point;
    const char* Expect;
  } cases[] = {
      {"  12345  -6789xx", true, "x=12.345 y=-6.789 complete point wait=0"},
      {"  12345  -6789xx", false, "x=12.345 y=-6.789 complete wait=0"},
      {"abcdefg  -6789xx", true, "y=-6.789 wait=0 rejected"},
      {"  12345", true, "wait=0 rejected"},  // short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    EXPECT_EQ(Describe(ParseFiberBlock(c.Bytes.data(), c.Bytes.size(), c.Point)), c.Expect);
  }
}

TEST(CncStage, Replies) {
  const bool all[3] = {true, true, true};
  const bool noZ[3] = {true, true, false};
  const struct {
    std::string Bytes;
    const bool* Enabled;
    const char* Expect;
  } cases[] = {
      {"\x11R\x13", all, "y=5 wait=0 moveend"},
      {"junk\x11S\x13", all, "y=5 wait=0 moveend"},
      {"\x11\x91 1000 -2000 3000\x13", all, "x=1 y=-2 z=3 complete point"},
      {"\x11\x91 1000 -2000 3000\x13", noZ, "x=1 y=-2 complete point"},
      {"\x11\x91 garbage\x13", all, "rejected"},  // no point without its positions
      {"\x11\x90 1 2 3\x13", all, "x=0.001 y=0.002 z=0.003 wait=0"},
      {"\x11\x90\x13", all, "wait=0 rejected"},
      {"\x11\x92 1 2 3\x13", all, ""},
      {"\x11Z 1 2 3\x13", all, "x=0.001 y=0.002 z=0.003 wait=0"},
      {"\x11Z\x13", all, "rejected"},
      {"abc\x13", all, "rejected"},
      // Beyond the six-digit field: no position, no point, whatever the form.
      {"\x11\x91 1000 2147483647000 3000\x13", all, "rejected"},
      {"\x11\x90 1000000 0 0\x13", all, "wait=0 rejected"},
      {"\x11Z 0 0 -1000000\x13", noZ, "wait=0 rejected"},
      {"\x11\x90 999999 -999999 0\x13", all, "x=999.999 y=-999.999 z=0 wait=0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    EXPECT_EQ(Describe(ParseCncReply(c.Bytes.data(), c.Bytes.size(), c.Enabled, 1, 5.0f)), c.Expect);
  }
  // A move end of no axis sets nothing.
  EXPECT_EQ(Describe(ParseCncReply("\x11R\x13", 3, all, 7, 5.0f)), "wait=0 moveend");
}

TEST(CncStage, MoveCommands) {
  const struct {
    int Axis;
    float Target;
    float Current[3];
    std::string Expect;
  } cases[] = {
      {0, 12.3456f, {12.3451f, 0, 0}, ""},  // both 12345 after the factor and truncation
      {0, 1.5f, {0, 2.25f, 9}, "\x11" "0 +1500 +2250\x13"},
      {1, -3.0f, {1, 0, 0}, "\x11" "0 +1000 -3000\x13"},
      {2, 0.5f, {1, 2, 0}, "\x11   +500\x13"},
      {2, -123.456f, {0, 0, 0}, "\x11 -123456\x13"},
      {3, 1.0f, {0, 0, 0}, ""},
      {0, 1e30f, {0, 0, 0}, ""},
      {1, 1000.0f, {0, 0, 0}, ""},   // beyond the stage's travel
      {0, 1.0f, {0, 1e4f, 0}, ""},   // nor can the current Y be sent
      {2, -999.999f, {0, 0, 0}, "\x11 -999999\x13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Axis);
    char out[32];
    const int n = FormatCncMove(c.Axis, c.Target, c.Current, out, sizeof out);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), c.Expect);
  }
}

}  // namespace
