// The Word and Excel reports of the measured objects, through the office
// automation stand-in.
#include "geometry/vcl/reports.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <numbers>

#include "core/draw/projection.h"
#include "core/draw/worldcanvas.h"
#include "geometry/vcl/solidobjdlgs.h"
#include "geometry/vcl/solidobjvcl.h"

namespace {

// Draws the document without a view into a square bitmap of width by width. A null document gives
// just the framed empty square, not a null pointer.
std::unique_ptr<TBitmap> DrawDocument(TSolidObj* doc, int width) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetSize(width, width);
  TCanvas* canvas = bmp->Canvas();
  canvas->Rectangle(0, 0, width, width);
  if (!doc) return bmp;
  TPoint3D max = doc->GetMaxCorner();
  const TPoint3D min = doc->GetMinCorner();
  // A flat extent, such as z from 0 to 0 in a plane drawing, is widened to 0.5 so that the
  // projection gets a range it can scale. The negated test also catches a NaN difference, which a
  // plain "less or equal" would let through.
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
  // The one case that returns null; otherwise the view's picture is tried first and DrawDocument
  // is the fallback.
  if (width <= 0) return nullptr;
  if (view) {
    mTRect range = view->GetAllRange();
    // Without the background picture the range is the features' own box:
    // a margin keeps what is drawn at its edges (lines, the axis letters,
    // numbers) whole in the picture.
    if (!view->GetBackground() && !range.IsEmpty()) {
      // Five percent of the longer side, the same on all four edges: a range of 100 by 40 grows to
      // 110 by 50.
      const float m = 0.05f * std::max(range.right - range.left, range.bottom - range.top);
      range = mTRect(range.left - m, range.top - m, range.right + m, range.bottom + m);
    }
    std::unique_ptr<TBitmap> bmp = view->GetBitmap(range, width, view->GetBackground() ? -1 : width);
    // A view without a calibration table draws nothing: the picture is
    // then made as without a view rather than lost.
    if (bmp && !bmp->Empty()) return bmp;
  }
  return DrawDocument(doc, width);
}

