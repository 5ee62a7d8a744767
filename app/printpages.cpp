/*
 * Lays out, counts and prints the feature report and the SPC report. Print first measures on a
 * one-pixel image to offer a page range, then starts the job and draws the chosen pages on the
 * printer's canvas. Counting and drawing use the same layout and wrapping helpers, because a
 * difference between them would lose or repeat lines at a page break. While Print runs, its pages
 * share one set of wrapped lines; PrintPage called by itself wraps them again.
 */
#include "app/printpages.h"

#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cctype>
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

// With a line height of 50 on a page of 2400 by 3300, N is 66 and the picture may be 1650 high. An
// aspect of 0.75 gives 1920 by 1440 and P = 30; an aspect of 1 would need 1920 in height, so the
// picture shrinks to 1650 by 1650 and P is 35.
TReportLayout MakeReportLayout(int lineHeight, int pageWidth, int pageHeight, double aspect) {
  TReportLayout l;
  l.L = std::max(1, lineHeight);
  l.X0 = 2 * l.L;
  l.N = int(std::lround(double(pageHeight) / l.L));
  l.Nc = (pageHeight - 2 * l.L) / l.L;
  // The negated comparison also catches NaN, which a test for aspect <= 0 would let through.
  if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 0.75;
  // At most half the page, and never more than the lines below the header
  // leave, so the whole picture and then the list are on the first page.
  const double tallest = std::max(0, std::min(pageHeight / 2, (l.N - 14) * l.L));
  l.PW = int(pageWidth * 0.2 * 4);
  if (aspect * l.PW > tallest) {
    l.PH = int(tallest);
    l.PW = int(tallest / aspect);
  } else {
    l.PH = int(aspect * l.PW);
  }
  // The picture is drawn one line below the row it is counted from. P * L is therefore made larger
  // than L + PH, and the first list line falls below the picture's lower edge.
  l.P = (l.L + l.PH) / l.L + 1;
  return l;
}

// The pages hold one run of lines below their headers, N - 12 a page: the
// picture's P lines, then one line a feature.
int ReportPageCount(int features, const TReportLayout& l) {
  // With N = 66 and P = 30 a page holds 54 lines; 40 feature lines make 70 in all, and (70 + 53) /
  // 54 gives 2 pages.
  const int perPage = std::max(1, l.N - 12);
  const int lines = std::max(0, features) + std::max(0, l.P);
  return std::max(1, (lines + perPage - 1) / perPage);
}

// Page 0 has room for N - 12 - P features, so with N = 66 and P = 30 it shows 0 to 23 and page 1
// starts at 24.
int ReportFirstFeature(int page, const TReportLayout& l) {
  return page == 0 ? 0 : page * (l.N - 12) - l.P;
}

std::vector<std::string> WrapReportLine(const std::string& line, int width,
                                        const std::function<int(const std::string&)>& fits) {
  // Each round cuts one piece off rest. If fits counts characters and width is 12, "X 1.25 Y 3.50
  // mm" is cut after 1.25, although the blank after Y fits too. The rest follows as "Y 3.50" and
  // "mm", both indented by four blanks.
  std::vector<std::string> out;
  const std::string indent = "    ";
  std::string rest = line;
  while (!rest.empty()) {
    const std::string lead = out.empty() ? std::string() : indent;
    if (fits(lead + rest) <= width) {
      out.push_back(lead + rest);
      break;
    }
    // The last blank that still fits, after a value where one does; the
    // text is measured at its blanks only.
    std::size_t cut = 0, afterValue = 0;
    // A blank at index 0 ends the search, since a cut there would give an empty piece and leave
    // rest no shorter.
    for (std::size_t i = rest.find(' '); i != std::string::npos && i > 0; i = rest.find(' ', i + 1)) {
      if (fits(lead + rest.substr(0, i)) > width) break;
      cut = i;
      if (std::isdigit(static_cast<unsigned char>(rest[i - 1]))) afterValue = i;
    }
    if (afterValue) cut = afterValue;
    if (!cut) {
      // No blank fits (a word wider than the line): as many characters as
      // fit, at least one.
      for (std::size_t i = 1; i <= rest.size(); ++i) {
        // A cut in front of a UTF-8 continuation byte is passed over, so no character is split.
        // The first whole character is taken even if it is too wide; that shortens rest each round
        // and lets the outer loop end.
        if (i < rest.size() && (static_cast<unsigned char>(rest[i]) & 0xC0) == 0x80) continue;
        if (cut && fits(lead + rest.substr(0, i)) > width) break;
        cut = i;
      }
    }
    out.push_back(lead + rest.substr(0, cut));
    std::size_t next = cut;
    while (next < rest.size() && rest[next] == ' ') ++next;
    rest = rest.substr(next);
  }
  // An empty report line still takes one printed row.
  if (out.empty()) out.push_back(std::string());
  return out;
}

