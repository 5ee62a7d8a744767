// The Word and Excel reports of the measured objects, through the office
// automation stand-in.
#include "geometry/vcl/reports.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cmath>
#include <exception>

#include "core/draw/projection.h"
#include "core/draw/worldcanvas.h"
#include "geometry/vcl/solidobjdlgs.h"
#include "geometry/vcl/solidobjvcl.h"

namespace {

std::unique_ptr<TBitmap> DrawDocument(TSolidObj* doc, int width) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetSize(width, width);
  TCanvas* canvas = bmp->Canvas();
  canvas->Rectangle(0, 0, width, width);
  if (!doc) return bmp;
  TPoint3D max = doc->GetMaxCorner();
  const TPoint3D min = doc->GetMinCorner();
  if (!(std::fabs(max.x - min.x) > 0.00001f)) max.x = min.x + 0.5f;
  if (!(std::fabs(max.y - min.y) > 0.00001f)) max.y = min.y + 0.5f;
  if (!(std::fabs(max.z - min.z) > 0.00001f)) max.z = min.z + 0.5f;
  TG3DMat view;
  view.SetScreenRect(0, 0, width, width);
  view.SetRange(min, max);
  TWorldCanvas world(canvas, &view);
  doc->Draw(&world);
  return bmp;
}

TOleVariant Text(const std::string& s) { return TOleVariant(s); }

}  // namespace

std::unique_ptr<TBitmap> MakeReportPicture(TSolidObj* doc, TImgViewSeam* view, int width) {
  if (width <= 0) return nullptr;
  if (view) {
    const mTRect range = view->GetAllRange();
    std::unique_ptr<TBitmap> bmp = view->GetBitmap(range, width, view->GetBackground() ? -1 : width);
    // A view without a calibration table draws nothing: the picture is
    // then made as without a view rather than lost.
    if (bmp && !bmp->Empty()) return bmp;
  }
  return DrawDocument(doc, width);
}

