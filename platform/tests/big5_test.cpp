#include "platform/text/big5.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Hand-written Big5 bytes of the system's own words.
const std::string kPass = "\xA6\x58\xAE\xE6";                  // 合格
const std::string kFail = "\xA4\xA3\xA6\x58\xAE\xE6";          // 不合格
const std::string kError = "\xBF\xF9\xBB\x7E";                 // 錯誤
const std::string kMessage = "\xB0\x54\xAE\xA7";               // 訊息
const std::string kFullWidthSpace = "\xA1\x40";                // U+3000
}  // namespace

TEST(Big5, ConvertsTheSystemWordsBothWays) {
  struct { const char* utf8; std::string big5; } cases[] = {
      {"合格", kPass}, {"不合格", kFail}, {"錯誤", kError}, {"訊息", kMessage},
      {"\u3000", kFullWidthSpace}, {"X=1.5 mm", "X=1.5 mm"}, {"", ""},
      {"錯誤 Error 1", kError + " Error 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToBig5(c.utf8), c.big5) << c.utf8;
    EXPECT_EQ(Big5ToUtf8(c.big5), std::string(c.utf8)) << c.utf8;
  }
}

TEST(Big5, RefusesWhatItCannotConvert) {
  // Big5 side: lead byte with a bad trail, a lone lead byte, an undefined lead.
  for (const std::string& bad : {std::string("\xA4\x20", 2), std::string("ab\xA4"),
                                std::string("\xFF\xFF")})
    EXPECT_FALSE(Big5ToUtf8(bad).has_value());
  // UTF-8 side: invalid UTF-8, and characters Big5 has no code for.
  for (const char* bad : {"\xC3\x28", "\xED\xA0\x80", "\xC0\xAF", "emoji \xF0\x9F\x98\x80", "\u00E9t\u00E9"})
    EXPECT_FALSE(Utf8ToBig5(bad).has_value()) << bad;
}

TEST(Big5, ValidUtf8Table) {
  struct { std::string text; bool valid; } cases[] = {
      {"", true}, {"plain", true}, {"合格", true}, {"\xF0\x9F\x98\x80", true},
      {"\xE5\x90", false},           // truncated
      {"\xC0\x80", false},           // overlong NUL
      {"\xE0\x80\xAF", false},       // overlong
      {"\xED\xB0\x80", false},       // surrogate
      {"\xF4\x90\x80\x80", false},   // above U+10FFFF
      {"\x80", false},               // stray continuation
      {kPass, false},                // Big5 bytes are not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

TEST(Big5, CutNeverSplitsADoubleByteCharacter) {
  struct { const char* utf8; std::size_t max; std::string big5; } cases[] = {
      {"不合格", 6, kFail},
      {"不合格", 5, "\xA4\xA3\xA6\x58"},
      {"不合格", 4, "\xA4\xA3\xA6\x58"},
      {"不合格", 1, ""},
      {"a合格", 2, "a"},
      {"a合格", 3, "a\xA6\x58"},
      {"ab", 0, ""},
      {"abc", 10, "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToBig5Cut(c.utf8, c.max), c.big5) << c.utf8 << " " << c.max;
  EXPECT_FALSE(Utf8ToBig5Cut("\xF0\x9F\x98\x80", 10).has_value());
}

TEST(Big5, FixedWidthFieldIsCutAndNulFilled) {
  char field[7];
  std::memset(field, 'x', sizeof field);
  // "a" + 不合格 is 7 bytes; the field keeps 6, and 格 must not be split.
  ASSERT_TRUE(WriteBig5Field("a不合格", field, sizeof field));
  EXPECT_EQ(std::string(field, 7), std::string("a\xA4\xA3\xA6\x58\0\0", 7));
  EXPECT_EQ(ReadBig5Field(field, sizeof field), std::string("a不合"));

  ASSERT_TRUE(WriteBig5Field("合格", field, sizeof field));
  EXPECT_EQ(std::string(field, 7), kPass + std::string(3, '\0'));

  std::memset(field, 'x', sizeof field);
  EXPECT_FALSE(WriteBig5Field("\xF0\x9F\x98\x80", field, sizeof field));
  EXPECT_EQ(std::string(field, 7), std::string(7, '\0'));
}

TEST(Big5, FieldReaderTakesTextUpToNulAndOldCuts) {
  // No NUL at all: the whole width is the text.
  EXPECT_EQ(ReadBig5Field("\xA6\x58\xAE\xE6", 4), std::string("合格"));
  // Bytes after the NUL are not text.
  EXPECT_EQ(ReadBig5Field("ok\0\xFF\xFF", 5), std::string("ok"));
  // A writer that cut in the middle of 格 left its lead byte alone.
  EXPECT_EQ(ReadBig5Field("\xA6\x58\xAE\0", 4), std::string("合"));
  // Damage inside the text is refused.
  EXPECT_FALSE(ReadBig5Field("\xA6\x20\xAE\xE6", 4).has_value());
}

TEST(Big5, LenientReadMarksEachBadByteAndKeepsTheRest) {
  struct {
    const char* in;
    bool dropCutLead;
    const char* out;
  } const cases[] = {
      {"\xA5\x7E\xAE\x7C", false, "外徑"},
      {"a\xFF" "b", false, "a?b"},       // not a lead: the ASCII after it stays
      {"a\xFF\xA5\x7E", false, "a?外"},  // resynchronises on the next lead
      {"ab\xA5", false, "ab?"},
      {"ab\xA5", true, "ab"},            // a field cut inside a character
      {"\xA5 a\xA5", true, "? a"},      // only the last lead is a cut
  };
  for (const auto& c : cases) EXPECT_EQ(Big5ToUtf8Lenient(c.in, c.dropCutLead), c.out) << c.in;
}
