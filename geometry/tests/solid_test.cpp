/*
 * Checks the base feature class and the session-wide state around it: default unit, shared value
 * format, hooks, solid memory, input points and record helpers. The tests use a bare TSolid, or
 * TProbe, which supplies chosen type, names and values while the base code does the formatting.
 * Much of what they change is global, so the fixture resets the session before and after each
 * test. A test may therefore leave a hook, a unit or a stored pointer behind.
 */
#include "geometry/base/solid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "geometry/input/pointqueue.h"
#include "geometry/base/session.h"
#include "platform/ui/dialogs.h"

namespace {

// A feature with a chosen type, values and one constituent, enough to drive
// every base operation.
class TProbe : public TSolid {
 public:
  explicit TProbe(int type = 0) : Type(type) {}
  int GetType() override { return Type; }
  int GetValueCount() override { return Count; }
  // Names and values are picked by index modulo the list size, so Count may be larger than either
  // list. The names end in a space and the base adds another, which is why expected texts read "V
  // 5.000" with two.
  std::string GetValueName(int i) override { return Names.empty() ? "V " : Names[i % Names.size()]; }
  std::string GetValueFormat(int) override { return SharedValueFormat(); }
  long double GetValue(int i) override { return Values.empty() ? i : Values[i % Values.size()]; }
  // The verdict goes on the last value's line. With Count 2, index 0 stays plain and index 1 gets
  // the word; an empty line stays empty, even at the last index.
  std::string GetValueText(int i) override {
    std::string line = BaseValueText(i);
    if (!line.empty() && i == GetValueCount() - 1) line += ToleranceVerdict(Main);
    return line;
  }
  // Compares addresses without dereferencing p. 0 means "not a constituent", so the numbering of
  // constituents starts at 1; SolidContains(&a, &a.Part) holds in the memory test below.
  int IndexOfChild(const void* p) override { return p == &Part ? 1 : 0; }
  TSolid* Clone() override { return new TProbe(*this); }

  int Type;
  int Count = 1;
  std::vector<std::string> Names;
  std::vector<long double> Values;
  // The measured quantity the tolerance verdict judges. It is separate from Values, so a test can
  // vary the verdict without changing the printed numbers.
  long double Main = 0;
  TSolid Part;  // a constituent
};
// An inheritance chain for the typed memory search: a TProbeC also counts as a TProbeB, but not
// the other way round.
class TProbeB : public TProbe {};
class TProbeC : public TProbeB {};

class Solid : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  // Some tests end with pointers to their local features still in the solid memory; this reset
  // removes them, so the next test counts from zero.
  void TearDown() override { Reset(); }
  static void Reset() { ResetSession(); }
};

// Gives two hex digits per byte. The loop variable must be unsigned: a negative char would be
// widened to FFFFFFFF, and the four-byte buffer would cut that to "FFF".
std::string Bytes(const std::string& s) {
  std::string out;
  char b[4];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X", c);
    out += b;
  }
  return out;
}

// The factor multiplies a length in the first unit to give the second: 1 inch is 25400 in unUM. A
// code outside the valid range on either side gives 1, so the length stays as it is.
TEST_F(Solid, UnitFactorConvertsBetweenCodesAndIgnoresBadOnes) {
  struct {
    int from, to;
    long double factor;
  } cases[] = {
      {unMM, unINCH, 1 / 25.4L}, {unINCH, unUM, 25400}, {unMM, unMM, 1},
      {5, unMM, 1},              {unMM, -1, 1},         {unMIL, unMM, 25.4L / 1000},
      {unUM, unMIL, 1000 / 25400.0L}, {unMax, unINCH, 1},
  };
  for (const auto& c : cases) {
    // The tolerance is absolute. Near 25400 neighbouring doubles are about 3.6e-12 apart, so there
    // the two values must round to the same double.
    EXPECT_NEAR(static_cast<double>(UnitFactor(static_cast<tagLengthUnit>(c.from),
                                               static_cast<tagLengthUnit>(c.to))),
                static_cast<double>(c.factor), 1e-15)
        << c.from << " -> " << c.to;
  }
}

