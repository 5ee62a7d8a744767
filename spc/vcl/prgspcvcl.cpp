/*
 * Ties an SPC program to the document of a solid object component and provides the dialog for a
 * feature's limits. AddSpcCode binds one value of an object position to a test, AddSpcTest feeds a
 * document object's values to the tests and reports them through OnAddSpcTest, and Open and SaveAs
 * exchange the program with a file. Code i of FSpcPrg belongs to test i, and an object's position
 * is its index modulo Period. The document component is borrowed and watched through free
 * notifications.
 */
#include "spc/vcl/prgspcvcl.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geometry/vcl/solidobjdlgs.h"
#include "platform/strings/strings.h"
#include "platform/ui/buttonrow.h"
#include "platform/ui/dialogs.h"
#include "spc/spcfiles.h"

TPrgSpcVcl::TPrgSpcVcl(TComponent* owner) : TComponent(owner) {}

TPrgSpcVcl::~TPrgSpcVcl() {
  if (FObjVcl) FObjVcl->RemoveFreeNotification(this);
}

void TPrgSpcVcl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FObjVcl) FObjVcl = nullptr;
}

// Setting the same component again changes nothing. The tests are rebuilt only when there are
// codes and the document has objects, so an empty document leaves loaded tests as they are.
void TPrgSpcVcl::SetObjVcl(TSolidObjVcl* value) {
  if (FObjVcl == value) return;
  if (FObjVcl) FObjVcl->RemoveFreeNotification(this);
  FObjVcl = value;
  if (!FObjVcl) return;
  FObjVcl->FreeNotification(this);
  TSolidObj* doc = FObjVcl->GetObj();
  if (FSpcPrg.GetCount() > 0 && doc && doc->GetCount() > 0) FSpcPrg.RebuildTests(*doc);
}

void TPrgSpcVcl::DeleteSpcLastOne() {
  TMapArr<TSpcTest>& tests = FSpcPrg.SpcObj.Tests;
  if (tests.GetCount() == 0) return;
  // Cuts every test to a common length: counts of 5, 5 and 4 all become 4, and 5, 5 and 5 become 4
  // as well. Tests that are all empty stay so.
  int least = INT_MAX, most = 0;
  for (int i = 0; i < tests.GetCount(); ++i) {
    least = std::min(least, tests.At(i).GetCount());
    most = std::max(most, tests.At(i).GetCount());
  }
  // Equal counts: the last part was complete. Comparing with the first
  // test alone would drop a whole part more when that test lagged behind.
  if (most == least && least > 0) --least;
  for (int i = 0; i < tests.GetCount(); ++i) {
    TSpcTest& t = tests.At(i);
    while (t.GetCount() > least) t.Delete(t.GetCount() - 1);
  }
}

bool TPrgSpcVcl::Open(const std::string& path) {
  // Read into a separate program, so a failed read leaves the current one untouched.
  TSpcPrg fresh("PrgSpcVcl");
  FLastError.clear();
  if (ReadSpcProgramFile(fresh, path, &FLastError) != 1) return false;
  // This replaces the tests, so pointers to the former ones must be looked up again. The question
  // comes after it because ClearTests works on the program just loaded, before the document's
  // objects are added.
  FSpcPrg = fresh;
  if (Dialogs().MessageBox(HWND{}, LoadStr(9783), LoadStr(9790), MB_YESNO | MB_ICONQUESTION) == IDYES)
    FSpcPrg.ClearTests();
  if (FObjVcl && FObjVcl->GetObj()) {
    const int n = FObjVcl->GetObj()->GetCount();
    for (int i = 0; i < n; ++i) AddSpcTest(i);
  }
  return true;
}

bool TPrgSpcVcl::SaveAs(const std::string& path) {
  FLastError.clear();
  return WriteSpcProgramFile(FSpcPrg, path, &FLastError) == 1;
}

