/*
 * Checks the texts shown for program steps, the byte records they are written to and read from,
 * and the copying of steps and programs. A step keeps its command code as value 0 with the
 * arguments behind it, plus four header words. Record turns a step or a whole program into bytes,
 * which the tests compare as hex, read back, or damage on purpose. SampleProgram supplies the
 * varied steps for this, and ExpectSameSteps compares values and header words. A program that
 * refuses a record must keep the steps it held.
 */
#include "geometry/document/program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/diag/diagnostics.h"

namespace {

// Puts a space between bytes but none at the end, so the result compares directly with a literal.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Taken as unsigned, since a byte such as FF in a signed char would be negative and index before
  // the digit table.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Reverses Hex: splits at white space and reads each piece in base 16. stoi throws on a piece that
// does not start with a hex digit.
std::string FromHex(const std::string& hex) {
  std::string out;
  std::istringstream in(hex);
  std::string byte;
  while (in >> byte) out += static_cast<char>(std::stoi(byte, nullptr, 16));
  return out;
}

std::string Record(TPrgCode& step) {
  std::ostringstream os;
  // EXPECT and not ASSERT, because a fatal assertion can only return from a function without a
  // result.
  EXPECT_EQ(step.Write(os), 1);
  return os.str();
}

std::string Record(TProgram& program) {
  std::ostringstream os;
  EXPECT_EQ(program.Write(os), 1);
  return os.str();
}

std::vector<int> Values(TPrgCode& step) {
  std::vector<int> v;
  for (int i = 0; i < step.GetCount(); ++i) v.push_back(step.GetValue(i));
  return v;
}

// A program with one step of each constructor shape that matters for the
// record: no argument, sign-widened short and char, floats, and a changed
// header word.
std::unique_ptr<TProgram> SampleProgram() {
  // The program owns what is added to it, so the steps made with new below need no delete.
  auto p = std::make_unique<TProgram>();
  p->Add(new TPrgCode(pcWaitPoint));
  auto* input = new TPrgCode(pcInputData, short(5), 1);
  // The constructor leaves this word 0; a value of its own shows whether records and copies carry
  // it along.
  input->Head[1] = 12;
  p->Add(input);
  // Negative arguments narrower than int show whether the sign survives widening and the record.
  p->Add(new TPrgCode(pcImgRun, short(-2), char(-3), 1));
  p->Add(new TPrgCode(pcSetWorld, 1.5f, -2.25f, 100.f, 1e-3f, 640, 480));
  p->Add(new TPrgCode(pcMachinePos, 7, -8, 10.5f, 20.25f, -3.f));
  p->Add(new TPrgCode(pcVideoRect, short(7), char(1), 10, 20, 30, 40, 1));
  return p;
}

void ExpectSameSteps(TProgram& a, TProgram& b) {
  // Stops here on unequal counts, so the loop does not ask the shorter program for a step it
  // lacks.
  ASSERT_EQ(a.GetCount(), b.GetCount());
  for (int i = 0; i < a.GetCount(); ++i) {
    TPrgCode* x = a.GetItem(i);
    TPrgCode* y = b.GetItem(i);
    EXPECT_EQ(Values(*x), Values(*y)) << "step " << i;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(x->Head[k], y->Head[k]) << "step " << i << " word " << k;
  }
}

}  // namespace

// ---- texts ----------------------------------------------------------------------

