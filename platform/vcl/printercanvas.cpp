/*
 * Collects each page in an image and paints it on the printer when NewPage or EndDoc closes the
 * page. The painter exists only while a job runs, and Printing tests just that. Failures during
 * the job gather in FOk, which EndDoc reports.
 */
#include "platform/vcl/printercanvas.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include <cmath>

TPrinterCanvas::TPrinterCanvas(QPrinter* printer) : FPrinter(printer) {}

TPrinterCanvas::~TPrinterCanvas() {
  // An unfinished job still gets its last page, but its result is lost.
  if (Printing()) EndDoc();
}

bool TPrinterCanvas::BeginDoc() {
  if (!FPrinter || Printing()) return false;
  if (!Title.empty()) FPrinter->setDocName(QString::fromStdString(Title));
  FPainter = std::make_unique<QPainter>();
  if (!FPainter->begin(FPrinter)) {
    FPainter.reset();
    return false;
  }
  // Lossless: a PDF would otherwise store the page as JPEG, smearing the
  // one-pixel lines and coloured texts.
  FPainter->setRenderHint(QPainter::LosslessImageRendering);
  FDpi = std::clamp(FPrinter->resolution(), 72, MaxDpi);
  FPage = 0;
  FOk = true;
  StartPage();
  return true;
}

void TPrinterCanvas::StartPage() {
  const QRectF page = FPrinter->pageRect(QPrinter::Inch);
  const int w = std::max(1, int(page.width() * FDpi)), h = std::max(1, int(page.height() * FDpi));
  // The canvas draws on FImage, so it goes before the image is replaced.
  FCanvas.reset();
  FImage = QImage(w, h, QImage::Format_RGB32);
  FImage.fill(Qt::white);
  FCanvas = std::make_unique<TCanvas>(&FImage);
}

bool TPrinterCanvas::FlushPage() {
  if (!FPainter || FImage.isNull()) return false;
  const QRect target = FPrinter->pageLayout().paintRectPixels(FPrinter->resolution());
  FPainter->drawImage(QRect(0, 0, target.width(), target.height()), FImage);
  return FPainter->isActive();
}

void TPrinterCanvas::NewPage() {
  if (!Printing()) return;
  // FlushPage stands first so that an earlier failure cannot skip it through the short circuit.
  FOk = FlushPage() && FOk;
  FOk = FPrinter->newPage() && FOk;
  ++FPage;
  StartPage();
}

bool TPrinterCanvas::EndDoc() {
  if (!Printing()) return false;
  FOk = FlushPage() && FOk;
  FOk = FPainter->end() && FOk;
  FPainter.reset();
  FCanvas.reset();
  FImage = QImage();
  return FOk;
}

void TPrinterCanvas::SetFontSize(int points) {
  // Negative means character height, as in GDI: 10 points at 300 dpi give -42.
  if (FCanvas) FCanvas->Font->SetHeight(-int(std::lround(points * FDpi / 72.0)));
}