TReportPrinter::TReportPrinter(TPrintSource& source) : FSource(source) {}
TReportPrinter::~TReportPrinter() = default;

TReportLayout TReportPrinter::Layout(TPrinterCanvas& printer) {
  // The size stays set on return, and PageCount and Print rely on that when ListLines measures
  // text widths next.
  printer.SetFontSize(10);
  return MakeReportLayout(printer.Canvas()->TextHeight("Hi") + 10, printer.PageWidth(),
                          printer.PageHeight(), PictureAspect());
}

std::vector<std::string> TReportPrinter::ListLines(TCanvas& canvas, const TReportLayout& l,
                                                   int pageWidth) {
  std::vector<std::string> lines;
  TSolidObjVcl* obj = FSource.PrintObjVcl();
  if (!obj || !obj->GetObj()) return lines;
  TSolidObj& doc = *obj->GetObj();
  const int width = std::max(1, pageWidth - 2 * l.X0);
  auto fits = [&canvas](const std::string& t) { return canvas.TextWidth(t); };
  for (int k = 0; k < doc.GetCount(); ++k) {
    std::string line;
    doc.FormatItem(k, line);
    for (std::string& part : WrapReportLine(line, width, fits)) lines.push_back(std::move(part));
  }
  return lines;
}

double TReportPrinter::PictureAspect() {
  TImgViewSeam* view = FSource.PrintMeasureView();
  if (!view || !view->GetBackground()) return 1.0;
  const mTRect r = view->GetAllRange();
  const double w = double(r.right) - r.left, h = double(r.bottom) - r.top;
  return w > 0 && h > 0 && std::isfinite(h / w) ? h / w : 0.75;
}