TEST_F(Solid, BareFeatureHasOneTestValue) {
  TSolid s;
  EXPECT_EQ(s.GetType(), 0);
  EXPECT_EQ(s.GetValueCount(), 1);
  EXPECT_EQ(s.GetValueText(0), "Test    0.000");
  // The joined text puts a space after each line, the last one included.
  EXPECT_EQ(s.GetValuesText(), "Test    0.000 ");
  EXPECT_EQ(s.GetValueText(1), "");
  EXPECT_EQ(s.Calculate(), 1);
  std::ostringstream dxf;
  EXPECT_EQ(s.WriteDxf(dxf), 0);
  EXPECT_EQ(dxf.str(), "");
  // The base box is inverted, with its maximum at -1e20 and its minimum at 1e20. Merging it into
  // another box by max and min therefore leaves that box unchanged.
  const TPoint3D mx = s.GetMaxCorner(), mn = s.GetMinCorner();
  EXPECT_EQ(mx.x, -1e20f);
  EXPECT_EQ(mn.z, 1e20f);
}

TEST_F(Solid, FieldsAtConstructionFollowTheDefaultUnit) {
  SetDefaultLengthUnit(unINCH);
  TSolid s;
  EXPECT_EQ(s.LengthUnit, unINCH);
  EXPECT_EQ(s.DecimalDegrees, 1);
  EXPECT_EQ(s.State, 0);
  EXPECT_EQ(s.Nominal, 0.0f);
  {
    // The scope changes the default only for objects built inside it. The check after the block
    // shows that inch is back.
    TDefaultUnitScope scope(unUM);
    EXPECT_EQ(TSolid().LengthUnit, unUM);
  }
  EXPECT_EQ(DefaultLengthUnit, unINCH);
  // The setter returns the unit that was in force before the call, so a caller can restore it.
  EXPECT_EQ(SetDefaultLengthUnit(unMM), unINCH);
}

TEST_F(Solid, NamesComeFromTheStringTableByTypeCode) {
  struct {
    int type;
    const char* name;
  } cases[] = {
      {0x105, "單點平移座標"}, {0x200, "實體"}, {7, "線"}, {5, "圓"},
      {0x101, "點加線座標"},   {0x108, ""},     {25, "傾斜度"},
  };
  for (const auto& c : cases) EXPECT_EQ(TProbe(c.type).GetName(), c.name) << c.type;
  TProbe p(7);
  p.Values = {5};
  // The full text is the name, a space, then the joined values: "線" + " " + "V  5.000" + " ".
  EXPECT_EQ(FormatSolidText(&p), "線 V  5.000 ");
}

TEST_F(Solid, ValueTextsKeepLongNamesAndManyValuesWhole) {
  TProbe p;
  p.Count = 40;
  p.Names = {std::string(300, 'n') + " ", "直徑直徑直徑直徑 "};
  // This value needs more digits than a float has: neighbouring floats are 8 apart at this size,
  // so a detour through float would print 123456792.000.
  p.Values = {123456789.125L};
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += p.Names[i % 2] + " 123456789.125 ";
  EXPECT_EQ(p.GetValuesText(), expected);
  // Guards the test itself. The 20 long names alone give 20 * 316 = 6320 characters, above the
  // 5120 compared here, so the texts really are long.
  EXPECT_GT(expected.size(), 256u * 20);
}

TEST_F(Solid, NameWithPercentSignIsNotAFormat) {
  TProbe p;
  // If the name were used as a printf format, %s and %n would read and write through arguments
  // that do not exist. It has to pass through as plain data.
  p.Names = {"%s%n%d "};
  p.Values = {1.5};
  EXPECT_EQ(p.GetValueText(0), "%s%n%d  1.500");
}

