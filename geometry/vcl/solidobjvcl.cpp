/*
 * Gives the application one component for its measurement document, passing most calls on to the
 * TMeaFile it owns or to that file's document. Units are read from the document at each request,
 * and the component's own copies merely follow. Loading a file by name, emptying the document and
 * exporting DXF report failure through return values, and the dialog calls use the shared windows
 * of solidobjdlgs.
 */
#include "geometry/vcl/solidobjvcl.h"

#include <climits>
#include <exception>
#include <filesystem>
#include <sstream>

#include "geometry/input/pointqueue.h"
#include "geometry/vcl/solidobjdlgs.h"
#include "platform/vcl/fileio.h"

namespace {
// Relies on the length units being consecutive from unINCH to unUM.
bool IsLengthUnit(int u) { return u >= unINCH && u <= unUM; }
}  // namespace

TSolidObjVcl::TSolidObjVcl(TComponent* owner) : TComponent(owner), FFile(std::make_unique<TMeaFile>()) {
  FFile->GetObj()->LengthUnit = unMM;
}

TSolidObjVcl::~TSolidObjVcl() = default;

void TSolidObjVcl::Loaded() { TComponent::Loaded(); }

void TSolidObjVcl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
}

int TSolidObjVcl::GetItemNo() { return GetObj()->GetCount(); }

// ---- units -----------------------------------------------------------------------
// The document may have changed its units behind the component (a file
// opened, ChangemmUnit): every switch compares with the document's own.

tagLengthUnit TSolidObjVcl::GetLengthUnit() {
  FLengthUnit = GetObj()->LengthUnit;
  return FLengthUnit;
}

void TSolidObjVcl::SetLengthUnit(tagLengthUnit unit) {
  if (!IsLengthUnit(unit)) return;
  TSolidObj* doc = GetObj();
  // The component's copy is updated even when the document already has the unit and SetUnit is not
  // called.
  FLengthUnit = unit;
  if (unit == doc->LengthUnit) return;
  doc->SetUnit(unit, doc->DecimalDegrees);
}

tagAngleUnit TSolidObjVcl::GetAngleUnit() {
  FAngleUnit = GetObj()->DecimalDegrees ? auDEG : auDEG60;
  return FAngleUnit;
}

void TSolidObjVcl::SetAngleUnit(tagAngleUnit unit) {
  TSolidObj* doc = GetObj();
  // Every unit other than auDEG selects degrees, minutes and seconds.
  const short decimal = unit == auDEG ? 1 : 0;
  FAngleUnit = unit;
  // Compared as yes or no, since any nonzero DecimalDegrees means decimal.
  if ((doc->DecimalDegrees != 0) == (decimal != 0)) return;
  doc->SetUnit(doc->LengthUnit, decimal);
}

int TSolidObjVcl::ChangemmUnit() {
  TSolidObj* doc = GetObj();
  // The remainder takes the last unit back to the first; a value outside the known units starts
  // again at mm.
  const int next = IsLengthUnit(doc->LengthUnit) ? (doc->LengthUnit + 1) % unMax : unMM;
  doc->SetUnit(static_cast<tagLengthUnit>(next), doc->DecimalDegrees);
  return 1;
}

int TSolidObjVcl::ChangedegUnit() {
  TSolidObj* doc = GetObj();
  doc->SetUnit(doc->LengthUnit, doc->DecimalDegrees ? 0 : 1);
  return 1;
}

// ---- document and files ---------------------------------------------------------------

void TSolidObjVcl::Flush() {
  ClearInputPoints();
  ClearSolidMemory();
  GetObj()->DeleteAll();
}

int TSolidObjVcl::Open(const char* name) {
  // The name is kept even when loading then fails; a null name leaves the earlier one.
  if (name) FFileName = name;
  ClearSolidMemory();
  if (!name) return 0;
  return FFile->Load(name);
}

int TSolidObjVcl::SaveAs(const char* name) { return FFile->Save(name); }

void TSolidObjVcl::SetFileName(const std::string& name) {
  FFileName = name;
  // The document is emptied before the file is looked for, so a missing file leaves an empty
  // document under the new name.
  Flush();
  std::error_code ec;
  // The error_code form returns false instead of throwing, and a directory does not count as a
  // file.
  if (!FFileName.empty() && std::filesystem::is_regular_file(FFileName, ec)) Open(FFileName.c_str());
}

TSolid* TSolidObjVcl::InputSolid(int type, int force) { return GetObj()->MeasureSolid(type, force != 0); }

int TSolidObjVcl::Detach(long index) {
  // Where long has 64 bits a plain cast would turn 4294967296 into 0 and delete the first feature.
  if (index < INT_MIN || index > INT_MAX) return -1;
  return GetObj()->Delete(static_cast<int>(index));
}

int TSolidObjVcl::FindIndex(TSolid* feature) { return GetObj()->FindElement(feature); }

int TSolidObjVcl::PastRead(int index, int subItem) {
  TSolid* f = GetObj()->GetItem(index);
  return f ? f->RegisterChild(subItem) : -1;
}

int TSolidObjVcl::DxfOut(const char* name) {
  if (!name || !*name) return 0;
  // The whole drawing is built in memory first, so a failed WriteDxf never touches the file on
  // disk.
  std::ostringstream os;
  const int r = GetObj()->WriteDxf(os);
  if (!r) return 0;
  const std::string text = os.str();
  try {
    WriteFileReplacing(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  } catch (const std::exception&) {
    return 0;
  }
  return r;
}

// ---- dialogs ------------------------------------------------------------------------------

TModalResult TSolidObjVcl::ShowHeadDataDlg() {
  TFmtDataDlg* dlg = FmtDataDlg();
  dlg->SetFormData(GetFormData());
  return ShowModalDialog("TFmtDataDlg", dlg);
}

TModalResult TSolidObjVcl::SetupBSpline() { return ShowModalDialog("TBSplineSetupDlg", BSplineSetupDlg()); }

int TSolidObjVcl::GetBmpWidth() {
  TObjTranfDlg* dlg = ObjTranfDlg();
  // Cancel is tested before the tick box, so -1 and 0 stay distinct for the caller.
  if (ShowModalDialog("TObjTranfDlg", dlg) != mrOk) return -1;
  if (!dlg->IsUseBmp()) return 0;
  return dlg->BmpWidth();
}
