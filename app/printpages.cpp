#include "app/printpages.h"

#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "core/draw/projection.h"
#include "core/draw/worldcanvas.h"
#include "platform/ui/dialogs.h"
#include "spc/tableblocks.h"
#include "spc/vcl/spcexcel.h"
#include "spc/vcl/spcreport.h"

namespace {
// The SPC report laid out on the pages of the printer.
TSpcPrintPlan PlanSpc(TPrintSource& source, TCanvas& canvas, int dpi, int width, int height) {
  TSolidObjVcl* obj = source.PrintObjVcl();
  TPrgSpcVcl* spc = source.PrintSpcVcl();
  TSpcObj empty;
  return PlanSpcReport(canvas, dpi, width, height, obj ? obj->GetFile() : nullptr,
                       spc ? *spc->GetSpcObj() : empty);
}
}  // namespace

TReportLayout MakeReportLayout(int lineHeight, int pageWidth, int pageHeight, double aspect) {
  TReportLayout l;
  l.L = std::max(1, lineHeight);
  l.X0 = 2 * l.L;
  l.N = int(std::lround(double(pageHeight) / l.L));
  l.Nc = (pageHeight - 2 * l.L) / l.L;
  l.PW = int(pageWidth * 0.2 * 4);
  l.PH = int(aspect * l.PW);
  l.P = (l.L + l.PH) / l.L + 1;
  return l;
}

int ReportPageCount(int features, const TReportLayout& l) {
  const int perPage = std::max(1, l.Nc - 12);
  return int(double(features + l.P) / perPage + 1);
}

int ReportFirstFeature(int page, const TReportLayout& l) {
  return page == 0 ? 0 : page * (l.N - 12) - l.P;
}

TReportPrinter::TReportPrinter(TPrintSource& source) : FSource(source) {}
TReportPrinter::~TReportPrinter() = default;

TReportLayout TReportPrinter::Layout(TPrinterCanvas& printer) {
  printer.SetFontSize(10);
  return MakeReportLayout(printer.Canvas()->TextHeight("Hi") + 10, printer.PageWidth(),
                          printer.PageHeight(), FSource.PrintOverviewAspect());
}

int TReportPrinter::PageCount(TPrinterCanvas& printer, int spc) {
  if (spc && printer.Canvas())
    return std::max<int>(1, PlanSpc(FSource, *printer.Canvas(), printer.PixelsPerInch(), printer.PageWidth(),
                                    printer.PageHeight()).Pages.size());
  TSolidObjVcl* obj = FSource.PrintObjVcl();
  const int features = obj && obj->GetObj() ? obj->GetObj()->GetCount() : 0;
  return ReportPageCount(features, Layout(printer));
}

bool TReportPrinter::Print(QPrinter* printer, int spc) {
  if (!printer) return false;
  // The page count needs the page's size: measure on a page image.
  int pages = 1;
  {
    QImage probe(1, 1, QImage::Format_RGB32);
    const QRectF inch = printer->pageRect(QPrinter::Inch);
    const int dpi = std::clamp(printer->resolution(), 72, TPrinterCanvas::MaxDpi);
    TCanvas c(&probe);
    c.Font->SetHeight(-int(std::lround(10 * dpi / 72.0)));
    TSolidObjVcl* obj = FSource.PrintObjVcl();
    const int features = obj && obj->GetObj() ? obj->GetObj()->GetCount() : 0;
    pages = ReportPageCount(features, MakeReportLayout(c.TextHeight("Hi") + 10, int(inch.width() * dpi),
                                                       int(inch.height() * dpi), FSource.PrintOverviewAspect()));
    if (spc)
      pages = std::max<int>(1, PlanSpc(FSource, c, dpi, int(inch.width() * dpi), int(inch.height() * dpi)).Pages.size());
  }
  if (!FDialog) FDialog = std::make_unique<QPrintDialog>(printer);
  FDialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
  FDialog->setOption(QAbstractPrintDialog::PrintSelection, true);
  FDialog->setMinMax(1, pages);
  printer->setFromTo(1, pages);
  if (ShowModalDialog("TPrintDialog", FDialog.get()) != mrOk) return false;
  int from = 0, to = pages - 1;
  if (printer->printRange() == QPrinter::PageRange) {
    from = std::max(0, printer->fromPage() - 1);
    to = std::min(pages - 1, printer->toPage() - 1);
  }
  const int copies = std::max(1, printer->copyCount());
  // Copies are printed here, not by the printer.
  printer->setCopyCount(1);
  TPrinterCanvas out(printer);
  out.Title = "Meskora 2000";
  if (!out.BeginDoc()) return false;
  bool first = true;
  auto one = [&](int page) {
    if (!first) out.NewPage();
    first = false;
    if (spc)
      PrintPageSpc(out, page);
    else
      PrintPage(out, page);
  };
  if (printer->collateCopies()) {
    for (int c = 0; c < copies; ++c)
      for (int p = from; p <= to; ++p) one(p);
  } else {
    for (int p = from; p <= to; ++p)
      for (int c = 0; c < copies; ++c) one(p);
  }
  return out.EndDoc();
}