// Hands over only the SPC object, while SaveAs writes the whole program. The file object borrows
// it for the length of this call.
bool TPrgSpcVcl::SaveSpcObj(const std::string& path) {
  TSpcFile file;
  file.SetSpcObj(&FSpcPrg.SpcObj);
  const bool ok = file.Save(path) != 0;
  FLastError = ok ? std::string() : file.GetLastError();
  return ok;
}

// Indexes that name no test, and negative ones, count as passed, so only a recorded value can
// fail. The upper end of sampleIndex is left to IsPassAt.
int TPrgSpcVcl::PassTest(int testIndex, int sampleIndex) {
  TMapArr<TSpcTest>& tests = FSpcPrg.SpcObj.Tests;
  if (testIndex < 0 || sampleIndex < 0 || testIndex >= tests.GetCount()) return 1;
  return tests.At(testIndex).IsPassAt(sampleIndex) ? 1 : 0;
}

// A negative k means the last object. With a Period of 4, object 6 has position 2 and concerns the
// codes bound to that position.
void TPrgSpcVcl::AddSpcTest(int k) {
  if (!FObjVcl || !FObjVcl->GetObj()) return;
  TSolidObj& doc = *FObjVcl->GetObj();
  if (k < 0) k = doc.GetCount() - 1;
  if (k < 0 || k >= doc.GetCount()) return;
  // Has to run before the loop, which adds nothing itself and reports the last sample of each test
  // as the new one.
  FSpcPrg.AddObjectValues(doc, k);
  if (FSpcPrg.Period < 1) return;
  const int j = k % FSpcPrg.Period;
  TSolid* f = doc.At(k);
  if (!f) return;
  for (int i = 0; i < FSpcPrg.GetCount(); ++i) {
    if (FSpcPrg.GetObj(i) != j) continue;
    const int v = FSpcPrg.GetMsg(i);
    if (v < 0 || v >= f->GetValueCount() || !OnAddSpcTest) continue;
    if (i >= FSpcPrg.SpcObj.Tests.GetCount()) continue;
    const float value = static_cast<float>(f->GetValue(v));
    if (!std::isfinite(value)) continue;  // not added (AddTest refuses it)
    OnAddSpcTest(this, i, FSpcPrg.SpcObj.Tests.At(i).GetCount() - 1, value);
  }
}

// Gives the index of the first matching code, or INT_MAX, not -1, when there is none; callers must
// test for that value.
int TPrgSpcVcl::FindSpcCode(int obj, int msg) {
  const TSpcCode code(obj, msg);
  for (int i = 0; i < FSpcPrg.GetCount(); ++i)
    if (FSpcPrg.At(i) == code) return i;
  return INT_MAX;
}

// Takes a as a document index and reduces it to a position, so with a Period of 4 objects 2 and 6
// share one code. A known code only has its feature updated; either way the tests are then rebuilt
// from the document.
void TPrgSpcVcl::AddSpcCode(int a, int b, TFeature& feature) {
  if (!FObjVcl || !FObjVcl->GetObj()) return;
  TSolidObj& doc = *FObjVcl->GetObj();
  // Without a period no object position exists: nothing is bound.
  if (a < 0 || a >= doc.GetCount() || FSpcPrg.Period < 1) return;
  a %= FSpcPrg.Period;
  TSolid* f = doc.At(a);
  if (!f || b < 0 || b >= f->GetValueCount()) return;
  const int c = FindSpcCode(a, b);
  if (c == INT_MAX) {
    TSpcTest test(feature.Name, feature);
    FSpcPrg.AddCode(TSpcCode(a, b).GetValue(), test);
  } else {
    FSpcPrg.SpcObj.UpdateFeature(c, feature);
  }
  FSpcPrg.RebuildTests(doc);
}

// ---- the SPC feature dialog ----------------------------------------------------

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string Fixed(double v, int decimals) {
  char buf[128];
  // The callers pass floats, so even 18 decimals need at most 59 characters and fit the buffer.
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 18), v);
  return buf;
}