TEST(ProgramText, ValueKinds) {
  struct TCase {
    TCode value;
    // Kept as an int so that a bare 12 can stand in the table; the call below casts it.
    int kind;
    const char* text;
  };
  // The kind alone decides how the same 32 bits are read: 1.5f has the bits 0x3FC00000, which as
  // an integer is 1069547520. A value made of two shorts prints them in order for cfPair and
  // cfObjMsg, and exchanged for cfMsgCode. cfPart looks beyond the low word, so 0x10000 counts as
  // set there, while cfVH ignores 0x100.
  const TCase cases[] = {
      {TCode(1.5f), cfFloat, "1.500"},
      {TCode(1.5f), cfInt, "1069547520"},
      {TCode(1.5f), cfLong, "1069547520"},
      {TCode(1234567.0f), cfFloat, "1234567.000"},
      {TCode(-7), cfInt, "-7"},
      {TCode(short(3), short(-4)), cfPair, "(3:-4)"},
      {TCode(short(3), short(-4)), cfObjMsg, "[Obj 3] [Msg -4]"},
      {TCode(short(3), short(-4)), cfMsgCode, "[Obj -4] [Msg 3]"},
      {TCode(1), cfVH, "[V]"},
      {TCode(0), cfVH, "[H]"},
      {TCode(0x100), cfVH, "[H]"},  // only byte 0 counts
      {TCode(0), cfPart, ";"},
      {TCode(0x10000), cfPart, "..."},
      {TCode(5), cfNone, "?"},
      {TCode(5), 12, ""},
      {TCode(5), cfSolid, "圓"},
      {TCode(0x101), cfSolid, "點加線座標"},
      {TCode(1), cfMethod, "影像方框輸入"},
      {TCode(23), cfMethod, "影像方框組合"},
      {TCode(0x102), cfMethod, "原點加線座標"},
      {TCode(200), cfMethod, ""},  // no such entry
      {TCode(pcDeleteSelect), cfCommand, "刪除資料"},
      {TCode(-1), cfCommand, "請輸入一點"},  // word 0 negative: the first entry
      {TCode(0), cfCommand, "請輸入一點"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ParamToText(c.value, static_cast<tagCodeFormat>(c.kind)), c.text)
        << "kind " << c.kind << " value " << c.value.GetValue();
}

// The large value is 2 to the 40th, exact in a float. It prints with ten significant digits, so
// 1.099511627776 rounds to 1.099511628.
TEST(ProgramText, FloatsOutsideFixedRange) {
  EXPECT_EQ(ParamToText(TCode(std::numeric_limits<float>::quiet_NaN()), cfFloat), "NAN");
  EXPECT_EQ(ParamToText(TCode(-std::numeric_limits<float>::infinity()), cfFloat), "-INF");
  // Eleven digits before the point no longer fit fixed notation.
  EXPECT_EQ(ParamToText(TCode(1099511627776.0f), cfFloat), "1.099511628E+12");
}

TEST(ProgramText, StepLines) {
  TPrgCode zoomWithExtra(pcZoomAll);
  // One value more than the command has a format for; it must show as a question mark and not be
  // dropped.
  zoomWithExtra.Add(TCode(9));
  TPrgCode unknown(0x7777, 3);
  TPrgCode empty;
  struct TCase {
    TPrgCode* step;
    const char* name;
    const char* text;
  };
  // The casts in these declarations matter: the argument types select the constructor, and with it
  // how many values are stored.
  TPrgCode del(pcDeleteSelect, 3);
  TPrgCode circleV(pcInputData, short(5), 1);
  TPrgCode axisH(pcInputData, short(0x101), 0);
  TPrgCode wait(pcWaitPoint);
  TPrgCode waitAt(pcWaitPoint, 4, -5);
  TPrgCode force(pcForceInput);
  TPrgCode mouse(pcMouseDown, 1.5f, -2.25f);
  TPrgCode least(pcLeastNo, 5, short(7));
  TPrgCode method(pcInputMethod, 1);
  TPrgCode rect(pcVideoRect, short(7), char(1), 10, 20, 30, 40, 1);
  TPrgCode run(pcImgRun, short(5), char(2), 0);
  TPrgCode machine(pcMachinePos, 1, 2, 1.5f, 2.5f, -3.f);
  TPrgCode world(pcSetWorld, 0.f, 1.f, 2.f, 3.f, 640, 480);
  TPrgCode xy(pcVideoXY, short(1), char(16), 11, 12, 1);
  // A text is the name, a space, then each argument followed by a space, so the trailing space is
  // part of the result. A name that itself ends in a space gives two in a row. For the rectangle,
  // 7 and 1 become words, the four numbers stay, and the last 1 becomes three dots. An unknown
  // code has an empty name, and a step without values has no text at all.
  const TCase cases[] = {
      {&del, "刪除資料", "刪除資料 3 "},
      {&circleV, "資料設定 ", "資料設定  圓 [V] "},
      {&axisH, "資料設定 ", "資料設定  點加線座標 [H] "},
      {&wait, "請輸入一點", "請輸入一點 "},
      {&waitAt, "請輸入一點", "請輸入一點 4 -5 "},
      {&force, "請輸入一點", "請輸入一點 "},
      {&mouse, "滑    鼠", "滑    鼠 1.500 -2.250 "},
      {&least, "回歸點數", "回歸點數 5 線 "},
      {&method, "量測方法", "量測方法 影像方框輸入 "},
      {&rect, "影像框", "影像框 線 影像方框輸入 10 20 30 40 ... "},
      {&run, "合併", "合併 圓 影像圓輸入 ; "},
      {&machine, "機械座標", "機械座標 1 2 1.500 2.500 -3.000 "},
      {&world, "顯示範圍", "顯示範圍 0.000 1.000 2.000 3.000 640 480 "},
      {&xy, "影像點", "影像點 點 影像點 11 12 ... "},
      {&zoomWithExtra, "顯示全部", "顯示全部 ? "},
      {&unknown, "", " ? "},
      {&empty, "", ""},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.step->GetName(), c.name) << c.text;
    EXPECT_EQ(c.step->GetText(), c.text);
  }
}