TEST_F(Solid, SetValueDecimalsRewritesTheSharedFormat) {
  // Held by reference, not copied, so that the later check sees the rewrite made by
  // SetValueDecimals.
  const std::string& format = SharedValueFormat();
  EXPECT_EQ(format, "%.3f");
  EXPECT_EQ(SetValueDecimals(4), 4);
  EXPECT_EQ(format, "%.4f");  // the same text every feature refers to
  TProbe p;
  p.Values = {2.5};
  EXPECT_EQ(p.GetValueText(0), "V  2.5000");
  SetValueDecimals(0);
  // 2.5 is an exact tie, and printf rounds it to the even neighbour, 2, in the default rounding
  // mode.
  EXPECT_EQ(p.GetValueText(0), "V  2");
}

TEST_F(Solid, ToleranceVerdictOnTheLastLineOnly) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A nominal of 0 switches the verdict off. Both limits belong to the band; the boundary cases
  // use the same float literals as the limits, so they compare equal. A NaN in the quantity or in
  // a limit fails the comparison and gives the negative word.
  struct {
    float nominal, lower, upper;
    long double q;
    const char* word;
  } cases[] = {
      {10, 9.9f, 10.1f, 10.05L, "合格"}, {10, 9.9f, 10.1f, 10.2L, "不合格"},
      {0, 9.9f, 10.1f, 10.2L, ""},       {10, 9.9f, 10.1f, 9.9f, "合格"},
      {10, 9.9f, 10.1f, 10.1f, "合格"},  {10, 9.9f, 10.1f, 9.8L, "不合格"},
      {10, 9.9f, 10.1f, nan, "不合格"},  {10, nan, 10.1f, 10, "不合格"},
  };
  for (const auto& c : cases) {
    TProbe p;
    p.Count = 2;
    p.Values = {1, 2};
    p.Nominal = c.nominal;
    p.Lower = c.lower;
    p.Upper = c.upper;
    p.Main = c.q;
    EXPECT_EQ(p.GetValueText(0), "V  1.000");
    EXPECT_EQ(p.GetValueText(1), std::string("V  2.000") + c.word) << static_cast<double>(c.q);
  }
}

TEST_F(Solid, EditToleranceCopiesOrAsksTheHook) {
  TSolid from;
  from.Nominal = 0;
  from.Lower = -1;
  from.Upper = 2;
  TSolid s;
  // A given source is copied without asking the hook, even though its nominal is 0.
  EXPECT_EQ(s.EditTolerance(&from), 1);
  EXPECT_EQ(s.Lower, -1);
  EXPECT_EQ(s.Upper, 2);

  // Declined: nothing changes.
  s.Nominal = 10;
  s.Lower = 9.5f;
  s.Upper = 10.25f;
  EXPECT_EQ(s.EditTolerance(nullptr), 0);
  EXPECT_EQ(s.Nominal, 10);
  EXPECT_EQ(s.Lower, 9.5f);

  // Accepted with a new nominal: the band follows it.
  SetAskToleranceHook([](TSolid& t) {
    t.Nominal = 20;
    return 1;
  });
  EXPECT_EQ(s.EditTolerance(nullptr), 1);
  // The distances from the old nominal are kept: 9.5 was 0.5 below 10 and becomes 19.5, and 10.25
  // was 0.25 above and becomes 20.25. These fractions are exact in binary, so exact comparison
  // works.
  EXPECT_EQ(s.Lower, 19.5f);
  EXPECT_EQ(s.Upper, 20.25f);
}