void TReportPrinter::PrintPage(TPrinterCanvas& printer, int page) {
  TCanvas* canvas = printer.Canvas();
  TSolidObjVcl* objVcl = FSource.PrintObjVcl();
  if (!canvas || !objVcl || !objVcl->GetObj()) return;
  const TReportLayout l = Layout(printer);
  const int L = l.L, X0 = l.X0;
  TSolidObj& doc = *objVcl->GetObj();

  // The report header: field 0, then two fields a line.
  printer.SetFontSize(13);
  TMeaFile& file = *objVcl->GetFile();
  const int fields = file.GetFieldCount();
  auto label = [&](int i) { return FormDataFieldLabel(i); };
  auto text = [&](int i) {
    const std::string* f = file.GetField(i);
    return f ? *f : std::string();
  };
  if (fields > 0) {
    canvas->TextOut(X0, L, label(0));
    canvas->TextOut(X0 + 10 * L, L, text(0));
  }
  for (int i = 1; i < fields; i += 2) {
    const int y = (i + 1) * L + L;
    canvas->TextOut(X0, y, label(i));
    canvas->TextOut(X0 + 10 * L, y, text(i));
    if (i + 1 < fields) {
      canvas->TextOut(X0 + 25 * L, y, label(i + 1));
      canvas->TextOut(X0 + 35 * L, y, text(i + 1));
    }
  }
  int m = 12;
  printer.SetFontSize(10);
  if (page == 0) {
    const TRect r(X0, m * L + L, X0 + l.PW, m * L + L + l.PH);
    TImgViewSeam* view = FSource.PrintMeasureView();
    if (view && view->GetBackground()) {
      const int s = std::min(l.PW, l.PH);
      if (std::unique_ptr<TBitmap> bmp = view->GetBitmap(view->GetAllRange(), s, s)) {
        TCanvas* src = bmp->Canvas();
        for (int y = 0; y < s && y < bmp->Height(); ++y)
          for (int x = 0; x < s && x < bmp->Width(); ++x) canvas->SetPixel(r.Left + x, r.Top + y, src->Pixel(x, y));
      }
    } else {
      canvas->Brush->Style = bsClear;
      canvas->Pen->Color = clBlack;
      canvas->Rectangle(r);
      TPoint3D lo = doc.GetMinCorner(), hi = doc.GetMaxCorner();
      if (!(hi.x - lo.x > 1e-5)) hi.x = lo.x + 0.5;
      if (!(hi.y - lo.y > 1e-5)) hi.y = lo.y + 0.5;
      if (!(hi.z - lo.z > 1e-5)) hi.z = lo.z + 0.5;
      TG3DMat mat;
      mat.SetScreenRect(r.Left, r.Top, r.Right, r.Bottom);
      mat.SetRange(lo, hi);
      TWorldCanvas world(canvas, &mat);
      doc.Draw(&world);
    }
    m += l.P;
  }
  for (int k = ReportFirstFeature(page, l); m < l.N && k < doc.GetCount(); ++k, ++m) {
    if (k < 0) continue;
    std::string line;
    doc.FormatItem(k, line);
    canvas->TextOut(X0, m * L, line);
  }
}

void TReportPrinter::PrintPageSpc(TPrinterCanvas& printer, int page) {
  TCanvas* canvas = printer.Canvas();
  if (!canvas) return;
  const TSpcPrintPlan plan = PlanSpc(FSource, *canvas, printer.PixelsPerInch(), printer.PageWidth(), printer.PageHeight());
  DrawSpcReportPage(*canvas, plan, page);
}
