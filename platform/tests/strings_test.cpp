#include "platform/strings/strings.h"

#include <gtest/gtest.h>

#include "platform/diag/diagnostics.h"

namespace {
class StringTableTest : public ::testing::Test {
 protected:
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
  EXPECT_EQ(LoadStr(1), "");
  EXPECT_EQ(LoadStr(-5), "");
}

TEST_F(StringTableTest, MissingEntriesFallBackToTraditionalChinese) {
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
  ASSERT_EQ(diag.Lines().size(), 1u);
  EXPECT_EQ(diag.Lines()[0], "String table ja-JP: line 2: no tab between number and text");
}