TEST_F(Solid, RecordHeaderIsUnitAndDegreeFlag) {
  TSolid s;
  s.LengthUnit = unMIL;
  s.DecimalDegrees = 0;
  s.Nominal = 3;  // not stored
  std::ostringstream os;
  EXPECT_EQ(s.Save(os), 1);
  // Two 16-bit fields, low byte first: unit code 2, then degree flag 0.
  EXPECT_EQ(Bytes(os.str()), "02000000");

  struct {
    std::string bytes;
    int result, unit, degrees;
  } cases[] = {
      {std::string("\x03\x00\x01\x00", 4), 1, unUM, 1},
      {std::string("\x00\xFF\x00\x00", 4), 1, unINCH, 0},     // low 8 bits only
      {std::string("\x04\x00\x00\x00", 4), 0, unMM, 1},       // no such unit: unchanged
      {std::string("\xFF\x00\x00\x00", 4), 0, unMM, 1},
      {std::string("\x80\x01\x00\x00", 4), 0, unMM, 1},
      {std::string("\x01\x00\x05", 3), 0, unMM, 1},           // truncated: unchanged
      {std::string(), 0, unMM, 1},
  };
  for (const auto& c : cases) {
    // A new feature starts with millimetres and flag 1, so those two values in the table mean that
    // a refused header changed nothing.
    TSolid t;
    std::istringstream is(c.bytes);
    EXPECT_EQ(t.Load(is), c.result) << Bytes(c.bytes);
    EXPECT_EQ(t.LengthUnit, c.unit) << Bytes(c.bytes);
    EXPECT_EQ(t.DecimalDegrees, c.degrees) << Bytes(c.bytes);
  }
}

TEST_F(Solid, CloneOfTheBaseKeepsEveryField) {
  TSolid s;
  s.LengthUnit = unUM;
  s.DecimalDegrees = 0;
  s.State = 2;
  s.Upper = 1.5f;
  s.Lower = -0.5f;
  s.Nominal = 0.25f;
  std::unique_ptr<TSolid> c(s.Clone());
  EXPECT_EQ(c->GetType(), siSOLID);
  EXPECT_EQ(c->LengthUnit, unUM);
  EXPECT_EQ(c->DecimalDegrees, 0);
  // State and the tolerances are not in the saved header, so a copy made through Save and Load
  // would lose them; Clone has to carry them over.
  EXPECT_EQ(c->State, 2);
  EXPECT_EQ(c->Upper, 1.5f);
  EXPECT_EQ(c->Lower, -0.5f);
  EXPECT_EQ(c->Nominal, 0.25f);
}

TEST_F(Solid, SaveReportsAFailedStream) {
  TSolid s;
  std::ostringstream os;
  os.setstate(std::ios::badbit);
  EXPECT_EQ(s.Save(os), 0);
}

TEST_F(Solid, UnitStateAndChildrenOfTheBase) {
  TSolid s;
  EXPECT_EQ(s.SetUnit(unINCH, 0), unINCH);
  EXPECT_EQ(s.LengthUnit, unINCH);
  EXPECT_EQ(s.DecimalDegrees, 0);
  EXPECT_EQ(s.SetState(3), 0);
  // SetState returns the state it replaces, here the 3 set just before, whereas SetUnit returns
  // the new unit.
  EXPECT_EQ(s.SetState(0), 3);
  EXPECT_EQ(s.RegisterChild(0), 0);
  EXPECT_EQ(GetSolidMemoryCount(), 0);
  EXPECT_EQ(s.Register(), 1);
  EXPECT_EQ(GetSolidMemoryCount(), 1);
  EXPECT_FALSE(s.CanBuildFromMemory());
  ClearSolidMemory();
}

TEST_F(Solid, CoreErrorBoxOnlyWhileEnabled) {
  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDOK);
  EXPECT_EQ(ShowCoreError("ERROR", "兩點相同"), IDOK);
  ASSERT_EQ(script->Calls().size(), 1u);
  EXPECT_EQ(script->LastCall().Caption, "ERROR");
  EXPECT_EQ(script->LastCall().Text, "兩點相同");
  EXPECT_EQ(script->LastCall().Flags & MB_ICONMASK, MB_ICONERROR);

  // The switch returns its previous setting. While it is off, the call answers 1 without opening a
  // box, so the script's count stays at 1.
  EXPECT_TRUE(EnableCoreErrors(false));
  EXPECT_EQ(ShowCoreError("ERROR", "x"), 1);
  EXPECT_EQ(script->Calls().size(), 1u);
  EXPECT_FALSE(EnableCoreErrors(true));
}

