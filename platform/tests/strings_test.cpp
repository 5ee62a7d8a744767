/*
 * Checks the string tables from the outside: the built-in ones load whole, replaced ones go
 * through the same parsing and fallback, and faulty lines are reported without losing the good
 * ones. Tables and the current language are state shared by the whole process, so tests change
 * them through ReplaceStringTable and SetStringLanguage, and the fixture puts both back after each
 * test. The numbers and texts expected of the built-in tables are tied to the shipped data and
 * must change with it.
 */
#include "platform/strings/strings.h"

#include <gtest/gtest.h>

#include "platform/diag/diagnostics.h"

namespace {
class StringTableTest : public ::testing::Test {
 protected:
  // Without this a table replaced in one test would still be in use in the next. It also brings
  // the language back to zh-TW.
  void TearDown() override { RestoreStringTables(); }
};
}  // namespace

TEST_F(StringTableTest, CompiledTablesLoadCleanly) {
  const std::vector<std::string> expected = {"en-US", "ja-JP", "zh-CN", "zh-HK", "zh-SG", "zh-TW"};
  EXPECT_EQ(StringLanguages(), expected);
  for (const auto& code : expected) EXPECT_EQ(StringTableErrors(code), std::vector<std::string>{}) << code;
  EXPECT_EQ(GetStringLanguage(), "zh-TW");
  EXPECT_EQ(LoadStr(9420), "合格");
  EXPECT_EQ(LoadStr(9421), "不合格");
  EXPECT_EQ(LoadStr(9785), "訊息");
  EXPECT_EQ(LoadStr(9790), "確認");
  // Numbers with no entry, negative ones included, give an empty text and not an error.
  EXPECT_EQ(LoadStr(1), "");
  EXPECT_EQ(LoadStr(-5), "");
}

TEST_F(StringTableTest, MissingEntriesFallBackToTraditionalChinese) {
  // The replacement drops the whole built-in English table, so 9421 is the only number en-US has
  // left.
  ReplaceStringTable("en-US", "9421\tFail\n");
  ASSERT_TRUE(SetStringLanguage("en-US"));
  EXPECT_EQ(GetStringLanguage(), "en-US");
  EXPECT_EQ(LoadStr(9421), "Fail");  // its own entry
  EXPECT_EQ(LoadStr(9420), "合格");   // from zh-TW
  EXPECT_EQ(LoadStr(12345), "");

  // A language without a table is not switched to.
  EXPECT_FALSE(SetStringLanguage("de-DE"));
  EXPECT_EQ(GetStringLanguage(), "en-US");

  RestoreStringTables();
  EXPECT_EQ(GetStringLanguage(), "zh-TW");
  EXPECT_EQ(LoadStr(9421), "不合格");
}

TEST_F(StringTableTest, DataFormatAndItsErrors) {
  std::vector<std::string> errors;
  auto texts = ParseStringTable(
      "# comment\n"
      "\n"
      "1\tplain\n"
      "2\ttwo\\nlines\\tand tab\\\\\r\n"
      "3\t\n"
      "4\ttext\twith tab kept\n"
      "5 no tab\n"
      "x6\tbad number\n"
      "7\tbad \\q escape\n"
      "8\ttrailing \\\n"
      "1\tduplicate\n"
      "9\t\xA6\x58\xAE\xE6\n"
      "10\tlast line without end",
      &errors);
  // A faulty line is left out while the lines after it are still read. Number 1 keeps its first
  // text, and an empty text is an entry of its own.
  const std::map<int, std::string> expected = {
      {1, "plain"}, {2, "two\nlines\tand tab\\"}, {3, ""}, {4, "text\twith tab kept"},
      {10, "last line without end"}};
  EXPECT_EQ(texts, expected);
  const std::vector<std::string> expectedErrors = {
      "line 7: no tab between number and text",
      "line 8: bad number \"x6\"",
      "line 9: unknown escape \\q",
      "line 10: backslash at the end of the text",
      "line 11: number 1 given twice",
      "line 12: text is not UTF-8",
  };
  EXPECT_EQ(errors, expectedErrors);
}

TEST_F(StringTableTest, BadTableIsReportedOnFirstUse) {
  TDiagCapture diag;
  ReplaceStringTable("ja-JP", "1\tok\n2 broken\n");
  ASSERT_TRUE(SetStringLanguage("ja-JP"));
  EXPECT_EQ(LoadStr(1), "ok");
  // The language switch and the lookup together report the bad line once, and entry 1 before it
  // stays usable.
  ASSERT_EQ(diag.Lines().size(), 1u);
  EXPECT_EQ(diag.Lines()[0], "String table ja-JP: line 2: no tab between number and text");
}

TEST_F(StringTableTest, MissingStringsAreTheTraditionalNumbersWithoutText) {
  // The shipped tables are complete: English and Japanese by hand, the
  // Simplified and Hong Kong ones converted.
  for (const char* code : {"zh-TW", "en-US", "zh-CN", "zh-HK", "zh-SG", "ja-JP"})
    EXPECT_EQ(MissingStrings(code), std::vector<int>{}) << code;

  // With zh-TW cut to 1, 2 and 3, the English table lacks 1 and 3. Its extra 7 is not counted, as
  // zh-TW sets the list.
  ReplaceStringTable("zh-TW", "1\tA\n2\tB\n3\tC\n");
  ReplaceStringTable("en-US", "2\tb\n7\textra\n");
  EXPECT_EQ(MissingStrings("en-US"), (std::vector<int>{1, 3}));
  EXPECT_EQ(MissingStrings("de-DE"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(MissingStrings("zh-TW"), std::vector<int>{});
  // The platform's table switch itself still takes a partial table, with
  // the Traditional texts filling in.
  ASSERT_TRUE(SetStringLanguage("en-US"));
  EXPECT_EQ(LoadStr(1), "A");
}

TEST_F(StringTableTest, ConvertedTablesKeepTheirHandWordedTexts) {
  ASSERT_TRUE(SetStringLanguage("zh-CN"));
  EXPECT_EQ(LoadStr(11960), "切换语言前无法保存设置，设置保留在内存中。");  // by hand
  EXPECT_EQ(LoadStr(9802), "档案格式错误!");                                  // converted
  EXPECT_EQ(LoadStr(9557), "线");
  ASSERT_TRUE(SetStringLanguage("zh-HK"));
  EXPECT_EQ(LoadStr(9557), "線");
  EXPECT_EQ(StringTableErrors("zh-CN"), std::vector<std::string>{});
}