int TReportPrinter::PageCount(TPrinterCanvas& printer, int spc) {
  if (spc && printer.Canvas())
    return std::max<int>(1, PlanSpc(FSource, *printer.Canvas(), printer.PixelsPerInch(), printer.PageWidth(),
                                    printer.PageHeight()).Pages.size());
  const TReportLayout l = Layout(printer);
  if (!printer.Canvas()) return ReportPageCount(0, l);
  return ReportPageCount(int(ListLines(*printer.Canvas(), l, printer.PageWidth()).size()), l);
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
    // 10 points are 10 * dpi / 72 pixels: at 300 dpi 41.67, rounded to 42.
    c.Font->SetHeight(-int(std::lround(10 * dpi / 72.0)));
    const int pageWidth = int(inch.width() * dpi);
    const TReportLayout l = MakeReportLayout(c.TextHeight("Hi") + 10, pageWidth,
                                             int(inch.height() * dpi), PictureAspect());
    pages = ReportPageCount(int(ListLines(c, l, pageWidth).size()), l);
    if (spc)
      pages = std::max<int>(1, PlanSpc(FSource, c, dpi, pageWidth, int(inch.height() * dpi)).Pages.size());
  }
  if (!FDialog) FDialog = std::make_unique<QPrintDialog>(printer);
  FDialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
  FDialog->setOption(QAbstractPrintDialog::PrintSelection, true);
  FDialog->setMinMax(1, pages);
  printer->setFromTo(1, pages);
  if (ShowModalDialog("TPrintDialog", FDialog.get()) != mrOk) return false;
  // Pages count from 0 here and from 1 in the printer. With 4 pages, a chosen range of 3 to 5
  // becomes 2 to 3.
  int from = 0, to = pages - 1;
  if (printer->printRange() == QPrinter::PageRange) {
    from = std::max(0, printer->fromPage() - 1);
    to = std::min(pages - 1, printer->toPage() - 1);
  }
  // The count has to be read before it is reset below.
  const int copies = std::max(1, printer->copyCount());
  // Copies are printed here, not by the printer.
  printer->setCopyCount(1);
  TPrinterCanvas out(printer);
  out.Title = "Meskora 2000";
  if (!out.BeginDoc()) return false;
  // The list is wrapped once for all the pages printed.
  if (!spc && out.Canvas()) {
    FPrintLines = ListLines(*out.Canvas(), Layout(out), out.PageWidth());
    FPrinting = true;
  }
  // Runs on every return from here on, so a later PrintPage wraps the document as it then is
  // instead of drawing old lines.
  struct TDone {
    TReportPrinter& p;
    ~TDone() {
      p.FPrinting = false;
      p.FPrintLines.clear();
    }
  } done{*this};
  bool first = true;
  auto one = [&](int page) {
    // BeginDoc has already opened the first page, so a new one is asked for between pages only.
    if (!first) out.NewPage();
    first = false;
    if (spc)
      PrintPageSpc(out, page);
    else
      PrintPage(out, page);
  };
  // Pages 1 and 2 in two copies come out as 1 2 1 2 when collated, else as 1 1 2 2.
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
  // Each pair takes two line heights: fields 1 and 2 stand at 3 * L, fields 3 and 4 at 5 * L.
  for (int i = 1; i < fields; i += 2) {
    const int y = (i + 1) * L + L;
    canvas->TextOut(X0, y, label(i));
    canvas->TextOut(X0 + 10 * L, y, text(i));
    if (i + 1 < fields) {
      canvas->TextOut(X0 + 25 * L, y, label(i + 1));
      canvas->TextOut(X0 + 35 * L, y, text(i + 1));
    }
  }
  // The first row below the header. ReportPageCount and ReportFirstFeature use the same 12, so the
  // three must change together.
  int m = 12;
  printer.SetFontSize(10);
  if (page == 0) {
    const TRect r(X0, m * L + L, X0 + l.PW, m * L + L + l.PH);
    TImgViewSeam* view = FSource.PrintMeasureView();
    if (view && view->GetBackground()) {
      // The whole range at the picture's own aspect, so it fills the
      // rectangle without bands.
      if (std::unique_ptr<TBitmap> bmp = view->GetBitmap(view->GetAllRange(), l.PW, l.PH))
        canvas->Draw(r.Left, r.Top, bmp.get());
    } else {
      canvas->Brush->Style = bsClear;
      canvas->Pen->Color = clBlack;
      canvas->Rectangle(r);
      TPoint3D lo = doc.GetMinCorner(), hi = doc.GetMaxCorner();
      // A flat drawing has no extent along one axis, which would leave nothing to scale by, so
      // that axis is opened to 0.5.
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
  // One run of printed lines: a long feature line continues on the next.
  std::vector<std::string> own;
  if (!FPrinting) own = ListLines(*canvas, l, printer.PageWidth());
  const std::vector<std::string>& lines = FPrinting ? FPrintLines : own;
  for (int k = ReportFirstFeature(page, l); m < l.N && k < int(lines.size()); ++k, ++m) {
    // On a very short page the start can be negative: N = 13 and P = 2 give -1 on page 1. Such a
    // row stays blank but is still counted, because continue runs ++m.
    if (k < 0) continue;
    canvas->TextOut(X0, m * L, lines[size_t(k)]);
  }
}

void TReportPrinter::PrintPageSpc(TPrinterCanvas& printer, int page) {
  TCanvas* canvas = printer.Canvas();
  if (!canvas) return;
  const TSpcPrintPlan plan = PlanSpc(FSource, *canvas, printer.PixelsPerInch(), printer.PageWidth(), printer.PageHeight());
  DrawSpcReportPage(*canvas, plan, page);
}
