// The object tree: node order, selection, binding a value to an SPC feature
// through the dialog, and a bound value feeding the SPC page as features
// are measured.
#include "app/objtree.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "platform/strings/strings.h"
#include "spc/vcl/spcgrids.h"
#include "spc/vcl/tests/spc_widget_fixture.h"

namespace {

using spc_widget_test::TSpcDocument;
using spc_widget_test::ValueFeature;

struct ObjTreeTest : ::testing::Test {
  void Link() {
    tree.SetObjVcl(&d.objVcl);
    tree.SetSpcVcl(&d.spc);
  }
  // Selects the value node v of feature b, as a click does.
  void Select(int b, int v) {
    const int row = d.Doc().ItemToRow(TMsgCode(short(b), short(v + 1)));
    tree.setCurrentItem(tree.NodeAt(row));
  }
  // The dialog answered OK, after edit (may be empty) changed its fields.
  void ExpectDialogOk(std::function<void(TObjTreeSpcDlg*)> edit = {}) {
    script->ExpectModal([edit](QDialog* dlg) -> TModalResult {
      auto* spc = static_cast<TObjTreeSpcDlg*>(dlg);
      if (edit) edit(spc);
      return mrOk;
    });
  }
  TScriptedDialogsScope script;
  TSpcDocument d;
  TObjTree tree;
};

}  // namespace

TEST_F(ObjTreeTest, NodesFollowTheDocumentRows) {
  d.Doc().Add(ValueFeature({1, 2, 3}));
  d.Doc().Add(ValueFeature({4, 5}));
  Link();
  ASSERT_EQ(tree.NodeCount(), 7);
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  EXPECT_EQ(tree.topLevelItem(1)->text(0).toStdString(), d.Doc().At(1)->GetName() + "[2]");
  EXPECT_EQ(tree.NodeAt(2)->text(0).toStdString(), d.Doc().At(0)->GetValueText(1));
  EXPECT_EQ(tree.SearchNode(1), tree.NodeAt(4));
  EXPECT_EQ(tree.SearchNode(1), tree.topLevelItem(1));
  EXPECT_EQ(tree.SearchNode(2), nullptr);
  EXPECT_EQ(TObjTree::ImageIndexOf(tree.NodeAt(0)), d.Doc().At(0)->GetType());
  EXPECT_EQ(TObjTree::ImageIndexOf(tree.NodeAt(1)), 0);
  // A rebuild leaves nothing selected; a click on a value node selects its feature.
  EXPECT_EQ(tree.GetSelectedObj(), nullptr);
  Select(1, 0);
  EXPECT_EQ(tree.GetSelectedObj(), d.Doc().At(1));
  EXPECT_EQ(tree.GetSelectedRow(), 5);
  EXPECT_EQ(d.Doc().At(1)->State, 1);
  Select(0, 2);
  EXPECT_EQ(d.Doc().At(1)->State, 0);
  EXPECT_EQ(d.Doc().At(0)->State, 1);
  // A rebuild with a feature selects its node.
  tree.RefreshTree(d.Doc().At(1));
  EXPECT_EQ(tree.currentItem(), tree.topLevelItem(1));
  EXPECT_EQ(tree.GetSelectedObj(), d.Doc().At(1));
  EXPECT_TRUE(tree.DeleteSelect(0));
  EXPECT_EQ(tree.GetSelectedObj(), nullptr);
}

