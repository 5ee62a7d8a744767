/*
 * Checks the text-to-number functions against tables of inputs, for whole texts and for prefixes,
 * as double, float and integer. Output variables are preset to a marker value before a call, so a
 * refused text is checked twice: by the return value and by the output being left alone.
 * Whole-text forms allow blanks around the number but nothing else, while prefix forms return how
 * many characters they took. One test switches the process to a decimal-comma locale and puts it
 * back before checking its results.
 */
#include "platform/text/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <string>

namespace {

// No table row has this as a real result, and it converts to float exactly, so it can be compared
// in both types.
constexpr double kNo = -777.0;  // the value a refused text leaves

// The two readings are listed separately because a text can fit a double and still overflow a
// float, as 9e40 does.
struct TCase {
  const char* Text;
  double Double;  // kNo: refused
  float Float;    // kNo: refused
};

// Every whole-text rule in one table: the double and the float reading.
const TCase kWhole[] = {
    {"0", 0.0, 0.0f},
    {"12", 12.0, 12.0f},
    {"-12", -12.0, -12.0f},
    {"+12", 12.0, 12.0f},
    {"1.5", 1.5, 1.5f},
    {".5", 0.5, 0.5f},
    {"5.", 5.0, 5.0f},
    {"-.25", -0.25, -0.25f},
    {"1e3", 1000.0, 1000.0f},
    {"1E+3", 1000.0, 1000.0f},
    {"2.5e-3", 2.5e-3, 2.5e-3f},
    {"-2.5E3", -2500.0, -2500.0f},
    {"007", 7.0, 7.0f},
    {"  3.25", 3.25, 3.25f},
    {"3.25 \t\r\n", 3.25, 3.25f},
    {"\t-1\n", -1.0, -1.0f},
    {"9e40", 9e40, kNo},  // beyond a float, within a double
    {"1e999", kNo, kNo},
    {"-1e999", kNo, kNo},
    {"1e-999", 0.0, 0.0f},  // too small: zero
    {"123456789012345678901234567890123456789012345678901234567890", 1.2345678901234568e59, kNo},
    {"0.000000000000000000000000000000000000000000000000000000000001", 1e-60, 0.0f},
    // Not numbers.
    {"", kNo, kNo},
    {"   ", kNo, kNo},
    {"+", kNo, kNo},
    {"-", kNo, kNo},
    {".", kNo, kNo},
    {"-.", kNo, kNo},
    {"e5", kNo, kNo},
    {"1e", kNo, kNo},
    {"1e+", kNo, kNo},
    {"+-1", kNo, kNo},
    {"--1", kNo, kNo},
    {"++1", kNo, kNo},
    {"1,5", kNo, kNo},
    {"1 000", kNo, kNo},
    {"12abc", kNo, kNo},
    {"1.5.3", kNo, kNo},
    {"1.5mm", kNo, kNo},
    {"0x10", kNo, kNo},
    {"0x1p3", kNo, kNo},
    {"$10", kNo, kNo},
    {"nan", kNo, kNo},
    {"NaN", kNo, kNo},
    {"-nan", kNo, kNo},
    {"inf", kNo, kNo},
    {"-inf", kNo, kNo},
    {"infinity", kNo, kNo},
    {"Infinity", kNo, kNo},
    {"1d5", kNo, kNo},
    {"１", kNo, kNo},  // a full-width digit
};

// Derives the expected return value from the row: a kNo entry means the call must return false,
// and the preset kNo must then still be in the output. Quotes around the text make blanks visible
// in a failure message.
void CheckWholeTable() {
  for (const TCase& c : kWhole) {
    double d = kNo;
    EXPECT_EQ(ParseNumber(c.Text, d), c.Double != kNo) << '"' << c.Text << '"';
    EXPECT_EQ(d, c.Double) << '"' << c.Text << '"';
    float f = static_cast<float>(kNo);
    EXPECT_EQ(ParseNumber(c.Text, f), c.Float != static_cast<float>(kNo)) << '"' << c.Text << '"';
    EXPECT_EQ(f, c.Float) << '"' << c.Text << '"';
  }
}

TEST(NumberText, WholeTextTable) { CheckWholeTable(); }

// Negative zero compares equal to zero, so only signbit can tell them apart. The second text is
// too small for a double and must become zero with its minus sign kept.
TEST(NumberText, ZeroKeepsItsSign) {
  double d = 1;
  ASSERT_TRUE(ParseNumber("-0", d));
  EXPECT_TRUE(std::signbit(d));
  ASSERT_TRUE(ParseNumber("-1e-999", d));
  EXPECT_EQ(d, 0.0);
  EXPECT_TRUE(std::signbit(d));
}

TEST(NumberText, EmbeddedNulIsNotTheEnd) {
  double d = kNo;
  // The octal escape takes at most three digits, so the literal is '1', a zero byte and '5'. The
  // explicit length of 3 carries all of them past the terminator rule of C strings.
  EXPECT_FALSE(ParseNumber(std::string_view("1\0005", 3), d));
  EXPECT_EQ(d, kNo);
}

// A decimal-comma locale changes nothing: "1,5" stays no number, "1.5" reads.
TEST(NumberText, ProcessLocaleChangesNothing) {
  // Copied into a string because a later setlocale call may overwrite the text the pointer refers
  // to. A default-constructed std::locale is likewise a copy of the current global one.
  const std::string savedC = std::setlocale(LC_ALL, nullptr);
  const std::locale savedCpp;
  const char* got = nullptr;
  // The spelling of the locale name differs between systems; the first one accepted is used.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
    if (!got) got = std::setlocale(LC_ALL, name);
  if (!got) GTEST_SKIP() << "no de_DE locale installed";
  try {
    // The C locale has already been switched, so if the C++ library rejects the name the test
    // still goes on with that half.
    std::locale::global(std::locale(got));
  } catch (const std::exception&) {}
  double d = kNo;
  const bool comma = ParseNumber("1,5", d);
  double p = kNo;
  const bool point = ParseNumber("1.5", p);
  int i = 0;
  const bool grouped = ParseInt("1.000", i);
  std::size_t used = ParseNumberPrefix("2,5", d);
  double q = kNo;
  ParseNumberPrefix("2,5", q);
  // The results are collected first and checked after this restore. The C locale goes last because
  // std::locale::global can change it too.
  std::locale::global(savedCpp);
  std::setlocale(LC_ALL, savedC.c_str());
  EXPECT_FALSE(comma);
  EXPECT_TRUE(point);
  EXPECT_EQ(p, 1.5);
  EXPECT_FALSE(grouped);
  EXPECT_EQ(used, 1u);
  EXPECT_EQ(q, 2.0);
}

// Min and Max are inclusive: with 0 to 255, "255" is accepted and "256" refused. The -5 preset
// must survive a refusal, whether the cause is syntax or range.
TEST(NumberText, IntegerTable) {
  struct {
    const char* Text;
    int Min, Max;
    bool Ok;
    int Value;
  } cases[] = {
      {"0", INT_MIN, INT_MAX, true, 0},
      {"+17", INT_MIN, INT_MAX, true, 17},
      {" -17 ", INT_MIN, INT_MAX, true, -17},
      {"2147483647", INT_MIN, INT_MAX, true, INT_MAX},
      {"-2147483648", INT_MIN, INT_MAX, true, INT_MIN},
      {"2147483648", INT_MIN, INT_MAX, false, 0},
      {"-2147483649", INT_MIN, INT_MAX, false, 0},
      {"123456789012345678901234567890123456789012345678901234567890", INT_MIN, INT_MAX, false, 0},
      {"255", 0, 255, true, 255},
      {"256", 0, 255, false, 0},
      {"-1", 0, 255, false, 0},
      {"1.0", INT_MIN, INT_MAX, false, 0},
      {"1e3", INT_MIN, INT_MAX, false, 0},
      {"0x1F", INT_MIN, INT_MAX, false, 0},
      {"$FF", INT_MIN, INT_MAX, false, 0},
      {"12abc", INT_MIN, INT_MAX, false, 0},
      {"", INT_MIN, INT_MAX, false, 0},
      {"-", INT_MIN, INT_MAX, false, 0},
      {"+-1", INT_MIN, INT_MAX, false, 0},
  };
  for (const auto& c : cases) {
    int v = -5;
    EXPECT_EQ(ParseInt(c.Text, v, c.Min, c.Max), c.Ok) << c.Text;
    EXPECT_EQ(v, c.Ok ? c.Value : -5) << c.Text;
  }
}

// The prefix forms read as strtod and strtol do where the text is a
// number, and take nothing where it holds none in range.
TEST(NumberText, PrefixTable) {
  // Used includes leading blanks but not trailing ones: "  -3e2X" gives 2 + 4 = 6. An exponent
  // without digits is left unread, so "1e" takes one character, and "0x10" stops after its zero.
  struct {
    const char* Text;
    std::size_t Used;
    double Value;
  } cases[] = {
      {"12.5 mm", 4, 12.5},  {"  -3e2X", 6, -300.0}, {"1e", 1, 1.0},   {"1e+", 1, 1.0}, {"1.5.3", 3, 1.5},
      {"5.,", 2, 5.0},       {"+0.25\r\n", 5, 0.25}, {"0x10", 1, 0.0}, {"1,5", 1, 1.0}, {"abc", 0, kNo},
      {"", 0, kNo},          {"  ", 0, kNo},         {"-", 0, kNo},    {"nan", 0, kNo}, {"inf", 0, kNo},
      {"-infinity", 0, kNo}, {"1e999 mm", 0, kNo},
  };
  for (const auto& c : cases) {
    double v = kNo;
    EXPECT_EQ(ParseNumberPrefix(c.Text, v), c.Used) << c.Text;
    EXPECT_EQ(v, c.Value) << c.Text;
  }
  // The range of the target type decides: 9e40 overflows a float, so no characters are taken and f
  // keeps its -1.
  float f = -1;
  EXPECT_EQ(ParseNumberPrefix("9e40,1", f), 0u);
  EXPECT_EQ(f, -1.0f);
  EXPECT_EQ(ParseNumberPrefix("3.5e1,1", f), 5u);
  EXPECT_EQ(f, 35.0f);

  long long n = -5;
  EXPECT_EQ(ParseIntPrefix(" 42 3.5", n), 3u);
  EXPECT_EQ(n, 42);
  EXPECT_EQ(ParseIntPrefix("-7.9", n), 2u);
  EXPECT_EQ(n, -7);
  n = -5;
  EXPECT_EQ(ParseIntPrefix("x1", n), 0u);
  EXPECT_EQ(ParseIntPrefix("+", n), 0u);
  EXPECT_EQ(n, -5);
  // Integers behave differently from the floating-point prefix here: an out-of-range value is
  // clamped to the nearest limit and its digits still count as read, 20 of them, or 21 with the
  // sign.
  EXPECT_EQ(ParseIntPrefix("99999999999999999999,", n), 20u);
  EXPECT_EQ(n, LLONG_MAX);
  EXPECT_EQ(ParseIntPrefix("-99999999999999999999", n), 21u);
  EXPECT_EQ(n, LLONG_MIN);
}

}  // namespace