// ---- steps ------------------------------------------------------------------------

TEST(ProgramStep, ConstructorsStoreCodeArgumentsAndHeader) {
  TPrgCode run(pcImgRun, short(-2), char(-3), 1);
  // Value 0 is the code, and the short and the char are widened with their sign.
  EXPECT_EQ(Values(run), (std::vector<int>{pcImgRun, -2, -3, 1}));
  EXPECT_EQ(run.Head[0], 0x24);
  EXPECT_EQ(run.Head[1], 0);
  EXPECT_EQ(run.Head[2], 4);
  EXPECT_EQ(run.Head[3], 10);

  TPrgCode mouse(pcMouseUp, 1.5f, -2.25f);
  EXPECT_EQ(static_cast<float>(mouse.At(1)), 1.5f);
  EXPECT_EQ(static_cast<float>(mouse.At(2)), -2.25f);

  TPrgCode rect(pcVideoRect, short(7), char(1), 10, 20, 30, 40, 1);
  EXPECT_EQ(Values(rect), (std::vector<int>{pcVideoRect, 7, 1, 10, 20, 30, 40, 1}));
  // This form takes the first header word directly and stores no values, not even a code.
  TPrgCode empty(short(0x1234), TPrgCode::TEmpty{});
  EXPECT_EQ(empty.GetCount(), 0);
  EXPECT_EQ(empty.Head[0], 0x1234);
}

TEST(ProgramStep, WordsAndValues) {
  TPrgCode step(pcPastRead, 0, 0);
  step.SetWord0(1, -3);
  step.SetWord1(1, 7);
  // Word 0 is the low half and word 1 the high half. The -3 must enter as FFFD without spreading
  // its sign upwards, or the 7 set next to it would be lost.
  EXPECT_EQ(step.GetValue(1), (7 << 16) | 0xFFFD);
  EXPECT_EQ(step.GetWord0(1), -3);
  EXPECT_EQ(step.GetWord1(1), 7);
  step.SetValue(2, TCode(-1));
  EXPECT_EQ(step.GetWord0(2), -1);
  // All 32 bits of -1 are set, so each half reads as -1 too.
  EXPECT_EQ(step.GetWord1(2), -1);

  // A bad index is reported and falls back to value 0, as every array does.
  TDiagCapture diag;
  // The step holds the code and two arguments, so 3 is the first index past the end.
  EXPECT_EQ(step.GetValue(3), pcPastRead);
  EXPECT_EQ(diag.Count("Error in Array Index. "), 1);
}

// ---- records ----------------------------------------------------------------------

TEST(ProgramRecord, GoldenBytes) {
  TPrgCode wait(pcWaitPoint);
  // Four header words of two bytes, a two-byte value count, then four bytes for each value, low
  // byte first.
  EXPECT_EQ(Hex(Record(wait)), "FF FF 00 00 04 00 0A 00 01 00 FF FF FF FF");

  TProgram none;
  EXPECT_EQ(Hex(Record(none)), "00 00 00 00");

  TProgram two;
  auto* input = new TPrgCode(pcInputData, short(5), 1);
  input->Head[1] = 12;
  two.Add(input);
  two.Add(new TPrgCode(pcMouseDown, 1.5f, -2.25f));
  // A four-byte step count comes before the steps. In the first step, 0C 00 is the changed header
  // word and 03 00 counts the code and two arguments. The header's first word repeats the low half
  // of the code: 07 00 against 07 00 01 00. In the second, 00 00 C0 3F is 1.5f.
  EXPECT_EQ(Hex(Record(two)),
            "02 00 00 00 "
            "07 00 0C 00 04 00 0A 00 03 00 07 00 01 00 05 00 00 00 01 00 00 00 "
            "01 00 00 00 04 00 0A 00 03 00 01 00 02 00 00 00 C0 3F 00 00 10 C0");
}

TEST(ProgramRecord, RoundTripKeepsStepsAndBytes) {
  auto program = SampleProgram();
  const std::string bytes = Record(*program);
  std::istringstream in(bytes);
  TProgram back;
  ASSERT_EQ(back.Read(in), 1);
  ExpectSameSteps(*program, back);
  // Writing the result again also catches differences in the record that the comparison of values
  // and header words does not look at.
  EXPECT_EQ(Record(back), bytes);
}

