#pragma once
// The printed reports of the measuring controller: the measurement report
// (report header, a picture of the features, the list of features) and,
// with the SPC flag, the SPC summary and test tables. The controller is
// built elsewhere; it hands what the pages need through TPrintSource.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/document/imgviewseam.h"
#include "geometry/vcl/solidobjvcl.h"
#include "platform/vcl/printercanvas.h"
#include "spc/vcl/prgspcvcl.h"

class QPrintDialog;
class QPrinter;

// What the printed pages take from the measuring controller.
class TPrintSource {
 public:
  virtual ~TPrintSource() = default;
  virtual TSolidObjVcl* PrintObjVcl() = 0;
  virtual TPrgSpcVcl* PrintSpcVcl() = 0;
  // The measuring view (its picture is printed when it shows its
  // background); null for none.
  virtual TImgViewSeam* PrintMeasureView() { return nullptr; }
};

// The feature report's layout in page pixels.
struct TReportLayout {
  int L = 0;       // line height
  int X0 = 0;      // left margin
  int N = 0;       // lines per page
  int Nc = 0;      // lines per page for counting
  int PW = 0, PH = 0;  // picture size
  int P = 0;       // lines the picture takes
};

// The picture is 0.8 of the page wide at the height over width of what it
// shows (pictureAspect), but never more than half the page high: a tall
// picture is narrowed instead, so the list always follows it on the page.
TReportLayout MakeReportLayout(int lineHeight, int pageWidth, int pageHeight, double pictureAspect);
// Pages of a feature report: the pages that hold the picture's lines and
// the feature lines, none blank. At least one feature line a page is
// counted, so a page too short for the header never divides by zero.
int ReportPageCount(int features, const TReportLayout& layout);
// The first feature of a page.
int ReportFirstFeature(int page, const TReportLayout& layout);

// A feature's report line as printed lines no wider than width (as fits
// measures a text): broken after a value where one ends before the width,
// else at a blank, else between characters; the lines after the first are
// indented. Nothing of the text is left out.
std::vector<std::string> WrapReportLine(const std::string& line, int width,
                                        const std::function<int(const std::string&)>& fits);

class TReportPrinter {
 public:
  explicit TReportPrinter(TPrintSource& source);
  ~TReportPrinter();

  // The print dialog (through the dialog service), then the pages of the
  // chosen range and copies; false when cancelled or when the printer
  // failed.
  bool Print(QPrinter* printer, int spc);
  // The page count the dialog offers.
  int PageCount(TPrinterCanvas& printer, int spc);
  void PrintPage(TPrinterCanvas& printer, int page);
  void PrintPageSpc(TPrinterCanvas& printer, int page);

 private:
  TReportLayout Layout(TPrinterCanvas& printer);
  // Every feature's report line, wrapped to the page's width on the canvas
  // at the list's font: the lines the list pages hold.
  std::vector<std::string> ListLines(TCanvas& canvas, const TReportLayout& layout, int pageWidth);
  // Height over width of the printed picture: the measuring view's whole
  // range when it shows its picture, else the square the drawing fills.
  double PictureAspect();
  TPrintSource& FSource;
  std::unique_ptr<QPrintDialog> FDialog;
  // While Print runs: the list's lines, wrapped once for every page.
  bool FPrinting = false;
  std::vector<std::string> FPrintLines;
};
