// The SPC component: samples from measured features, bindings, dropping the
// last part, files, and the SPC feature dialog.
#include "spc/vcl/prgspcvcl.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <fstream>
#include <limits>
#include <tuple>

#include "platform/strings/strings.h"
#include "spc/spcfiles.h"
#include "spc/vcl/tests/spc_widget_fixture.h"

namespace {

using spc_widget_test::TSpcDocument;

std::vector<int> Counts(TPrgSpcVcl& spc) {
  std::vector<int> c;
  for (int i = 0; i < spc.GetSpcObj()->Tests.GetCount(); ++i) c.push_back(spc.GetSpcObj()->Tests.At(i).GetCount());
  return c;
}

}  // namespace

TEST(PrgSpcVcl, DeletingTheLastPartKeysOnTheSamples) {
  struct {
    std::vector<int> before, after;
  } cases[] = {
      {{5, 5, 5}, {4, 4, 4}},  // a complete part: one sample off every test
      {{6, 5, 5}, {5, 5, 5}},  // a part begun: its extra samples only
      {{0, 0}, {0, 0}},
      {{5, 6, 6}, {5, 5, 5}},  // the first test behind: the others are trimmed to it, not below
      {{1}, {0}},
  };
  for (const auto& c : cases) {
    TPrgSpcVcl spc(nullptr);
    for (size_t i = 0; i < c.before.size(); ++i) {
      TSpcTest t("t" + std::to_string(i), TFeature("t" + std::to_string(i), 1, 2, 0, 1));
      for (int k = 0; k < c.before[i]; ++k) t.Add(TTest(float(k)));
      t.AddCount(TCount());
      spc.GetSpcObj()->Features.Add(t.Feature);
      spc.GetSpcObj()->Tests.Add(t);
    }
    spc.DeleteSpcLastOne();
    EXPECT_EQ(Counts(spc), c.after);
    // Attribute samples are not touched.
    for (int i = 0; i < spc.GetSpcObj()->Tests.GetCount(); ++i)
      EXPECT_EQ(spc.GetSpcObj()->Tests.At(i).Counts.GetCount(), 1);
  }
  TPrgSpcVcl empty(nullptr);
  empty.DeleteSpcLastOne();
  EXPECT_TRUE(Counts(empty).empty());
}

TEST(PrgSpcVcl, NewFeaturesAddSamplesToTheCodesOfTheirPosition) {
  TSpcDocument d;
  // Period 3: codes of positions 0 and 1; value 5 does not exist on a feature of 2 values.
  d.Bind(3, {{1, 0}, {0, 0}, {1, 1}, {1, 5}});
  std::vector<std::tuple<int, int, float>> events;
  d.spc.OnAddSpcTest = [&](TPrgSpcVcl* s, int test, int sample, float v) {
    EXPECT_EQ(s, &d.spc);
    events.emplace_back(test, sample, v);
  };
  for (int k = 0; k < 8; ++k) d.Measure({float(k), float(k) + 0.5f});
  // Feature index 7 is position 1: codes 0 and 2 each got their third sample.
  ASSERT_FALSE(events.empty());
  std::vector<std::tuple<int, int, float>> last(events.end() - 2, events.end());
  EXPECT_EQ(last, (std::vector<std::tuple<int, int, float>>{{0, 2, 7.0f}, {2, 2, 7.5f}}));
  EXPECT_EQ(Counts(d.spc), (std::vector<int>{3, 3, 3, 0}));
  EXPECT_EQ(events.size(), 9u);  // 3 parts x 2 codes at position 1, 3 x 1 at position 0
  // Without a period nothing is collected and nothing raised.
  d.spc.GetSpcPrg()->Period = 0;
  events.clear();
  d.Measure({1, 2});
  EXPECT_TRUE(events.empty());
  // A component without a document does nothing.
  TPrgSpcVcl lone(nullptr);
  lone.AddSpcTest(-1);
}