TEST_F(ObjTreeTest, BindingAValueAsksForThePeriodAndAddsTheCode) {
  for (int k = 0; k < 6; ++k) d.Doc().Add(ValueFeature({10.0f + float(k), 2}));
  d.Doc().At(2)->Nominal = 12;
  d.Doc().At(2)->Upper = 12.5f;
  d.Doc().At(2)->Lower = 11.5f;
  Link();
  // Nothing selected, or a feature node: nothing bound, nothing shown.
  EXPECT_EQ(tree.SetSpcCode(), 0);
  tree.setCurrentItem(tree.SearchNode(2));
  EXPECT_EQ(tree.SetSpcCode(), 0);
  EXPECT_TRUE(script->Calls().empty());

  // Period 0 and 6 features: the question names 0 and 6; Yes sets 6.
  Select(2, 0);
  script->ExpectMessageBox(IDYES);
  std::string shownName, shownNominal;
  ExpectDialogOk([&](TObjTreeSpcDlg* dlg) {
    shownName = dlg->edtFeature->text().toStdString();
    shownNominal = dlg->edtVal->text().toStdString();
    dlg->edtUp->setText("12.75");
  });
  EXPECT_EQ(tree.SetSpcCode(), 1);
  EXPECT_EQ(script->Calls()[0].Text, LoadStr(9791) + "0" + LoadStr(9792) + "6" + LoadStr(9793));
  EXPECT_EQ(script->Calls()[0].Caption, LoadStr(9790));
  EXPECT_EQ(d.spc.GetSpcPrg()->Period, 6);
  // The default name: position 3, the feature's name, the value's name.
  EXPECT_EQ(shownName, "3" + d.Doc().At(2)->GetName() + "a");
  EXPECT_EQ(shownNominal, "12.000");
  ASSERT_EQ(d.spc.FindSpcCode(2, 0), 0);
  EXPECT_EQ(d.spc.GetSpcObj()->Features.At(0).Upper, 12.75f);
  EXPECT_EQ(d.spc.GetSpcObj()->Tests.At(0).GetCount(), 1);
  EXPECT_EQ(tree.GetSelectedObj(), nullptr);
  EXPECT_EQ(TObjTree::ImageIndexOf(tree.NodeAt(d.Doc().ItemToRow(TMsgCode(2, 1)))), tree.SpcImageIndex);
  EXPECT_EQ(TObjTree::ImageIndexOf(tree.NodeAt(d.Doc().ItemToRow(TMsgCode(2, 2)))), 0);

  // The same value again: the stored feature is shown; Cancel changes nothing.
  Select(2, 0);
  script->ExpectModal([&](QDialog* dlg) -> TModalResult {
    EXPECT_EQ(static_cast<TObjTreeSpcDlg*>(dlg)->edtUp->text().toStdString(), "12.750");
    return mrCancel;
  });
  EXPECT_EQ(tree.SetSpcCode(), 1);
  EXPECT_EQ(d.spc.GetSpcPrg()->GetCount(), 1);
  // A limit that is not a number: the conversion error, nothing bound.
  Select(3, 1);
  script->ExpectMessageBox(IDOK);
  ExpectDialogOk([](TObjTreeSpcDlg* dlg) { dlg->edtLow->setText("low"); });
  EXPECT_EQ(tree.SetSpcCode(), 1);
  EXPECT_EQ(d.spc.GetSpcPrg()->GetCount(), 1);
  EXPECT_TRUE(script->AllAnswersUsed());
}

TEST_F(ObjTreeTest, TheObjectPositionIsTheFeatureIndexModuloThePeriod) {
  for (int k = 0; k < 6; ++k) d.Doc().Add(ValueFeature({1, 2}));
  Link();
  d.spc.GetSpcPrg()->Period = 2;
  Select(4, 1);
  script->ExpectMessageBox(IDNO);  // keep period 2
  ExpectDialogOk();
  EXPECT_EQ(tree.SetSpcCode(), 1);
  EXPECT_EQ(d.spc.GetSpcPrg()->Period, 2);
  EXPECT_EQ(d.spc.FindSpcCode(0, 1), 0);
  // Every first feature of a part shows the SPC image on its value node 1.
  for (int b = 0; b < 6; ++b)
    EXPECT_EQ(TObjTree::ImageIndexOf(tree.NodeAt(d.Doc().ItemToRow(TMsgCode(short(b), 2)))),
              b % 2 == 0 ? tree.SpcImageIndex : 0)
        << b;
  // Period 0 (answered No): no position, nothing bound; the tree still draws.
  d.spc.GetSpcPrg()->Period = 0;
  Select(1, 0);
  script->ExpectMessageBox(IDNO);
  EXPECT_EQ(tree.SetSpcCode(), 1);
  EXPECT_EQ(d.spc.GetSpcPrg()->GetCount(), 1);
  tree.RefreshTree();
  int code = 7;
  EXPECT_FALSE(tree.GetMsg(d.Doc().At(0), 1, 0, &code).empty());
  EXPECT_EQ(code, -1);
}

