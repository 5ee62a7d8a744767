#pragma once
// TPrgSpcVcl: the component that owns the application's SPC program and
// ties it to the measured-object component. Each newly measured feature
// adds its bound values to the tests, one OnAddSpcTest per new sample;
// bindings are made and edited here; the program and data files are opened
// and saved here. TObjTreeSpcDlg is the dialog in which a binding's SPC
// feature (name, limits, decimals) is given.
#include <QDialog>
#include <climits>
#include <functional>
#include <string>

#include "geometry/vcl/solidobjvcl.h"
#include "platform/component/component.h"
#include "platform/office/automation.h"
#include "spc/program.h"

class QComboBox;
class QLineEdit;

class TPrgSpcVcl : public TComponent {
 public:
  explicit TPrgSpcVcl(TComponent* owner);
  ~TPrgSpcVcl() override;

  TSolidObjVcl* GetObjVcl() const { return FObjVcl; }
  // Stores the link; with codes and measured features the tests are
  // rebuilt from the document.
  void SetObjVcl(TSolidObjVcl* value);

  // (sender, SPC test index, sample index, value)
  std::function<void(TPrgSpcVcl*, int, int, float)> OnAddSpcTest;

  TSpcPrg* GetSpcPrg() { return &FSpcPrg; }
  TSpcObj* GetSpcObj() { return &FSpcPrg.SpcObj; }

  void New() { FSpcPrg.Clear(); }
  void ClearData() { FSpcPrg.ClearTests(); }
  // Drops the samples of the last measured part: when every test holds the
  // same number of samples, the last one of each; else the samples of the
  // tests that are ahead of the others.
  void DeleteSpcLastOne();
  // Reads the program into a fresh one that replaces the current program
  // only when the file was read; then asks whether to clear the samples
  // and adds the features already measured. False, nothing changed and
  // nothing asked, when the file cannot be read (LastError says why).
  bool Open(const std::string& path);
  // False when the program file was not written.
  bool SaveAs(const std::string& path);
  // The data file of the SPC object; false when it was not written.
  bool SaveSpcObj(const std::string& path);
  const std::string& LastError() const { return FLastError; }

  // 1 for a pass, and for indices outside the tests; else whether sample
  // sampleIndex of the test passes (0 beyond its samples).
  int PassTest(int testIndex, int sampleIndex);
  // Adds the bound values of feature k of the document (-1: the last one).
  void AddSpcTest(int k = -1);
  // The index of code (obj, msg), INT_MAX when none.
  int FindSpcCode(int obj, int msg);
  // Adds the binding (object position, value number) -> feature, or edits
  // the feature of an existing one, then rebuilds the tests. Nothing
  // happens without a document, a period or the value.
  void AddSpcCode(int obj, int msg, TFeature& feature);

  // ---- the SPC report to a spreadsheet (spcexcel.cpp)
  // A new workbook: the report header, one summary row per SPC feature,
  // then every value, tests in columns or (horizontal) in rows. The
  // application object, empty when none was had or no measured-object
  // component is linked (then the missing link is shown and nothing
  // written).
  TOleVariant ExcelOut(bool horizontal);
  // The value table of the tests below summary row s.
  void PrintTestAll(TOleVariant cells, TMapArr<TSpcTest>& tests, int s, int = 0, int = 0);
  void PrintTestAllHor(TOleVariant cells, TMapArr<TSpcTest>& tests, int s, int = 0, int = 0);
  // One test's values from (row + 1, col + 1) down or rightward.
  void PrintTestOne(TOleVariant cells, TSpcTest* test, int row, int col, int = 0);
  void PrintTestOneHor(TOleVariant cells, TSpcTest* test, int row, int col, int = 0);

  // The spreadsheet application of the last report.
  TOleVariant ExcelApp;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TSolidObjVcl* FObjVcl = nullptr;
  TSpcPrg FSpcPrg{"PrgSpcVcl"};
  std::string FLastError;
};

// The SPC feature of a binding: name, nominal, limits and decimals.
class TObjTreeSpcDlg : public QDialog {
 public:
  explicit TObjTreeSpcDlg(QWidget* parent = nullptr);

  // Limits as fixed-point texts with the feature's decimals.
  void SetFeature(const TFeature& feature);
  // False, with the conversion error shown and the feature unchanged, when
  // a limit is not a number; the fields the dialog lacks are kept.
  bool GetFeature(TFeature& feature);
  void SetFeature(const std::string& name, float nominal, float upper, float lower);
  bool GetFeature(std::string& name, float& nominal, float& upper, float& lower);

  QLineEdit* edtFeature;
  QLineEdit* edtVal;
  QLineEdit* edtUp;
  QLineEdit* edtLow;
  QComboBox* cmbFloatNo;
};