TEST_F(Solid, PromptNumberGoesThroughTheTextHook) {
  float v = 2.5f;
  EXPECT_EQ(PromptNumber(&v, "Radius"), 0);  // the default declines
  EXPECT_EQ(v, 2.5f);

  std::string seenCaption, seenPrompt, seenText;
  int seenMax = 0;
  std::string answer = "7.25";
  int result = 1;
  // The hook captures by reference, so the later assignments to answer and result steer the same
  // hook without installing it again.
  SetAskTextHook([&](const std::string& caption, const std::string& prompt, std::string& text,
                     int maxLength) {
    seenCaption = caption;
    seenPrompt = prompt;
    seenText = text;
    seenMax = maxLength;
    text = answer;
    return result;
  });
  EXPECT_EQ(PromptNumber(&v, "Radius"), 1);
  EXPECT_EQ(v, 7.25f);
  EXPECT_EQ(seenCaption, "Radius");
  EXPECT_EQ(seenPrompt, "輸入數字:");
  EXPECT_EQ(seenText, "2.500");
  EXPECT_EQ(seenMax, 50);

  answer = "abc";  // no number: value kept
  // The return value is the hook's own answer. It tells that the user accepted, not that the text
  // was a number.
  EXPECT_EQ(PromptNumber(&v, "Radius"), 1);
  EXPECT_EQ(v, 7.25f);
  // 1e999 overflows even a double, while 9e40 fits a double but exceeds the float maximum of about
  // 3.4e38. Both have to be refused before they reach the float.
  for (const char* none : {"nan", "-inf", "1e999", "9e40"}) {
    answer = none;  // nothing a float radius can be: value kept
    EXPECT_EQ(PromptNumber(&v, "Radius"), 1);
    EXPECT_EQ(v, 7.25f) << none;
  }
  answer = "1";
  result = 0;  // declined: value kept even though the text changed
  EXPECT_EQ(PromptNumber(&v, "Radius"), 0);
  EXPECT_EQ(v, 7.25f);
}

TEST_F(Solid, InputAngleAndMinimumCounts) {
  SetInputAngle(0.5f);
  EXPECT_EQ(GetInputAngle(), 0.5f);
  SetInputAngle(0.0f);
  EXPECT_EQ(SolidMinInputs[smiCircle], 3);
  EXPECT_EQ(SolidMinInputs[smiSphere], 4);
  SolidMinInputs[smiLine] = 9;
  ResetSolidMinInputs();
  EXPECT_EQ(SolidMinInputs[smiLine], 3);
}

TEST_F(Solid, MemoryHoldsEachFeatureOnceAndNeverNull) {
  TProbe a, b;
  AddToSolidMemory(&a);
  AddToSolidMemory(&a);
  AddToSolidMemory(nullptr);
  AddToSolidMemory(&b);
  EXPECT_EQ(GetSolidMemoryCount(), 2);

  // Queues the point and offers its feature. The feature is already in the memory, so only the
  // point count grows.
  EXPECT_EQ(AddPointToSolidMemory(1, 2, 3, &a), 1);
  EXPECT_EQ(GetInputPointCount(), 1);
  EXPECT_EQ(GetSolidMemoryCount(), 2);
  // Clearing the memory also empties the input point queue.
  EXPECT_EQ(ClearSolidMemory(), 1);
  EXPECT_EQ(GetSolidMemoryCount(), 0);
  EXPECT_EQ(GetInputPointCount(), 0);
  EXPECT_EQ(a.GetType(), 0);  // not deleted (ASan would tell)
}