TEST_F(ObjTreeTest, ABoundValueFeedsTheSpcPageOnEveryMeasurement) {
  d.Doc().Add(ValueFeature({10.0f, 5.0f}));
  Link();
  TCounterChartVCL chart;
  chart.resize(400, 300);
  chart.SetFig(XRChart);
  chart.SetTestIndex(-1);
  chart.SetPrgSpcVcl(&d.spc);
  TSpcFeatureVcl features;
  features.SetSpcVcl(&d.spc);
  TSpcDataSampled sampled;
  sampled.SetPrgSpcVcl(&d.spc);
  sampled.SetSpcChart(&chart);
  TSpcDataVertical ver;
  ver.SetPrgSpcVcl(&d.spc);
  d.spc.OnAddSpcTest = [&](TPrgSpcVcl*, int t, int s, float v) {
    sampled.OnAddSpcTest(t, s, v);
    ver.OnAddSpcTest(t, s, v);
  };
  // Bind value 0 of the one feature (period 1), then pick it on the chart.
  Select(0, 0);
  script->ExpectMessageBox(IDYES);
  ExpectDialogOk([](TObjTreeSpcDlg* dlg) { dlg->edtFeature->setText("dia"); });
  ASSERT_EQ(tree.SetSpcCode(), 1);
  features.RefreshAll();
  chart.SetTestIndex(0);
  ASSERT_EQ(chart.GetTest(), &d.spc.GetSpcObj()->Tests.At(0));
  const int inkBefore = [&] {
    int n = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) n += chart.Picture().pixel(x, y) != qRgb(255, 255, 255);
    return n;
  }();

  for (int k = 1; k <= 10; ++k) {
    d.Measure({10.0f + 0.05f * float(k % 3), 5.0f});
    tree.AddTreeObj(d.Doc().At(d.Doc().GetCount() - 1), -1);
    const TSpcTest& t = d.spc.GetSpcObj()->Tests.At(0);
    ASSERT_EQ(t.GetCount(), k + 1);
    EXPECT_EQ(ver.Cell(1, k + 1), FormatTestValue(t.At(k), t.Feature)) << k;
  }
  features.CheckStatus();
  EXPECT_EQ(features.Cell(1, 1), "dia");
  EXPECT_EQ(features.Cell(5, 1), "11");
  // Two subgroups of 5 are complete: the chart shows them.
  EXPECT_EQ(chart.GetNumberData()->SubCenters.GetCount(), 2);
  EXPECT_EQ(sampled.Cell(1, 3), FormatTestValue(d.spc.GetSpcObj()->Tests.At(0).At(10), d.spc.GetSpcObj()->Tests.At(0).Feature));
  int inkAfter = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) inkAfter += chart.Picture().pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_GT(inkAfter, inkBefore + 500);
  // The new features' nodes carry the SPC image on value 0.
  EXPECT_EQ(tree.topLevelItemCount(), 11);
  EXPECT_EQ(tree.topLevelItem(10)->text(0).toStdString(), d.Doc().At(10)->GetName() + "[11]");
  EXPECT_EQ(TObjTree::ImageIndexOf(tree.topLevelItem(10)->child(0)), tree.SpcImageIndex);
}
