/*
 * Exercises the TSolidObjVcl component end to end: building features, saving and opening
 * documents, DXF output, unit switches and the dialogs it opens, plus the two helpers that format
 * and parse the unit area. Features come from a shared input queue: points are queued first, then
 * InputSolid consumes them and puts the result into the document. Dialog tests register a handler
 * with the script before the call that opens the dialog; the handler plays the operator and
 * returns the modal result. The input queue, feature memory, curve settings and dialogs outlive a
 * component, so the fixture resets them before and after each test.
 */
#include "geometry/vcl/solidobjvcl.h"
#include "geometry/base/session.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "geometry/features/curvenum.h"
#include "geometry/input/pointqueue.h"
#include "geometry/features/spoint.h"
#include "geometry/tests/feature_fixture.h"
#include "geometry/vcl/solidobjdlgs.h"

namespace {

using feature_test::Queue;

// Binary mode keeps line ends untouched, so results can be compared byte for byte. A file that
// can't be opened reads as an empty string, which is why callers comparing two files first assert
// that one is not empty.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream is destroyed at the end of the statement, so the data is flushed and the
// file closed before the caller goes on to open it. An existing file is replaced.
void WriteAll(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Presses a button of a dialog the way the operator does; the dialog's
// result is the modal result.
TModalResult Press(QDialog* dialog, const char* button) {
  auto* b = dialog->findChild<QPushButton*>(button);
  // EXPECT with an early return, because gtest's ASSERT macros need a function returning void. A
  // missing button thus fails the test without dereferencing null.
  EXPECT_NE(b, nullptr) << button;
  if (!b) return mrCancel;
  // click() runs the connected slots before it returns, so the dialog's result is already set on
  // the next line.
  b->click();
  return dialog->result() == QDialog::Accepted ? mrOk : mrCancel;
}

class SolidObjVclTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    // A fatal failure here keeps the test body from running, so no test writes to a path without a
    // folder.
    ASSERT_TRUE(dir.isValid());
    feature_test::ResetFeatureState();
    // Dialogs keep their controls between showings and the curve dialog copies its settings when
    // created, so one left over would carry old values into the next test.
    FreeSolidObjDialogs();
  }
  void TearDown() override {
    feature_test::ResetFeatureState();
    FreeSolidObjDialogs();
  }
  std::string Path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
  // Runs the normal input path: queue one point, then build a point feature from it. The returned
  // pointer is the document's own item, not a copy, so callers must not delete it.
  TSolid* AddPoint(TSolidObjVcl& vcl, float x, float y, float z) {
    Queue({{x, y, z}});
    return vcl.InputSolid(siPOINT, 0);
  }
  // First coordinate of item i in the document's current length unit, narrowed to float to match
  // the values the tests put in. The index must be valid, since the item is dereferenced
  // unchecked.
  static float X(TSolidObjVcl& vcl, int i) { return static_cast<float>(vcl.GetObj()->GetItem(i)->GetValue(0)); }

  // Removed with its files when the fixture is destroyed, which is after TearDown.
  QTemporaryDir dir;
  // Answers are queued here before the call that needs them; LastCall then tells which dialog or
  // message box was shown.
  TScriptedDialogsScope script;
};

TEST_F(SolidObjVclTest, NewComponentHoldsEmptyMillimetreDocument) {
  TComponent owner(nullptr);
  auto* vcl = new TSolidObjVcl(&owner);  // the owner deletes it
  EXPECT_EQ(vcl->Owner(), &owner);
  EXPECT_EQ(vcl->GetItemNo(), 0);
  EXPECT_EQ(vcl->GetLengthUnit(), unMM);
  EXPECT_EQ(vcl->GetAngleUnit(), auDEG);
  EXPECT_EQ(vcl->GetObj()->DecimalDegrees, 1);
  // An index with no item behind it is not taken: in an empty document the selection stays 0.
  vcl->SetSelectIndex(5);
  EXPECT_EQ(vcl->GetSelectIndex(), 0);
  EXPECT_EQ(vcl->GetFileName(), "");
  EXPECT_EQ(vcl->GetFile()->FormData.UnitText, "mm");
}