bool PutBitmapOnClipboard(const TBitmap* bitmap) {
  // The clipboard needs a GUI application; the cast gives null both without an application and
  // with a console one.
  if (!bitmap || bitmap->Empty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  // A deep copy, because the reports pass a temporary bitmap that is destroyed as soon as the call
  // ends.
  const QImage image = bitmap->Handle()->Image().copy();
  if (image.isNull()) return false;
  QGuiApplication::clipboard()->setImage(image);
  return true;
}

int FindReportValueName(const std::vector<std::string>& names, const std::string& name, int nth) {
  // Counts nth down on matches only, since the decrement stands behind the comparison. With names
  // X, Y, x the call for "X" and nth 1 skips index 0 and returns 2; nth 2 gives -1.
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
  // Equality is that of FindReportValueName, so case is ignored: Length, X, length gives 0, 0, 1.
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

namespace {

// The number a value text shows after its name, and half its last digit.
bool ShownNumber(const std::string& text, const std::string& name, double& value, double& half) {
  // The name is removed only where the text starts with it. The two outputs are meaningful only
  // when the result is true.
  std::string rest = text.compare(0, name.size(), name) == 0 ? text.substr(name.size()) : text;
  const std::size_t at = rest.find_first_not_of(" \t");
  if (at == std::string::npos) return false;
  rest.erase(0, at);
  const bool negative = rest[0] == '-';
  // The sign is kept apart because whole degrees of 0 would lose it: -0.30'00" must become -0.5.
  const char* digits = rest.c_str() + (negative || rest[0] == '+');
  // Degrees, minutes and seconds: D.MM'SS"
  int d = 0, m = 0, sec = 0, used = 0;
  // sscanf returns 3 even if the closing quote is absent; used is set only once the quote has
  // matched, which tells a complete angle from a partial one.
  if (std::sscanf(digits, "%d.%2d'%2d\"%n", &d, &m, &sec, &used) == 3 && used > 0) {
    value = (negative ? -1.0 : 1.0) * (d + m / 60.0 + sec / 3600.0);
    half = 0.5 / 3600.0;
    return true;
  }
  const char* end = rest.c_str() + rest.size();
  // from_chars takes a minus but no plus, so a plus is skipped. It stops after the number: "12.50
  // mm" gives 12.5, two decimals and a half step of 0.005.
  const std::from_chars_result r = std::from_chars(rest.c_str() + (rest[0] == '+'), end, value);
  if (r.ec != std::errc() || !std::isfinite(value)) return false;
  const char* point = std::strchr(rest.c_str(), '.');
  int decimals = 0;
  if (point && point < r.ptr)
    for (const char* c = point + 1; c < r.ptr && *c >= '0' && *c <= '9'; ++c) ++decimals;
  half = 0.5 * std::pow(10.0, -decimals);
  return true;
}

}  // namespace

double ReportShownValue(TSolid* f, int j) {
  // Finds the full-precision value behind the rounded text by trying the stored value, then its
  // conversions, until one rounds to what is shown. Stored -1.5708 with the text 270.000 fails as
  // it stands and as about -90 degrees, but fits after adding 360. A text without a number returns
  // the stored value.
  const long double v = f->GetValue(j);
  double shown = 0, half = 0;
  if (!ShownNumber(f->GetValueText(j), f->GetValueName(j), shown, half)) return double(v);
  const long double deg = v * (180.0L / std::numbers::pi_v<long double>);
  // Rounding of the text (from a float) and of the conversions.
  const double slack = half * (1 + 1e-6) + 1e-6 * std::max(1.0, std::fabs(shown));
  for (long double c : {v, deg, deg - 360, deg + 360, v - 360, v + 360})
    if (std::fabs(double(c) - shown) <= slack) return double(c);
  // No conversion explains the text, so its own rounded number is used and the report still agrees
  // with the display.
  return shown;
}

std::vector<std::string> ReportValueNames(TSolidObj* doc) {
  // Builds the column headings in order of first appearance, repeating a name as often as the
  // feature that has it most often. Features with X, Y and with X, X give X, Y, X.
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
  // The result runs parallel to the feature's value indices. An entry is -1 if names has too few
  // entries of that name, which cannot happen with the list ReportValueNames made from the same
  // unchanged document.
  const std::vector<int> nth = NameOccurrences(f);
  std::vector<int> columns;
  for (int j = 0; j < static_cast<int>(nth.size()); ++j)
    columns.push_back(FindReportValueName(names, f->GetValueName(j), nth[size_t(j)]));
  return columns;
}

// ---- the component's exports ------------------------------------------------------------

void TSolidObjVcl::AddWordText(const std::string& text, int size) {
  FWordParagraphs.OleProcedure("Add");
  // The new paragraph is fetched as the last one by count. It stays in FWordParagraph, so a caller
  // sets the alignment after this call, not before.
  FWordParagraph = FWordParagraphs.OleFunction("Item", {FWordParagraphs.OlePropertyGet("Count")});
  FWordRange = FWordParagraph.OlePropertyGet("Range");
  FWordRange.OlePropertyGet("Font").OlePropertySet("Size", TOleVariant(int32_t(size)));
  FWordRange.OlePropertySet("Text", Text(text));
}

TOleVariant TSolidObjVcl::WordOut(TImgViewSeam* view) {
  const int width = GetBmpWidth();
  // A negative width stops before anything is started and returns the application held so far;
  // zero goes on and makes a report without a picture.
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
  // The picture waits on the clipboard until the Paste further down, so nothing in between may use
  // the clipboard.
  if (width > 0) PutBitmapOnClipboard(MakeReportPicture(GetObj(), view, width).get());
  TOleVariant app = CreateOleObject("Word.Application");
  if (app.IsEmpty()) return;
  FWordApp = app;
  FWordApp.OlePropertySet("Visible", TOleVariant(true));
  // FWordDoc serves twice: first for the collection that adds a document, then for the document
  // itself.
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
  // A row of one feature's values is wide: landscape, and where the sheet
  // prints across pages each page repeats the feature's number and name.
  TOleVariant page = FExcelSheet.OlePropertyGet("PageSetup");
  page.OlePropertySet("Orientation", TOleVariant(int32_t(2)));  // xlLandscape
  page.OlePropertySet("PrintTitleColumns", Text("$A:$B"));
  FExcelCells = FExcelSheet.OlePropertyGet("Cells");
  // Rows and columns count from 1, and the value goes last, after the two indices.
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
  // Two fields share a row from row 2 down. The value headings stand in row 6, so the pairs stay
  // clear of them for up to nine fields.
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
    // A missing item leaves its row blank, so row 7 + k and number k + 1 still belong to index k.
    if (!f) continue;
    cell(7 + k, 1, TOleVariant(int32_t(k + 1)));
    cell(7 + k, 2, Text(f->GetName()));
    const std::vector<int> columns = ReportValueColumns(f, names);
    for (int j = 0; j < static_cast<int>(columns.size()); ++j) {
      const int m = columns[size_t(j)];
      if (m < 0) continue;
      // In the unit and convention the results tree and the Word report
      // show, not the definition's (radians, another angle range).
      cell(7 + k, 3 + m, TOleVariant(static_cast<float>(ReportShownValue(f, j))));
    }
  }

  if (width > 0) {
    // The clipboard is filled only here, right before the paste, after the cells are written.
    PutBitmapOnClipboard(MakeReportPicture(doc, view, width).get());
    FExcelSheet.OleProcedure("Paste");
  }
}
