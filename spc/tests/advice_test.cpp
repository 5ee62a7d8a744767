/*
 * Checks the advice tables that turn a capability value into a grade and a message: the built-in
 * entries, their replacement by text files, saving, damaged files and translated texts. The tables
 * look for their files by bare name in the current directory, so the fixture moves each test into
 * a temporary one of its own. A test must therefore write its files and set the language before it
 * builds or reloads a table. Directory, string tables and session are shared by the whole process
 * and are put back after each test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "geometry/base/session.h"
#include "platform/diag/diagnostics.h"
#include "platform/strings/strings.h"
#include "spc/advice.h"
#include "spc/textio.h"

namespace {

class Advice : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    FDir = std::filesystem::temp_directory_path() / ("meskora_advice_" + std::to_string(::getpid()));
    std::filesystem::create_directories(FDir);
    FOld = std::filesystem::current_path();
    std::filesystem::current_path(FDir);
    ResetSession();
  }
  void TearDown() override {
    // Leaves the directory before deleting it. The error code overload keeps a failed removal from
    // throwing out of the teardown.
    std::filesystem::current_path(FOld);
    RestoreStringTables();
    ResetSession();
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
  }
  void Write(const std::string& name, const std::string& text) {
    // Binary mode keeps line ends and Big5 bytes exactly as the test gives them.
    std::ofstream(FDir / name, std::ios::binary) << text;
  }
  std::filesystem::path FDir, FOld;
};

}  // namespace

TEST_F(Advice, BuiltInTablesGradeCapabilityValues) {
  THlpExpert expert;
  ASSERT_EQ(expert.Reload(), 1);
  // Values on a bound, between bounds and outside all ranges. The first CpP range ends at 1e20, so
  // 1e21 lies past it, and NaN fails every comparison with a bound.
  struct {
    const TValTab* table;
    float value;
    const char* id;
    const char* message;
  } cases[] = {
      {expert.Ca.get(), 0.3f, "C", "應立即檢討並予以改善。"},
      {expert.Ca.get(), 0.0f, "A+", "單邊規格或理想的狀態故維持現狀。"},
      {expert.Ca.get(), 0.125f, "A", "理想的狀態故維持現狀。"},  // shared bound: the earlier entry
      {expert.Ca.get(), -3.0f, "A+", "單邊規格或理想的狀態故維持現狀。"},
      {expert.Ca.get(), 0.75f, "D", "採取緊急措施，並全面檢討，必要時應考慮停止生產。"},
      {expert.Cp.get(), 1.5f, "A", "理想的狀態故維持現狀。"},
      {expert.Cp.get(), 0.5f, "D", "品質無法在滿足的狀態，須進行品質的改善，探求原因，並重新檢討規格。"},
      {expert.Cp.get(), 1.33f, "A", "理想的狀態故維持現狀。"},
      {expert.Cp.get(), 2.0f, "A+", "產品變異如大一些也不要緊，考慮管理的簡單化或成本降低方法。"},
      {expert.Cp.get(), 1.1f, "B",
       "確實進行製程管理，使其能保持在管制狀態，恐怕會產生不良品，儘可能改善為A級。"},
      {expert.Cp.get(), 0.8f, "C", "產生不良品，產品應全數選別，並管理、改善製程。"},
      {expert.Cpk.get(), 1.5f, "A", "理想的狀態故維持現狀。"},
      {expert.CpP.get(), 1.75f, "3", "規格公差可容納之標準差10.4σ 不良率0.20PPM(Parts Per Million)"},
      {expert.CpP.get(), 2.0f, "1", "規格公差可容納之標準差12.0σ?不良率2PPB(Parts Per Billion)"},
      {expert.CpP.get(), 1.2f, "11", "規格公差可容納之標準差6σ 不良率0.27%"},
      {expert.CpP.get(), 0.1f, "13", "規格公差可容納之標準差未知(小於4σ)?不良率未知(大於4.55%)"},
      {expert.CpP.get(), 1.59f, "8", "規格公差可容納之標準差9.5σ 不良率2.66PPM(Parts Per Million)"},
      // Outside every range: no grade.
      {expert.CpP.get(), 1e21f, "", ""},
      {expert.Ca.get(), std::nanf(""), "", ""},
  };
  for (const auto& c : cases) {
    const TIDMsg r = c.table->Lookup(c.value);
    EXPECT_EQ(r.Id, c.id) << c.table->Title << " " << c.value;
    EXPECT_EQ(r.Message, c.message) << c.table->Title << " " << c.value;
  }
  EXPECT_EQ(expert.Ca->Title, "製程準確度");
  EXPECT_EQ(expert.Cp->Title, "製程精密度");
  EXPECT_EQ(expert.CpP->Title, "綜合分析");
  EXPECT_EQ(expert.Cpk->Title, "製程能力");
  EXPECT_EQ(expert.Ca->GetCount(), 5);
  EXPECT_EQ(expert.Cpk->GetCount(), 5);
  EXPECT_EQ(expert.CpP->GetCount(), 13);
}

TEST_F(Advice, TableFilesReplaceTheBuiltInEntries) {
  // A file holds a title, the number of entries, and then a line of the form [low,high]id:message
  // for each entry.
  Write("Cp.txt", "X\n1\n[0,10]G:good\n");
  // The count of 2 includes the entry without an id, which is read and then dropped, so one entry
  // is left.
  Write("Cpk.txt", "Y\n2\n[ 10 , 0 ]" + SpcUtf8ToBig5("良") + ":" + SpcUtf8ToBig5("良好") +
                       "\r\n[1,2]:no id\r\n");
  THlpExpert expert;
  expert.Reload();
  EXPECT_EQ(expert.Cp->Title, "X");
  ASSERT_EQ(expert.Cp->GetCount(), 1);
  // The built-in table grades 0.5 as D and 1.33 as A, so G shows that the file's entries replace
  // the old ones and are not added to them. Both bounds belong to the range.
  for (float v : {0.0f, 0.5f, 1.33f, 10.0f}) EXPECT_EQ(expert.Cp->Lookup(v).Id, "G") << v;
  EXPECT_EQ(expert.Cp->Lookup(10.01f).Id, "");
  EXPECT_EQ(expert.Cp->Lookup(5).Message, "good");
  // The Cpk table takes its file's entries (an empty id dropped, bounds in
  // either order) but keeps its own title.
  EXPECT_EQ(expert.Cpk->Title, "製程能力");
  ASSERT_EQ(expert.Cpk->GetCount(), 1);
  EXPECT_EQ(expert.Cpk->At(0).Low, 0.0f);
  EXPECT_EQ(expert.Cpk->At(0).High, 10.0f);
  EXPECT_EQ(expert.Cpk->Lookup(3).Message, "良好");
  EXPECT_EQ(expert.Ca->GetCount(), 5);  // no file: built in
}

TEST_F(Advice, SaveAndReadBack) {
  // Must be built before the file exists, so that it holds the built-in entries. The second table,
  // built after Save, reads them back from the file.
  const TCpPHlp builtIn;
  ASSERT_TRUE(builtIn.Save());
  std::ifstream is(FDir / "CpP.txt", std::ios::binary);
  std::string first, count, entry;
  std::getline(is, first);
  std::getline(is, count);
  std::getline(is, entry);
  EXPECT_EQ(first, SpcUtf8ToBig5("綜合分析"));
  EXPECT_EQ(count, "13");
  EXPECT_EQ(entry, "[2,1e+20]1:" + SpcUtf8ToBig5(LoadStr(9301)));
  const TCpPHlp again;
  ASSERT_EQ(again.GetCount(), 13);
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(again.At(i).Id, builtIn.At(i).Id);
    EXPECT_EQ(again.At(i).Message, builtIn.At(i).Message);
    // Bounds are compared exactly, so their text form in the file must give back the same float.
    EXPECT_EQ(again.At(i).Low, builtIn.At(i).Low);
    EXPECT_EQ(again.At(i).High, builtIn.At(i).High);
  }
  // The folder "no" does not exist, and Save reports that by its result.
  EXPECT_FALSE(builtIn.Save((FDir / "no" / "x.txt").string()));
}

// One bad part rejects the whole file. The first case has a valid entry and a title, yet neither
// is kept.
TEST_F(Advice, DamagedFileGivesTheBuiltInEntries) {
  struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"count beyond the file", "X\n5\n[0,10]G:good\n"},
      {"no number", "X\n1\n[a,10]G:good\n"},
      {"huge count", "X\n99999999\n"},
      {"only a title", "X"},
  };
  for (const auto& c : cases) {
    Write("Ca.txt", c.text);
    // The capture has to exist before the table, whose constructor reads the file and reports the
    // damage. A new one for each case keeps the count at one.
    TDiagCapture diag;
    const TCaHlp ca;
    EXPECT_EQ(ca.GetCount(), 5) << c.name;
    EXPECT_EQ(ca.Title, "製程準確度") << c.name;
    EXPECT_EQ(diag.Count("Advice table"), 1) << c.name;
  }
}

TEST_F(Advice, BuiltInTextsFollowTheLanguage) {
  ReplaceStringTable("en-US", "9750\tProcess accuracy\n9100\tIdeal: keep it so.\n");
  // The language is chosen before Reload, which is where the tables take up their texts.
  ASSERT_TRUE(SetStringLanguage("en-US"));
  THlpExpert expert;
  expert.Reload();
  EXPECT_EQ(expert.Ca->Title, "Process accuracy");
  EXPECT_EQ(expert.Ca->Lookup(0.1f).Message, "Ideal: keep it so.");
  EXPECT_EQ(expert.Ca->Lookup(0.3f).Message, "應立即檢討並予以改善。");  // missing: zh-TW
}