TEST(PrgSpcVcl, BindingsAreReducedToTheirPositionAndEdited) {
  TSpcDocument d;
  for (int k = 0; k < 6; ++k) d.Doc().Add(spc_widget_test::ValueFeature({float(k), 1, 2}));
  d.spc.GetSpcPrg()->Period = 3;
  TFeature f("len", 10, 11, 9, 1);
  d.spc.AddSpcCode(4, 2, f);
  ASSERT_EQ(d.spc.GetSpcPrg()->GetCount(), 1);
  EXPECT_EQ(d.spc.GetSpcPrg()->GetObj(0), 1);
  EXPECT_EQ(d.spc.GetSpcPrg()->GetMsg(0), 2);
  EXPECT_EQ(d.spc.FindSpcCode(1, 2), 0);
  EXPECT_EQ(d.spc.FindSpcCode(4, 2), INT_MAX);
  // The tests were rebuilt from the document: features 1 and 4.
  EXPECT_EQ(Counts(d.spc), std::vector<int>{2});
  // The same binding again renames the feature and its test and keeps the code.
  TFeature g("width", 10, 12, 8, 1);
  d.spc.AddSpcCode(1, 2, g);
  EXPECT_EQ(d.spc.GetSpcPrg()->GetCount(), 1);
  EXPECT_EQ(d.spc.GetSpcObj()->Features.At(0).Name, "width");
  EXPECT_EQ(d.spc.GetSpcObj()->Tests.At(0).Feature.Name, "width");
  EXPECT_EQ(Counts(d.spc), std::vector<int>{2});
  // Refused: no such feature, no such value, negative value, no period.
  d.spc.AddSpcCode(6, 0, f);
  d.spc.AddSpcCode(0, 3, f);
  d.spc.AddSpcCode(0, -1, f);
  d.spc.GetSpcPrg()->Period = 0;
  d.spc.AddSpcCode(0, 0, f);
  EXPECT_EQ(d.spc.GetSpcPrg()->GetCount(), 1);
}

