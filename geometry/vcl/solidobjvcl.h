#pragma once
// TSolidObjVcl: the component through which the application holds its
// measurement document. It owns one TMeaFile (the document and its report
// header), opens and saves ".mea" files, builds features from the queued
// points on request, switches the document's units, exports DXF and the
// Word and Excel reports, and shows the three dialogs of solidobjdlgs.h.
// It keeps no settings of its own.
#include <memory>
#include <string>

#include "core/maths/transform.h"
#include "geometry/document/docfiles.h"
#include "geometry/document/imgviewseam.h"
#include "platform/component/component.h"
#include "platform/office/automation.h"
#include "platform/ui/dialogs.h"

class TSolidObjVcl : public TComponent {
 public:
  explicit TSolidObjVcl(TComponent* owner);
  ~TSolidObjVcl() override;

  // ---- properties
  int GetSelectIndex() const { return 0; }
  void SetSelectIndex(int) {}
  int GetItemNo();
  // The document's unit; it also becomes the component's.
  tagLengthUnit GetLengthUnit();
  void SetLengthUnit(tagLengthUnit unit);
  // auDEG for decimal degrees, else auDEG60 (the document knows no radians).
  tagAngleUnit GetAngleUnit();
  void SetAngleUnit(tagAngleUnit unit);
  const std::string& GetFileName() const { return FFileName; }
  // Empties the document and the inputs, then opens the file when one of
  // exactly that name exists.
  void SetFileName(const std::string& name);

  // ---- document and files
  TSolidObj* GetObj() { return FFile->GetObj(); }
  TMeaFile* GetFile() { return FFile.get(); }
  // Empties the point queue, the feature memory and the document.
  void Flush();
  // 1 when the file was read; 0 when it cannot be read or name is null
  // (the document is then as it was; GetFile()->GetLastError() says why).
  int Open(const char* name);
  // 1 or 0; FileName stays.
  int SaveAs(const char* name);
  // The new feature (already in the document), a coordinate system
  // (already applied; the caller deletes it) or null.
  TSolid* InputSolid(int type, int force);
  // Removes feature index and deletes it: the new count, -1 outside the list.
  virtual int Detach(long index);
  int FindIndex(TSolid* feature);
  int PastRead(int index, int subItem);
  // The DXF file under name exactly as given; 0 when it cannot be written
  // (a file already there is then left as it was).
  int DxfOut(const char* name);
  // The next length unit (inch, mm, mil, um, inch ...); returns 1.
  int ChangemmUnit();
  // Decimal degrees on or off; returns 1.
  int ChangedegUnit();

  // ---- report header and dialogs
  TFormData* GetFormData() { return &FFile->FormData; }
  int GetHeadTxt(std::string* buffer) { return FFile->GetHeadTxt(buffer); }
  TModalResult ShowHeadDataDlg();
  TModalResult SetupBSpline();
  // The picture options: -1 cancelled, 0 no picture, else its width.
  int GetBmpWidth();

  // ---- reports (reports.cpp). The view may be null.
  TOleVariant WordOut(TImgViewSeam* view);
  TOleVariant ExcelOut(TImgViewSeam* view);
  // One paragraph of the open word-processor document.
  void AddWordText(const std::string& text, int size);

 protected:
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void WordReport(TImgViewSeam* view, int width);
  void ExcelReport(TImgViewSeam* view, int width);

  std::unique_ptr<TMeaFile> FFile;
  tagLengthUnit FLengthUnit = unMM;
  tagAngleUnit FAngleUnit = auDEG;
  std::string FFileName;
  // The automation objects of the reports, each export filling its own.
  TOleVariant FWordApp, FWordDoc, FWordParagraphs, FWordRange, FWordParagraph;
  TOleVariant FExcelApp, FExcelBooks, FExcelSheet, FExcelCells;
};