TEST_F(SolidObjVclTest, BuildsFeaturesOnRequestAndFlushEmptiesEverything) {
  TSolidObjVcl vcl(nullptr);
  EXPECT_EQ(vcl.InputSolid(siPOINT, 0), nullptr);  // nothing queued
  TSolid* p = AddPoint(vcl, 1, 2, 3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(vcl.GetItemNo(), 1);
  EXPECT_EQ(vcl.GetObj()->GetItem(0), p);
  // Building consumed the queued point; were it left, the next feature would start with a stale
  // one.
  EXPECT_EQ(GetInputPointCount(), 0);

  TSolid* q = AddPoint(vcl, 4, 5, 6);
  EXPECT_EQ(vcl.FindIndex(q), 1);
  EXPECT_EQ(vcl.FindIndex(nullptr), -1);
  // Offering a feature again puts it into the feature memory.
  vcl.PastRead(1, 0);
  EXPECT_EQ(GetSolidMemoryCount(), 1);
  // Indices start at 0, so with two items 7 is out of range and gives -1, as FindIndex does for a
  // feature it can't find.
  EXPECT_EQ(vcl.PastRead(7, 0), -1);

  EXPECT_EQ(vcl.Detach(5), -1);
  EXPECT_EQ(vcl.Detach(-1), -1);
  EXPECT_EQ(vcl.Detach(0), 1);
  // The items behind a detached one move down: q goes from index 1 to 0, so indices held across
  // Detach go stale.
  EXPECT_EQ(vcl.GetObj()->GetItem(0), q);

  // This point is queued but never built, so that Flush has something to clear in all three
  // places: the document, the input queue and the feature memory.
  Queue({{7, 8, 9}});
  vcl.Flush();
  EXPECT_EQ(vcl.GetItemNo(), 0);
  EXPECT_EQ(GetInputPointCount(), 0);
  EXPECT_EQ(GetSolidMemoryCount(), 0);
}

TEST_F(SolidObjVclTest, SavesAndOpensDocuments) {
  TSolidObjVcl vcl(nullptr);
  AddPoint(vcl, 1.5f, 2, 3);
  AddPoint(vcl, -4, 5, 6.25f);
  vcl.GetFormData()->SetField(TFormData::fdPartNo, "A-17");
  // A name without extension gets ".mea"; a name that already ends in it, such as "again.mea"
  // below, is used as it is.
  ASSERT_EQ(vcl.SaveAs(Path("cover").c_str()), 1);
  EXPECT_EQ(vcl.GetFileName(), "");  // SaveAs leaves it
  const std::string saved = ReadAll(Path("cover.mea"));
  ASSERT_FALSE(saved.empty());

  TSolidObjVcl other(nullptr);
  // Gives the second component an item and the feature memory an entry, so the checks show that
  // Open replaces both: two items afterwards, not three, and an empty memory.
  AddToSolidMemory(AddPoint(other, 9, 9, 9));
  EXPECT_EQ(other.Open(Path("cover.mea").c_str()), 1);
  EXPECT_EQ(other.GetFileName(), Path("cover.mea"));
  EXPECT_EQ(GetSolidMemoryCount(), 0);
  ASSERT_EQ(other.GetItemNo(), 2);
  EXPECT_FLOAT_EQ(X(other, 1), -4);
  EXPECT_EQ(other.GetFormData()->PartNo, "A-17");
  // Saved again, the same bytes.
  ASSERT_EQ(other.SaveAs(Path("again.mea").c_str()), 1);
  EXPECT_EQ(ReadAll(Path("again.mea")), saved);
}

TEST_F(SolidObjVclTest, FailedOpenLeavesTheDocumentAsItWas) {
  // Content that is no document from the first byte on.
  WriteAll(Path("damaged.mea"), std::string(400, 'x'));
  std::string truncated;
  {
    TSolidObjVcl src(nullptr);
    AddPoint(src, 1, 2, 3);
    ASSERT_EQ(src.SaveAs(Path("good.mea").c_str()), 1);
    const std::string good = ReadAll(Path("good.mea"));
    // Differs from a good file just by its last five bytes, so a reader that emptied the document
    // before it had checked the whole file would lose the point added below.
    truncated = good.substr(0, good.size() - 5);
  }
  WriteAll(Path("truncated.mea"), truncated);

  // The null flag selects a null path; the empty name then serves as trace text alone.
  struct Case {
    const char* name;
    bool null;
  } cases[] = {{"missing.mea", false}, {"damaged.mea", false}, {"truncated.mea", false}, {"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSolidObjVcl vcl(nullptr);
    AddPoint(vcl, 7, 8, 9);
    const std::string path = Path(c.name);
    EXPECT_EQ(vcl.Open(c.null ? nullptr : path.c_str()), 0);
    ASSERT_EQ(vcl.GetItemNo(), 1);
    EXPECT_FLOAT_EQ(X(vcl, 0), 7);
    if (!c.null) {
      // The file name is taken over even though the load failed. Just the contents stay, so the
      // name alone doesn't tell where the items came from.
      EXPECT_EQ(vcl.GetFileName(), path);
      EXPECT_FALSE(vcl.GetFile()->GetLastError().empty());
    }
  }
}

TEST_F(SolidObjVclTest, SettingTheFileNameEmptiesThenLoadsAnExistingFile) {
  {
    TSolidObjVcl src(nullptr);
    AddPoint(src, 1, 2, 3);
    AddPoint(src, 4, 5, 6);
    ASSERT_EQ(src.SaveAs(Path("part.mea").c_str()), 1);
  }
  TSolidObjVcl vcl(nullptr);
  AddPoint(vcl, 9, 9, 9);
  Queue({{1, 1, 1}});
  // Unlike a failed Open, setting the name of a missing file does empty the document and the input
  // queue, and it keeps the name.
  vcl.SetFileName(Path("missing.mea"));
  EXPECT_EQ(vcl.GetFileName(), Path("missing.mea"));
  EXPECT_EQ(vcl.GetItemNo(), 0);
  EXPECT_EQ(GetInputPointCount(), 0);

  vcl.SetFileName(Path("part.mea"));
  // Two items, not three: the load starts from an empty document.
  EXPECT_EQ(vcl.GetItemNo(), 2);
  EXPECT_FLOAT_EQ(X(vcl, 1), 4);
}

TEST_F(SolidObjVclTest, ExportsDxfUnderTheExactName) {
  TSolidObjVcl vcl(nullptr);
  AddPoint(vcl, 1, 2, 3);
  AddPoint(vcl, 4, 5, 6);
  // The odd extension shows that DxfOut adds none of its own, whereas SaveAs completes a bare
  // name.
  const std::string name = Path("drawing.v2");
  ASSERT_EQ(vcl.DxfOut(name.c_str()), 1);
  const std::string text = ReadAll(name);
  // rfind with start position 0 can match at the very beginning or not at all, so this is a prefix
  // test that doesn't search the rest of the text.
  EXPECT_EQ(text.rfind("  0\nSECTION\n  2\nENTITIES\n", 0), 0u) << text;
  EXPECT_NE(text.find("EOF"), std::string::npos);

  // A folder that does not exist: 0, and nothing is written.
  EXPECT_EQ(vcl.DxfOut(Path("no/such/dir.dxf").c_str()), 0);
  EXPECT_EQ(vcl.DxfOut(nullptr), 0);

  // The rest is a cross-check by an independent DXF reader and needs Python with ezdxf. Without it
  // the test ends here as skipped, after the checks above have run.
  if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ezdxf";
  const std::string cmd = "/usr/bin/python3 -c \"import ezdxf; d = ezdxf.readfile('" + name +
                          "'); print(len(d.modelspace().query('POINT')))\"";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[64] = "";
  // If the script prints nothing, the buffer holds an empty string and the comparison below fails
  // with a readable message. On success fgets keeps the newline that print adds, hence "2\n".
  if (!fgets(buf, sizeof buf, p)) buf[0] = 0;
  pclose(p);
  EXPECT_STREQ(buf, "2\n");
}

TEST_F(SolidObjVclTest, ChangemmUnitCyclesThroughTheUnitsAndBack) {
  TSolidObjVcl vcl(nullptr);
  AddPoint(vcl, 25.4f, 50.8f, 0);
  // One full round starting from 25.4 mm: 1000 mil, 25400 micrometres, 1 inch, then 25.4 mm again.
  // The order of the rows is the order of the cycle.
  const struct {
    tagLengthUnit unit;
    float x;
  } steps[] = {{unMIL, 1000}, {unUM, 25400}, {unINCH, 1}, {unMM, 25.4f}};
  for (const auto& s : steps) {
    SCOPED_TRACE(int(s.unit));
    EXPECT_EQ(vcl.ChangemmUnit(), 1);
    EXPECT_EQ(vcl.GetObj()->LengthUnit, s.unit);
    // An item carries its own unit beside the document's, and both must change together with the
    // values.
    EXPECT_EQ(vcl.GetObj()->GetItem(0)->LengthUnit, s.unit);
    // The tolerance is relative, since the values span 1 to 25400 and float rounding adds up over
    // the conversions: 0.00001 at 1 inch, about 0.25 at 25400.
    EXPECT_NEAR(X(vcl, 0), s.x, s.x * 1e-5);
    EXPECT_EQ(vcl.GetObj()->DecimalDegrees, 1);
  }
  EXPECT_EQ(vcl.ChangedegUnit(), 1);
  EXPECT_EQ(vcl.GetAngleUnit(), auDEG60);
  EXPECT_EQ(vcl.ChangedegUnit(), 1);
  EXPECT_EQ(vcl.GetAngleUnit(), auDEG);
}

TEST_F(SolidObjVclTest, UnitSwitchesCompareWithTheDocumentsOwnUnit) {
  TSolidObjVcl vcl(nullptr);
  AddPoint(vcl, 25.4f, 0, 0);
  vcl.SetLengthUnit(unINCH);
  EXPECT_NEAR(X(vcl, 0), 1, 1e-6);
  vcl.SetLengthUnit(unINCH);  // already there: nothing
  EXPECT_NEAR(X(vcl, 0), 1, 1e-6);

  // The document goes back to millimetres behind the component's back; the
  // component's remembered unit is stale.
  vcl.ChangemmUnit();
  // The call above went from inch to mm; these four make a full round through mil, micrometre and
  // inch, so the document ends in mm again.
  vcl.ChangemmUnit();
  vcl.ChangemmUnit();
  vcl.ChangemmUnit();
  vcl.ChangemmUnit();
  ASSERT_EQ(vcl.GetObj()->LengthUnit, unMM);
  // The last unit set through SetLengthUnit was also inch. A comparison with that remembered value
  // would skip the conversion and leave X at 25.4.
  vcl.SetLengthUnit(unINCH);
  EXPECT_EQ(vcl.GetObj()->LengthUnit, unINCH);
  EXPECT_NEAR(X(vcl, 0), 1, 1e-6);

  // An angle switch keeps the document's length unit, whatever was cached.
  vcl.ChangemmUnit();  // mm
  // Inch was the last unit set through the component while the document is in mm, so applying the
  // remembered unit along with the angle would turn 25.4 into 1.
  vcl.SetAngleUnit(auDEG60);
  EXPECT_EQ(vcl.GetObj()->LengthUnit, unMM);
  EXPECT_NEAR(X(vcl, 0), 25.4, 1e-4);
  EXPECT_EQ(vcl.GetObj()->DecimalDegrees, 0);
  vcl.ChangedegUnit();  // back to decimal behind the component
  // The same stale case for angles: auDEG60 was set last, yet the document is decimal again, so
  // this call has to act.
  vcl.SetAngleUnit(auDEG60);
  EXPECT_EQ(vcl.GetAngleUnit(), auDEG60);
  vcl.SetAngleUnit(auDEG);
  EXPECT_EQ(vcl.GetAngleUnit(), auDEG);
  vcl.SetAngleUnit(auRAD);  // no radians: degrees, minutes and seconds
  EXPECT_EQ(vcl.GetAngleUnit(), auDEG60);
  EXPECT_EQ(vcl.GetObj()->GetItem(0)->DecimalDegrees, 0);
}

// ---- picture options --------------------------------------------------------------

TEST_F(SolidObjVclTest, PictureWidthFromTheDialog) {
  TSolidObjVcl vcl(nullptr);
  // The result encodes three outcomes: -1 for a cancelled dialog, 0 for a confirmed one with the
  // box unticked, otherwise the track bar's position. Moving to 5000 gives 1000 because a slider
  // limits its value to its range.
  const struct {
    const char* what;
    bool tick;
    int move;  // 0: track bar untouched
    const char* button;
    int width;
  } cases[] = {
      {"first showing, confirmed", true, 0, "BitBtn1", 640},
      {"unticked", false, 0, "BitBtn1", 0},
      {"cancelled", true, 0, "BitBtn2", -1},
      {"moved", true, 300, "BitBtn1", 300},
      {"beyond the end", true, 5000, "BitBtn1", 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh dialog for each row; a kept one would open with the previous row's tick and width,
    // and the check for "640" would fail.
    FreeSolidObjDialogs();
    script->ExpectModal([&](QDialog* d) -> TModalResult {
      auto* dlg = dynamic_cast<TObjTranfDlg*>(d);
      EXPECT_NE(dlg, nullptr);
      if (!dlg) return mrCancel;
      EXPECT_EQ(dlg->windowTitle(), "圖形轉換");
      EXPECT_EQ(dlg->txtBmpWidth->text(), "640");
      if (!c.tick) dlg->CheckBox1->setChecked(false);
      if (c.move) dlg->TrackBar1->setValue(c.move);
      return Press(d, c.button);
    });
    EXPECT_EQ(vcl.GetBmpWidth(), c.width);
    EXPECT_EQ(script->LastCall().Text, "TObjTranfDlg");
  }
}

TEST_F(SolidObjVclTest, PictureOptionsAreKeptBetweenShowings) {
  TSolidObjVcl vcl(nullptr);
  script->ExpectModal([](QDialog* d) -> TModalResult {
    auto* dlg = static_cast<TObjTranfDlg*>(d);
    dlg->TrackBar1->setValue(250);
    EXPECT_EQ(dlg->txtBmpWidth->text(), "250");
    EXPECT_EQ(dlg->State().SelEnd, 250);
    dlg->CheckBox1->setChecked(false);
    return Press(d, "BitBtn1");
  });
  // Unticked counts as 0 even though the track bar stands at 250; the position is kept, not lost,
  // as the second showing proves.
  EXPECT_EQ(vcl.GetBmpWidth(), 0);
  script->ExpectModal([](QDialog* d) -> TModalResult {
    auto* dlg = static_cast<TObjTranfDlg*>(d);
    EXPECT_FALSE(dlg->CheckBox1->isChecked());
    EXPECT_EQ(dlg->TrackBar1->value(), 250);
    dlg->CheckBox1->setChecked(true);
    return Press(d, "BitBtn1");
  });
  EXPECT_EQ(vcl.GetBmpWidth(), 250);
}

// ---- report header --------------------------------------------------------------------

TEST_F(SolidObjVclTest, HeaderDialogShowsTheHeaderAndStoresWhatFits) {
  TSolidObjVcl vcl(nullptr);
  TFormData* h = vcl.GetFormData();
  // With no date in the header the dialog offers today's, whereas the time set below must be shown
  // unchanged.
  h->InspectDate.clear();
  h->SetField(TFormData::fdInspectTime, "08:15:00");
  h->SetField(TFormData::fdDevice, "CMM-2");
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char today[32];
  // The year is built from a fixed "20" and two digits: tm_year counts from 1900, so 2031 is 131,
  // and 131 % 100 gives "31". tm_mon starts at 0, hence the + 1.
  std::snprintf(today, sizeof today, "20%02d-%02d-%02d", t.tm_year % 100, t.tm_mon + 1, t.tm_mday);

  // Longer than the header can hold: of 100 characters 79 are stored, and of the 40 in the part
  // name 29. The cut comes when the dialog's text is stored, with no error to the operator.
  const std::string company(100, 'C');
  script->ExpectModal([&](QDialog* d) -> TModalResult {
    auto* dlg = dynamic_cast<TFmtDataDlg*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return mrCancel;
    EXPECT_EQ(dlg->windowTitle(), "抬頭資料");
    EXPECT_EQ(dlg->Edit(TFormData::fdInspectDate)->text().toStdString(), today);
    EXPECT_EQ(dlg->Edit(TFormData::fdInspectTime)->text(), "08:15:00");
    EXPECT_EQ(dlg->Edit(TFormData::fdDevice)->text(), "CMM-2");
    EXPECT_EQ(dlg->Edit(TFormData::fdUnitText)->objectName(), "edtUnit");
    dlg->Edit(TFormData::fdCompany)->setText(QString::fromStdString(company));
    dlg->Edit(TFormData::fdPartName)->setText(QString(40, 'P'));
    dlg->Edit(TFormData::fdInspector)->setText("王小明");
    return Press(d, "BitBtnID1");
  });
  EXPECT_EQ(vcl.ShowHeadDataDlg(), mrOk);
  EXPECT_EQ(h->Company, company.substr(0, 79));
  EXPECT_EQ(h->PartName, std::string(29, 'P'));
  EXPECT_EQ(h->Inspector, "王小明");
  // The offered date is stored on OK although the operator never touched that field.
  EXPECT_EQ(h->InspectDate, today);
  EXPECT_EQ(h->Device, "CMM-2");
}

TEST_F(SolidObjVclTest, HeaderDialogClosedOtherwiseChangesNothing) {
  TSolidObjVcl vcl(nullptr);
  TFormData* h = vcl.GetFormData();
  h->SetField(TFormData::fdCompany, "Old");
  // A copy, because h points at the live header and would show any change on both sides of the
  // comparison.
  const TFormData before = *h;
  script->ExpectModal([](QDialog* d) -> TModalResult {
    static_cast<TFmtDataDlg*>(d)->Edit(TFormData::fdCompany)->setText("New");
    d->reject();
    return mrCancel;
  });
  EXPECT_EQ(vcl.ShowHeadDataDlg(), mrCancel);
  EXPECT_EQ(h->Company, "Old");
  // Today's date, offered when the header has none, must not reach the header through a cancelled
  // dialog either.
  EXPECT_EQ(h->InspectDate, before.InspectDate);
  // Refilled from the header on the next showing.
  script->ExpectModal([](QDialog* d) -> TModalResult {
    EXPECT_EQ(static_cast<TFmtDataDlg*>(d)->Edit(TFormData::fdCompany)->text(), "Old");
    return mrCancel;
  });
  vcl.ShowHeadDataDlg();
}

// ---- curve settings ----------------------------------------------------------------------

TEST(UnitAreaFormat, PictureOfSixOptionalDecimals) {
  // At most six decimals, rounded, with no trailing zeros and no zero before the point: 0.5 gives
  // ".5", and 0.0000015 rounds up to ".000002". A whole number gets no point at all.
  const struct {
    double v;
    const char* text;
  } cases[] = {{2.5, "2.5"}, {3, "3"}, {0.5, ".5"}, {-0.25, "-.25"}, {1234567.1234567, "1234567.123457"},
               {0.0000015, ".000002"}, {-12, "-12"}};
  for (const auto& c : cases) EXPECT_EQ(FormatUnitArea(c.v), c.text) << c.v;
}

TEST(UnitAreaFormat, TextToFloatReadsWholeNumbersOnly) {
  // The whole text has to be one number. Blanks around it are allowed, but a unit behind it, a
  // decimal comma, "inf" or a double sign makes it fail, as does empty text.
  const struct {
    const char* text;
    bool ok;
    double v;
  } cases[] = {{"2.5", true, 2.5}, {" -3 ", true, -3}, {".5", true, 0.5}, {"+1e2", true, 100},
               {"", false, 0},     {"2.5mm", false, 0}, {"abc", false, 0}, {"1,5", false, 0},
               {"inf", false, 0},  {"+-1", false, 0}};
  for (const auto& c : cases) {
    // A value found in no row, so a call that reports success without storing its result is
    // caught.
    double v = -99;
    EXPECT_EQ(TextToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.v) << c.text;
    }
  }
}

class BSplineSetupTest : public SolidObjVclTest {
 protected:
  // Goes through the shared dialog, which is created when first asked for. Fetch the state anew
  // after FreeSolidObjDialogs, since a reference from before belongs to the old dialog.
  TBSplineSetupState& State() { return BSplineSetupDlg()->State(); }
};

TEST_F(BSplineSetupTest, FilledFromTheCurveSettingsWhenCreated) {
  // The settings must be in place before the first BSplineSetupDlg call, because the controls are
  // filled on creation and not on later showings.
  SetSplineKind(2);
  SetSplineSmooth(35);
  SetSplineUnitArea(1.25f);
  TBSplineSetupDlg* dlg = BSplineSetupDlg();
  EXPECT_EQ(dlg->windowTitle(), "曲線參數設定");
  ASSERT_EQ(dlg->cmbKind->count(), SplineKindCount);
  EXPECT_EQ(dlg->cmbKind->itemText(4), "B-Spline");
  EXPECT_EQ(dlg->cmbKind->currentIndex(), 2);
  EXPECT_EQ(dlg->trkSmooth->value(), 35);
  EXPECT_EQ(dlg->txtSmooth->text(), "35");
  EXPECT_EQ(dlg->edtUnitArea->text(), "1.25");
  const std::string path = State().UnitAreaPath;
  // 12 is the length of "/BSPline.Txt", so this checks the end of the path whatever folder
  // precedes it.
  EXPECT_EQ(path.substr(path.size() - 12), "/BSPline.Txt");
  EXPECT_EQ(dlg->cmbUnitArea->toolTip().toStdString(), "Use " + path + " as the database of the area.");

  // Later showings keep what the controls held, not the settings.
  SetSplineSmooth(80);
  script->ExpectModal([](QDialog* d) -> TModalResult {
    EXPECT_EQ(static_cast<TBSplineSetupDlg*>(d)->trkSmooth->value(), 35);
    return mrCancel;
  });
  TSolidObjVcl vcl(nullptr);
  EXPECT_EQ(vcl.SetupBSpline(), mrCancel);
}

TEST_F(BSplineSetupTest, OkSetsMethodAndSmoothingCancelSetsNeither) {
  TSolidObjVcl vcl(nullptr);
  script->ExpectModal([](QDialog* d) -> TModalResult {
    auto* dlg = static_cast<TBSplineSetupDlg*>(d);
    dlg->cmbKind->setCurrentIndex(1);
    dlg->trkSmooth->setValue(60);
    EXPECT_EQ(dlg->txtSmooth->text(), "60");
    return Press(d, "BitBtn2");
  });
  EXPECT_EQ(vcl.SetupBSpline(), mrCancel);
  // Moving the controls sets nothing by itself: after Cancel both settings still have their
  // defaults.
  EXPECT_EQ(GetSplineKind(), skBSpline);
  EXPECT_EQ(GetSplineSmooth(), 10);
  // Touches no control before OK, so the 1 and 60 checked below come from the cancelled showing:
  // Cancel leaves the controls as they were moved.
  script->ExpectModal([](QDialog* d) -> TModalResult { return Press(d, "BitBtn1"); });
  EXPECT_EQ(vcl.SetupBSpline(), mrOk);
  EXPECT_EQ(GetSplineKind(), 1);
  EXPECT_EQ(GetSplineSmooth(), 60);
}

TEST_F(BSplineSetupTest, UnitAreaListFromTheFileOrFourDefaults) {
  // Points the list at the temporary folder. The file doesn't exist yet, so the first drop-down
  // gives the four defaults.
  State().UnitAreaPath = Path("BSPline.Txt");
  State().cmbUnitAreaDropDown();
  EXPECT_EQ(State().UnitAreaItems, (std::vector<std::string>{"1", "2", "3", "4"}));

  WriteAll(Path("BSPline.Txt"), "2.5 brass plate\r\n\r\n0.75\nabc\n");
  BSplineSetupDlg()->cmbUnitArea->showPopup();  // opening the list fills it
  BSplineSetupDlg()->cmbUnitArea->hidePopup();
  // Lines come in unfiltered, blank and non-numeric ones included, and a number is looked for when
  // one is chosen. Both kinds of line end are removed, and the new lines replace the defaults.
  EXPECT_EQ(State().UnitAreaItems, (std::vector<std::string>{"2.5 brass plate", "", "0.75", "abc"}));
  EXPECT_EQ(BSplineSetupDlg()->cmbUnitArea->count(), 4);
}

TEST_F(BSplineSetupTest, ChosenLineSetsTheUnitArea) {
  // A choice takes the number at the start of the line, ignores the words behind it and writes it
  // back formatted, so "0.75" becomes ".75". A refused line leaves the edit's text alone: "1.0" is
  // not rewritten as "1". Negative numbers are accepted.
  const struct {
    const char* edit;  // the edit's text before the choice
    const char* line;
    const char* after;
    float area;
  } cases[] = {
      {"1.0", "2.5 brass plate", "2.5", 2.5f},
      {"1.0", "0.75", ".75", 0.75f},
      {"1.0", "abc", "1.0", 1.0f},        // no number: nothing changes
      {"3", "   ", "3", 3.0f},            // blank: the edit's own number
      {"1.0", "0.0000001", "1.0", 1.0f},  // too small
      {"1.0", "-2", "-2", -2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ResetSplineSettings();
    FreeSolidObjDialogs();
    TBSplineSetupDlg* dlg = BSplineSetupDlg();
    dlg->edtUnitArea->setText(c.edit);
    // setText from code doesn't emit textEdited, so the state is told of the new text directly.
    // For "3" this already sets the area to 3, which the blank line then keeps.
    State().edtUnitAreaChange(c.edit);
    State().cmbUnitAreaChange(c.line);
    // The handlers were called on the state and not through the controls, so the edit shows the
    // outcome after this copy.
    dlg->Sync();
    EXPECT_EQ(dlg->edtUnitArea->text().toStdString(), c.after);
    EXPECT_FLOAT_EQ(GetSplineUnitArea(), c.area);
  }
}

TEST_F(BSplineSetupTest, ChoosingFromTheListInTheDialog) {
  WriteAll(Path("BSPline.Txt"), "1\n2.5 brass plate\n");
  TBSplineSetupDlg* dlg = BSplineSetupDlg();
  State().UnitAreaPath = Path("BSPline.Txt");
  dlg->cmbUnitArea->showPopup();
  dlg->cmbUnitArea->hidePopup();
  ASSERT_EQ(dlg->cmbUnitArea->count(), 2);
  // Opening and closing the list chooses nothing, and Qt emits activated for a user's choice
  // alone, so the signal is sent by hand. Index 1 is the second line, "2.5 brass plate".
  emit dlg->cmbUnitArea->activated(1);
  EXPECT_EQ(dlg->edtUnitArea->text(), "2.5");
  EXPECT_FLOAT_EQ(GetSplineUnitArea(), 2.5f);
}

TEST_F(BSplineSetupTest, TextThatIsNoNumberIsReportedAndChangesNothing) {
  TBSplineSetupDlg* dlg = BSplineSetupDlg();
  // The answer must be queued before the edit is signalled, because the message box comes up
  // inside that signal's handler.
  script->ExpectMessageBox(IDOK);
  dlg->edtUnitArea->setText("2x");
  emit dlg->edtUnitArea->textEdited("2x");
  EXPECT_FLOAT_EQ(GetSplineUnitArea(), 1.0f);
  EXPECT_EQ(script->LastCall().Text, "'2x' is not a valid floating point value.");
  EXPECT_EQ(script->LastCall().Flags, unsigned(MB_OK | MB_ICONSTOP));

  // A line chosen while the edit holds no number: the same error, nothing set.
  script->ExpectMessageBox(IDOK);
  State().cmbUnitAreaChange("2.5");
  EXPECT_FLOAT_EQ(GetSplineUnitArea(), 1.0f);

  // An empty edit is no error and sets nothing; a number sets at once.
  State().edtUnitAreaChange("");
  EXPECT_FLOAT_EQ(GetSplineUnitArea(), 1.0f);
  emit dlg->edtUnitArea->textEdited("4.5");
  EXPECT_FLOAT_EQ(GetSplineUnitArea(), 4.5f);
  // Both queued answers were used, so each of the two bad inputs did bring up its message box.
  EXPECT_TRUE(script->AllAnswersUsed());
}

}  // namespace