TEST_F(Solid, FinderCountsMatchesOfAClassAndItsDerivedOnes) {
  // Memory [other, B1, C (derived from B), B2]: the second B-or-derived is C.
  TProbe other;
  TProbeB b1, b2;
  TProbeC c;
  for (TSolid* s : {static_cast<TSolid*>(&other), static_cast<TSolid*>(&b1),
                    static_cast<TSolid*>(&c), static_cast<TSolid*>(&b2)})
    AddToSolidMemory(s);
  EXPECT_EQ(FindSolidMemory<TProbeB>(0, false), &b1);
  EXPECT_EQ(FindSolidMemory<TProbeB>(1, false), &c);
  // The index counts matches, not memory places. Only indices 0 to 2 exist here, so 3 finds
  // nothing and, despite the removal flag, removes nothing.
  EXPECT_EQ(FindSolidMemory<TProbeB>(3, true), nullptr);
  EXPECT_EQ(GetSolidMemoryCount(), 4);
  EXPECT_EQ(FindSolidMemory<TProbeB>(2, true), &b2);
  EXPECT_EQ(GetSolidMemoryCount(), 3);
  // Removal closes the gap and keeps the order: [other, b1, c] is left.
  EXPECT_EQ(SolidMemory.GetItems()[2], &c);
  EXPECT_EQ(FindSolidMemory<TProbeC>(0, true), &c);
  EXPECT_EQ(GetSolidMemoryCount(), 2);
}

TEST_F(Solid, ForgottenFeaturesLeaveTheMemoryWithTheirConstituents) {
  TProbe a, b;
  AddToSolidMemory(&a.Part);
  AddToSolidMemory(&b);
  AddToSolidMemory(&a);
  AddToSolidMemory(&b.Part);
  EXPECT_TRUE(SolidContains(&a, &a.Part));
  EXPECT_FALSE(SolidContains(&a, &b.Part));
  // From [a.Part, b, a, b.Part] both entries of a go, wherever they stand, and the rest keeps its
  // order.
  ForgetSolids({&a});
  ASSERT_EQ(GetSolidMemoryCount(), 2);
  EXPECT_EQ(SolidMemory.GetItems()[0], &b);
  EXPECT_EQ(SolidMemory.GetItems()[1], &b.Part);
}

TEST_F(Solid, RecordFieldsAreLittleEndianAndCountsAreChecked) {
  std::ostringstream os;
  RecWriteI16(os, -2);
  RecWriteF32(os, 1.0f);
  // -2 is FFFE in 16 bits and is written FE FF; 1.0f is 3F800000 and is written 00 00 80 3F.
  EXPECT_EQ(Bytes(os.str()), "FEFF0000803F");
  std::istringstream is(os.str());
  int16_t i = 0;
  float f = 0;
  ASSERT_TRUE(RecReadI16(is, i));
  EXPECT_EQ(RecBytesLeft(is), 4);
  ASSERT_TRUE(RecReadF32(is, f));
  EXPECT_EQ(i, -2);
  EXPECT_EQ(f, 1.0f);
  EXPECT_FALSE(RecReadI16(is, i));
  EXPECT_EQ(i, -2);

  std::istringstream body(std::string(64, '\0'));
  // 4 records of 16 bytes fill the 64 bytes exactly, which is still allowed; 5 would need 80.
  EXPECT_TRUE(RecCountFits(body, 4, 16, 100));
  EXPECT_FALSE(RecCountFits(body, 5, 16, 100));  // more than the bytes left
  EXPECT_FALSE(RecCountFits(body, -1, 16, 100));
  EXPECT_FALSE(RecCountFits(body, 2, 1, 1));  // above the limit
  EXPECT_EQ(RecBytesLeft(body), 64);            // the position is kept
}

}  // namespace