TEST(ProgramRecord, ReadAppendsBehindHeldSteps) {
  auto program = SampleProgram();
  const std::string bytes = Record(*program);
  TProgram target;
  target.Add(new TPrgCode(pcDeleteAll));
  std::istringstream in(bytes);
  ASSERT_EQ(target.Read(in), 1);
  ASSERT_EQ(target.GetCount(), program->GetCount() + 1);
  EXPECT_EQ(target.GetItem(0)->GetValue(0), pcDeleteAll);
  // The read steps follow the held one, so the sample's first step is now at index 1.
  EXPECT_EQ(target.GetItem(1)->GetValue(0), pcWaitPoint);
}

TEST(ProgramRecord, DamagedRecordsAreRefusedWithProgramUnchanged) {
  auto program = SampleProgram();
  const std::string good = Record(*program);
  std::vector<std::pair<std::string, std::string>> cases;
  // The cuts leave nothing, part of the step count, the count alone, part of the first header, and
  // half of the first value count; the last two fall in the middle and one byte before the end.
  for (std::size_t cut : {std::size_t(0), std::size_t(3), std::size_t(4), std::size_t(9),
                          std::size_t(13), good.size() / 2, good.size() - 1})
    cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});
  cases.push_back({"huge step count", FromHex("FF FF FF 7F") + good.substr(4)});
  cases.push_back({"negative step count", FromHex("FF FF FF FF") + good.substr(4)});
  // Claims seven steps where the sample has six, so reading fails only after six good ones, and
  // none of those may remain.
  cases.push_back({"more steps than bytes", FromHex("07 00 00 00") + good.substr(4)});
  // FF FF is -1 as a signed two-byte count.
  cases.push_back({"negative value count", FromHex("01 00 00 00 01 00 00 00 04 00 0A 00 FF FF")});
  // FF 7F announces 32767 values, but just one follows.
  cases.push_back({"value count past the end",
                   FromHex("01 00 00 00 01 00 00 00 04 00 0A 00 FF 7F 01 00 00 00")});
  for (const auto& [what, bytes] : cases) {
    TProgram target;
    // A step held beforehand shows both a partial append and a clearing of the target.
    target.Add(new TPrgCode(pcDeleteAll));
    std::istringstream in(bytes);
    EXPECT_EQ(target.Read(in), 0) << what;
    ASSERT_EQ(target.GetCount(), 1) << what;
    EXPECT_EQ(target.GetItem(0)->GetValue(0), pcDeleteAll) << what;
  }
}

TEST(ProgramRecord, StepReadRefusesShortRecord) {
  TPrgCode step(pcDeleteSelect, 4);
  std::string bytes = Record(step);
  // The record has 8 + 2 + 2·4 = 18 bytes; without the last one, the final value is incomplete.
  bytes.pop_back();
  std::istringstream in(bytes);
  TPrgCode back;
  EXPECT_EQ(back.Read(in), 0);
}

// ---- the program object --------------------------------------------------------

TEST(ProgramObject, CloneIsDeepAndKeepsRunIndex) {
  auto program = SampleProgram();
  program->RunIndex = 3;
  // The caller owns the clone, hence the unique_ptr.
  std::unique_ptr<TProgram> copy(program->Clone());
  EXPECT_EQ(copy->RunIndex, 3);
  ExpectSameSteps(*program, *copy);
  EXPECT_NE(copy->GetItem(1), program->GetItem(1));
  // Changes the copy and then looks at the original, which must still hold the 5 and 12 from
  // SampleProgram; shared steps would show 99 and 0.
  copy->GetItem(1)->SetValue(1, TCode(99));
  copy->GetItem(1)->Head[1] = 0;
  EXPECT_EQ(program->GetItem(1)->GetValue(1), 5);
  EXPECT_EQ(program->GetItem(1)->Head[1], 12);

  TPrgCode* step = program->GetItem(1);
  std::unique_ptr<TPrgCode> stepCopy(step->Clone());
  EXPECT_EQ(Values(*stepCopy), Values(*step));
  // Rebuilding the step from its arguments would give 0 here, so the clone must copy the header
  // too.
  EXPECT_EQ(stepCopy->Head[1], 12);
}

TEST(ProgramObject, NewProgramIsNotRunning) {
  TProgram p;
  // -1 and not 0, since 0 is the index of the first step.
  EXPECT_EQ(p.RunIndex, -1);
  EXPECT_EQ(p.GetCount(), 0);
  EXPECT_TRUE(p.Owns());
}
