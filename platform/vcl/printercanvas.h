#pragma once
// TPrinterCanvas: the printer of the class library (BeginDoc, NewPage,
// EndDoc, a canvas in page pixels) over a QPrinter. Each page is drawn on
// an image canvas, so printed pages keep the canvas's pixel rules (no
// antialiasing, GDI line ends), and the image is painted on the printer's
// page when the page is done. The page image is at the printer's
// resolution up to MaxDpi, which bounds the memory a page takes (an A4 page
// at 300 dpi is 35 MB); a finer printer gets it scaled.
#include <QImage>
#include <memory>
#include <string>

#include "platform/vcl/canvas.h"

class QPainter;
class QPrinter;

class TPrinterCanvas {
 public:
  static constexpr int MaxDpi = 300;
  // The printer is not owned and must outlive the canvas.
  explicit TPrinterCanvas(QPrinter* printer);
  ~TPrinterCanvas();
  TPrinterCanvas(const TPrinterCanvas&) = delete;
  TPrinterCanvas& operator=(const TPrinterCanvas&) = delete;

  std::string Title;
  // False when the printer cannot start (a file that cannot be written).
  bool BeginDoc();
  void NewPage();
  // False when a page could not be put on the printer.
  bool EndDoc();
  bool Printing() const { return FPainter != nullptr; }

  // The canvas of the current page (valid between BeginDoc and EndDoc).
  TCanvas* Canvas() { return FCanvas.get(); }
  int PageWidth() const { return FImage.width(); }
  int PageHeight() const { return FImage.height(); }
  int PixelsPerInch() const { return FDpi; }
  // A font size in points at the page's resolution.
  void SetFontSize(int points);
  int PageNumber() const { return FPage; }

 private:
  void StartPage();
  bool FlushPage();
  QPrinter* FPrinter;
  std::unique_ptr<QPainter> FPainter;
  QImage FImage;
  std::unique_ptr<TCanvas> FCanvas;
  int FDpi = 96;
  int FPage = 0;
  bool FOk = true;
};
