/*
 * Pins down how one 32-bit value reads as a float, an int, two 16-bit words or a char, and how its
 * words are written one by one. Expected values are exact integers, so the bit layout is checked
 * and not a numeric conversion. The same values are then searched for in an array, and ints are
 * turned into text.
 */
#include "core/base/code.h"

#include <gtest/gtest.h>

#include <climits>

#include "core/base/arrays.h"

namespace {

TEST(Code, ViewsOfTheSameBits) {
  const TCode f(3.5f);
  EXPECT_EQ(static_cast<int>(f), 1080033280);
  EXPECT_EQ(static_cast<float>(f), 3.5f);

  const TCode c(305419896);
  EXPECT_EQ(static_cast<short>(c), 22136);
  EXPECT_EQ(static_cast<char>(c), 120);
  EXPECT_EQ(c[1], 4660);
  EXPECT_EQ(static_cast<long>(c), 305419896L);

  // The low word comes first here: 7 * 65536 + 65535 = 524287. TMsgCode's own constructor takes
  // the high word first.
  const TCode w(short(-1), short(7));
  EXPECT_EQ(w.GetValue(), 524287);
  EXPECT_EQ(TMsgCode(w.GetValue()).GetObj(), 7);
  EXPECT_EQ(TMsgCode(w.GetValue()).GetMsg(), -1);

  // Narrow values widened with their sign read back unchanged.
  for (int v : {-1, -32768, 127, -128, 0}) {
    const TCode n(v);
    EXPECT_EQ(static_cast<short>(n), static_cast<short>(v));
    if (v >= -128 && v <= 127) {
      EXPECT_EQ(static_cast<char>(n), static_cast<char>(v));
    }
  }
  EXPECT_EQ(TCode().GetValue(), 0);
}

TEST(Code, WordsAreWrittenOneAtATime) {
  TCode c(0x12345678);
  c[0] = -2;
  EXPECT_EQ(c.GetValue(), 0x1234FFFE);
  c[1] = -32768;
  EXPECT_EQ(static_cast<unsigned>(c.GetValue()), 0x8000FFFEu);
}

TEST(MsgCode, ObjectInTheHighWord) {
  const TMsgCode m(2, 5);
  EXPECT_EQ(m.GetValue(), 131077);
  EXPECT_EQ(m.GetObj(), 2);
  EXPECT_EQ(m.GetMsg(), 5);
  EXPECT_TRUE(m == TCode(short(5), short(2)));

  TMsgCode n(-3, -4);
  EXPECT_EQ(n.GetValue(), -3 * 65536 + 0xFFFC);
  n.SetObj(9);
  EXPECT_EQ(n.GetMsg(), -4);
  n.SetMsg(1);
  EXPECT_EQ(n.GetObj(), 9);
  EXPECT_EQ(n.GetValue(), 9 * 65536 + 1);
}

TEST(Code, ArraysCompareByValue) {
  TMapArr<TCode> a;
  a.Add(TCode(5));
  a.Add(TCode(3.5f));
  EXPECT_EQ(a.Find(TCode(1080033280)), 1);
  // A value that is absent gives INT_MAX, so callers cannot test for a negative index.
  EXPECT_EQ(a.Find(TCode(6)), INT_MAX);
  TMapArr<TCode> filled(3, 0, 3, true);
  EXPECT_EQ(filled.At(2).GetValue(), 0);
}

TEST(Code, IntToText) {
  std::string s = "old";
  // The old text is replaced, and the result refers to the caller's own string.
  EXPECT_EQ(&IntToText(-42, s), &s);
  EXPECT_EQ(s, "-42");
  EXPECT_EQ(IntToText(0, s), "0");
  EXPECT_EQ(IntToText(INT_MAX, s), "2147483647");
  EXPECT_EQ(IntToText(INT_MIN, s), "-2147483648");
}

}  // namespace