TEST(PrgSpcVcl, PassTestReportsPassesOutsideTheTests) {
  TPrgSpcVcl spc(nullptr);
  TSpcTest t("a", TFeature("a", 10, 10.5f, 9.5f, 1));
  t.Add(TTest(10));
  t.Add(TTest(11));
  spc.GetSpcObj()->Tests.Add(t);
  const int cases[][3] = {{-1, 0, 1}, {0, -1, 1}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 2, 0}};
  for (const auto& c : cases) EXPECT_EQ(spc.PassTest(c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

TEST(PrgSpcVcl, OpenReplacesTheProgramOnlyWhenTheFileWasRead) {
  QTemporaryDir dir;
  TScriptedDialogsScope script;
  TSpcDocument d;
  d.Bind(2, {{0, 0}});
  for (int k = 0; k < 4; ++k) d.Measure({float(k)});
  const std::string good = dir.filePath("p.spr").toStdString();
  ASSERT_TRUE(d.spc.SaveAs(good));

  // A missing and a damaged file: refused, the program as it was, nothing asked.
  const std::string damaged = dir.filePath("bad.spr").toStdString();
  std::ofstream(damaged) << "not a program\n";
  for (const std::string& path : {dir.filePath("none.spr").toStdString(), damaged}) {
    EXPECT_FALSE(d.spc.Open(path)) << path;
    EXPECT_FALSE(d.spc.LastError().empty());
    EXPECT_EQ(d.spc.GetSpcPrg()->GetCount(), 1);
    EXPECT_EQ(d.spc.GetSpcPrg()->Period, 2);
    EXPECT_EQ(Counts(d.spc), std::vector<int>{2});
  }
  EXPECT_TRUE(script->Calls().empty());

  // A good file replaces the program (not added to it); Yes clears the
  // stored samples, then the measured features are added again.
  int events = 0;
  d.spc.OnAddSpcTest = [&](TPrgSpcVcl*, int, int, float) { ++events; };
  script->ExpectMessageBox(IDYES);
  EXPECT_TRUE(d.spc.Open(good));
  EXPECT_EQ(script->LastCall().Text, LoadStr(9783));
  EXPECT_EQ(script->LastCall().Caption, LoadStr(9790));
  EXPECT_EQ(d.spc.GetSpcPrg()->Period, 2);
  EXPECT_EQ(d.spc.GetSpcPrg()->GetCount(), 1);
  EXPECT_EQ(Counts(d.spc), std::vector<int>{2});
  EXPECT_EQ(events, 2);
  // No keeps the file's samples: the measured ones come on top.
  script->ExpectMessageBox(IDNO);
  EXPECT_TRUE(d.spc.Open(good));
  EXPECT_EQ(Counts(d.spc), std::vector<int>{4});
}

TEST(PrgSpcVcl, FailedSavesAreReported) {
  QTemporaryDir dir;
  TSpcDocument d;
  d.Bind(1, {{0, 0}});
  d.Measure({10.25f});
  const std::string missing = dir.filePath("no/such/folder/x").toStdString();
  EXPECT_FALSE(d.spc.SaveAs(missing + ".spr"));
  EXPECT_FALSE(d.spc.LastError().empty());
  EXPECT_FALSE(d.spc.SaveSpcObj(missing + ".spc"));
  const std::string data = dir.filePath("d.spc").toStdString();
  ASSERT_TRUE(d.spc.SaveSpcObj(data));
  TSpcFile back;
  ASSERT_EQ(back.Load(data), 1) << back.GetLastError();
  ASSERT_EQ(back.GetSpcObj()->Tests.GetCount(), 1);
  EXPECT_EQ(back.GetSpcObj()->Tests.At(0).At(0).Value, 10.25f);
}

TEST(PrgSpcVcl, FeatureDialogShowsAndTakesTheFeature) {
  TScriptedDialogsScope script;
  TObjTreeSpcDlg dlg;
  TFeature f("d", 10, 10.5f, 9.25f, 1);
  f.Decimals = 2;
  f.Unit = "inch";
  dlg.SetFeature(f);
  EXPECT_EQ(dlg.edtVal->text().toStdString(), "10.00");
  EXPECT_EQ(dlg.edtUp->text().toStdString(), "10.50");
  EXPECT_EQ(dlg.edtLow->text().toStdString(), "9.25");
  EXPECT_EQ(dlg.cmbFloatNo->currentIndex(), 2);
  EXPECT_EQ(dlg.cmbFloatNo->count(), 9);

  dlg.edtFeature->setText("dia");
  dlg.edtUp->setText(" 11.5 ");
  dlg.cmbFloatNo->setCurrentIndex(4);
  TFeature g = f;
  ASSERT_TRUE(dlg.GetFeature(g));
  EXPECT_EQ(g.Name, "dia");
  EXPECT_EQ(g.Upper, 11.5f);
  EXPECT_EQ(g.Decimals, 4);
  EXPECT_EQ(g.Unit, "inch");  // what the dialog lacks stays

  // A limit that is not a number: the conversion error, the feature unchanged.
  dlg.edtLow->setText("9,5x");
  script->ExpectMessageBox(IDOK);
  TFeature h = f;
  EXPECT_FALSE(dlg.GetFeature(h));
  EXPECT_EQ(h.Name, "d");
  EXPECT_EQ(h.Lower, 9.25f);
  EXPECT_NE(script->LastCall().Text.find("9,5x"), std::string::npos);

  std::string name;
  float n = 0, u = 0, l = 0;
  dlg.SetFeature("x", 1, 2, 0.5f);
  EXPECT_EQ(dlg.edtLow->text().toStdString(), "0.5000");
  ASSERT_TRUE(dlg.GetFeature(name, n, u, l));
  EXPECT_EQ(std::make_tuple(name, n, u, l), std::make_tuple(std::string("x"), 1.0f, 2.0f, 0.5f));
}

// A limit no float holds is refused at the dialog with its text named, and a
// measured value that is not finite adds no sample and raises no event.
TEST(PrgSpcVcl, NonFiniteLimitsAndValuesAreRefused) {
  TScriptedDialogsScope script;
  TObjTreeSpcDlg dlg;
  dlg.SetFeature(TFeature("d", 10, 10.5f, 9.5f, 1));
  for (const char* text : {"nan", "inf", "-INF", "1e40", "-1e39", "1e400"}) {
    SCOPED_TRACE(text);
    dlg.edtUp->setText(text);
    script->ExpectMessageBox(IDOK);
    TFeature g("kept", 1, 2, 0, 1);
    EXPECT_FALSE(dlg.GetFeature(g));
    EXPECT_EQ(g.Name, "kept");
    EXPECT_EQ(g.Upper, 2.0f);
    EXPECT_NE(script->LastCall().Text.find(text), std::string::npos);
  }
  dlg.edtUp->setText("3e38");  // within a float
  TFeature g;
  EXPECT_TRUE(dlg.GetFeature(g));

  TSpcDocument d;
  d.Bind(1, {{0, 0}, {0, 1}});
  int events = 0;
  d.spc.OnAddSpcTest = [&](TPrgSpcVcl*, int, int, float) { ++events; };
  d.Measure({10.0f, 10.0f});
  d.Doc().Add(new spc_widget_test::TValueSolid({{"a", std::numeric_limits<float>::infinity()}, {"b", 10.0f}}));
  d.spc.AddSpcTest(-1);
  EXPECT_EQ(Counts(d.spc), (std::vector<int>{1, 2}));
  EXPECT_EQ(events, 3);
}