bool PutBitmapOnClipboard(const TBitmap* bitmap) {
  if (!bitmap || bitmap->Empty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QImage image = bitmap->Handle()->Image().copy();
  if (image.isNull()) return false;
  QGuiApplication::clipboard()->setImage(image);
  return true;
}

int FindReportValueName(const std::vector<std::string>& names, const std::string& name, int nth) {
  const QString q = QString::fromStdString(name);
  for (std::size_t m = 0; m < names.size(); ++m)
    if (QString::compare(QString::fromStdString(names[m]), q, Qt::CaseInsensitive) == 0 && nth-- == 0)
      return static_cast<int>(m);
  return -1;
}

namespace {

// Which entry of its name each value of f is: 0 for the first value of a
// name in the feature, 1 for the second, ...
std::vector<int> NameOccurrences(TSolid* f) {
  std::vector<std::string> seen;
  std::vector<int> nth;
  const int n = f->GetValueCount();
  for (int j = 0; j < n; ++j) {
    const std::string name = f->GetValueName(j);
    int k = 0;
    while (FindReportValueName(seen, name, k) >= 0) ++k;
    nth.push_back(k);
    seen.push_back(name);
  }
  return nth;
}

}  // namespace

std::vector<std::string> ReportValueNames(TSolidObj* doc) {
  std::vector<std::string> names;
  for (int k = 0; k < doc->GetCount(); ++k) {
    TSolid* f = doc->GetItem(k);
    if (!f) continue;
    const std::vector<int> nth = NameOccurrences(f);
    for (int j = 0; j < static_cast<int>(nth.size()); ++j) {
      const std::string name = f->GetValueName(j);
      if (FindReportValueName(names, name, nth[size_t(j)]) < 0) names.push_back(name);
    }
  }
  return names;
}

std::vector<int> ReportValueColumns(TSolid* f, const std::vector<std::string>& names) {
  const std::vector<int> nth = NameOccurrences(f);
  std::vector<int> columns;
  for (int j = 0; j < static_cast<int>(nth.size()); ++j)
    columns.push_back(FindReportValueName(names, f->GetValueName(j), nth[size_t(j)]));
  return columns;
}

// ---- the component's exports ------------------------------------------------------------

void TSolidObjVcl::AddWordText(const std::string& text, int size) {
  FWordParagraphs.OleProcedure("Add");
  FWordParagraph = FWordParagraphs.OleFunction("Item", {FWordParagraphs.OlePropertyGet("Count")});
  FWordRange = FWordParagraph.OlePropertyGet("Range");
  FWordRange.OlePropertyGet("Font").OlePropertySet("Size", TOleVariant(int32_t(size)));
  FWordRange.OlePropertySet("Text", Text(text));
}

TOleVariant TSolidObjVcl::WordOut(TImgViewSeam* view) {
  const int width = GetBmpWidth();
  if (width < 0) return FWordApp;
  try {
    WordReport(view, width);
  } catch (const std::exception& e) {
    // What was written stays in the outside application.
    ShowApplicationError(e.what());
  }
  return FWordApp;
}

void TSolidObjVcl::WordReport(TImgViewSeam* view, int width) {
  const int n = FFile->GetFieldCount();
  if (width > 0) PutBitmapOnClipboard(MakeReportPicture(GetObj(), view, width).get());
  TOleVariant app = CreateOleObject("Word.Application");
  if (app.IsEmpty()) return;
  FWordApp = app;
  FWordApp.OlePropertySet("Visible", TOleVariant(true));
  FWordDoc = FWordApp.OlePropertyGet("Documents");
  FWordDoc.OleProcedure("Add");
  FWordDoc = FWordApp.OlePropertyGet("ActiveDocument");
  FWordParagraphs = FWordDoc.OlePropertyGet("Paragraphs");

  AddWordText(FFile->FormData.Company, 16);
  FWordParagraph.OlePropertySet("Alignment", TOleVariant(int32_t(1)));
  auto field = [this](int i) {
    const std::string* f = FFile->GetField(i);
    return f ? *f : std::string();
  };
  for (int i = 1; i < n; i += 2) {
    AddWordText(FFile->GetFieldLabel(i) + ":\t" + field(i) + "\t\t\t" + FFile->GetFieldLabel(i + 1) +
                    ":\t" + field(i + 1),
                12);
    FWordParagraph.OlePropertySet("Alignment", TOleVariant(int32_t(0)));
  }
  if (width > 0) {
    FWordParagraphs.OleProcedure("Add");
    FWordParagraph = FWordParagraphs.OleFunction("Item", {FWordParagraphs.OlePropertyGet("Count")});
    FWordRange = FWordParagraph.OlePropertyGet("Range");
    FWordRange.OleProcedure("Paste");
    FWordParagraph.OlePropertySet("Alignment", TOleVariant(int32_t(1)));
  }
  TSolidObj* doc = GetObj();
  for (int k = 0; k < doc->GetCount(); ++k) {
    std::string text;
    doc->FormatItem(k, text);
    AddWordText(text, 10);
    FWordParagraph.OlePropertySet("Alignment", TOleVariant(int32_t(0)));
  }
}

TOleVariant TSolidObjVcl::ExcelOut(TImgViewSeam* view) {
  const int width = GetBmpWidth();
  if (width < 0) return FExcelApp;
  try {
    ExcelReport(view, width);
  } catch (const std::exception& e) {
    ShowApplicationError(e.what());
  }
  return FExcelApp;
}

void TSolidObjVcl::ExcelReport(TImgViewSeam* view, int width) {
  TOleVariant app = CreateOleObject("Excel.Application");
  if (app.IsEmpty()) return;
  FExcelApp = app;
  FExcelApp.OlePropertySet("Visible", TOleVariant(true));
  FExcelBooks = FExcelApp.OlePropertyGet("Workbooks");
  FExcelBooks.OleProcedure("Add", {TOleVariant(int32_t(-4167))});
  FExcelSheet = FExcelBooks.OlePropertyGet("Item", {TOleVariant(int32_t(1))})
                    .OlePropertyGet("Worksheets")
                    .OlePropertyGet("Item", {TOleVariant(int32_t(1))});
  FExcelSheet.OlePropertySet("Name", Text("Meskora"));
  FExcelCells = FExcelSheet.OlePropertyGet("Cells");
  auto cell = [this](int row, int col, const TOleVariant& v) {
    FExcelCells.OlePropertySet("_Default", {TOleVariant(int32_t(row)), TOleVariant(int32_t(col)), v});
  };

  const int n = FFile->GetFieldCount();
  auto field = [this](int i) {
    const std::string* f = FFile->GetField(i);
    return f ? *f : std::string();
  };
  cell(1, 2, Text(FFile->GetFieldLabel(0)));
  cell(1, 3, Text(FFile->FormData.Company));
  for (int i = 1, row = 2; i < n; i += 2, ++row) {
    cell(row, 2, Text(FFile->GetFieldLabel(i)));
    cell(row, 3, Text(field(i)));
    cell(row, 6, Text(FFile->GetFieldLabel(i + 1)));
    cell(row, 7, Text(field(i + 1)));
  }

  TSolidObj* doc = GetObj();
  const std::vector<std::string> names = ReportValueNames(doc);
  for (std::size_t m = 0; m < names.size(); ++m) cell(6, 3 + static_cast<int>(m), Text(names[m]));
  for (int k = 0; k < doc->GetCount(); ++k) {
    TSolid* f = doc->GetItem(k);
    if (!f) continue;
    cell(7 + k, 1, TOleVariant(int32_t(k + 1)));
    cell(7 + k, 2, Text(f->GetName()));
    const std::vector<int> columns = ReportValueColumns(f, names);
    for (int j = 0; j < static_cast<int>(columns.size()); ++j) {
      const int m = columns[size_t(j)];
      if (m < 0) continue;
      cell(7 + k, 3 + m, TOleVariant(static_cast<float>(f->GetValue(j))));
    }
  }

  if (width > 0) {
    PutBitmapOnClipboard(MakeReportPicture(doc, view, width).get());
    FExcelSheet.OleProcedure("Paste");
  }
}