// Reports the first problem to the user and leaves out unchanged on failure. A text such as 1e39
// is a finite double but infinite as a float, hence the second check.
bool ReadLimit(QLineEdit* edit, float& out) {
  double v = 0;
  const std::string text = edit->text().toStdString();
  if (!TextToFloat(text, v)) {
    ShowApplicationError(FloatConvertErrorText(text));
    return false;
  }
  // A limit is kept as a float: one beyond its range would be infinite.
  if (!std::isfinite(static_cast<float>(v))) {
    ShowApplicationError("'" + text + "' is beyond the range of an SPC limit");
    return false;
  }
  out = static_cast<float>(v);
  return true;
}

}  // namespace

TObjTreeSpcDlg::TObjTreeSpcDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("ObjTreeSpcDlg");
  setWindowTitle(Q("SPC特性定義"));
  auto* form = new QFormLayout(this);
  edtFeature = new QLineEdit(this);
  edtVal = new QLineEdit(this);
  edtUp = new QLineEdit(this);
  edtLow = new QLineEdit(this);
  cmbFloatNo = new QComboBox(this);
  edtFeature->setObjectName("edtFeature");
  edtVal->setObjectName("edtVal");
  edtUp->setObjectName("edtUp");
  edtLow->setObjectName("edtLow");
  cmbFloatNo->setObjectName("cmbFloatNo");
  // Each entry's index equals its number of decimals, so SetFeature and GetFeature use the index
  // directly.
  for (int i = 0; i <= 8; ++i) cmbFloatNo->addItem(QString::number(i));
  form->addRow(Q("特性"), edtFeature);
  form->addRow(Q("標準值"), edtVal);
  form->addRow(Q("上限"), edtUp);
  form->addRow(Q("下限"), edtLow);
  form->addRow(Q("小數位數"), cmbFloatNo);
  form->addRow(MakeOkCancelRow(this, "BitBtn1", "BitBtn2").Row);
}

// The limits are shown rounded to the feature's decimals, and GetFeature reads that text back:
// 1.236 with two decimals returns as 1.24.
void TObjTreeSpcDlg::SetFeature(const TFeature& feature) {
  edtFeature->setText(Q(feature.Name));
  edtVal->setText(Q(Fixed(feature.Nominal, feature.Decimals)));
  edtUp->setText(Q(Fixed(feature.Upper, feature.Decimals)));
  edtLow->setText(Q(Fixed(feature.Lower, feature.Decimals)));
  cmbFloatNo->setCurrentIndex(std::clamp(feature.Decimals, 0, 8));
}

// All three numbers are read before anything is stored, so a bad entry leaves the feature whole;
// reading stops there, giving one message.
bool TObjTreeSpcDlg::GetFeature(TFeature& feature) {
  float nominal = 0, upper = 0, lower = 0;
  if (!ReadLimit(edtVal, nominal) || !ReadLimit(edtUp, upper) || !ReadLimit(edtLow, lower))
    return false;
  feature.Name = edtFeature->text().toStdString();
  feature.Nominal = nominal;
  feature.Upper = upper;
  feature.Lower = lower;
  // Without a selection the index is -1, which becomes 0 decimals.
  feature.Decimals = std::max(0, cmbFloatNo->currentIndex());
  return true;
}

// Shows four decimals whatever the combo box says, and leaves that box alone.
void TObjTreeSpcDlg::SetFeature(const std::string& name, float nominal, float upper, float lower) {
  edtFeature->setText(Q(name));
  edtVal->setText(Q(Fixed(nominal, 4)));
  edtUp->setText(Q(Fixed(upper, 4)));
  edtLow->setText(Q(Fixed(lower, 4)));
}

// As with the other form, the outputs change only when all three numbers are valid; the number of
// decimals is not returned.
bool TObjTreeSpcDlg::GetFeature(std::string& name, float& nominal, float& upper, float& lower) {
  float n = 0, u = 0, l = 0;
  if (!ReadLimit(edtVal, n) || !ReadLimit(edtUp, u) || !ReadLimit(edtLow, l)) return false;
  name = edtFeature->text().toStdString();
  nominal = n;
  upper = u;
  lower = l;
  return true;
}
