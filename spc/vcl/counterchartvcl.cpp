/*
 * Renders one control chart into an off-screen image and shows, prints or exports it. The setters
 * change one input each, then repaint through ForcePaint or rebind the test through RefreshAll.
 * ForcePaint draws into FPicture by way of RenderPicture, ChartRect and Print, and paintEvent
 * copies that picture to the widget. FTest is borrowed from the component's test array, so
 * ForcePaint looks it up there before drawing and Notification drops it with the component. The
 * printer page goes through ChartRect and Print too; both measure with the canvas's font, which
 * must therefore be set first.
 */
#include "spc/vcl/counterchartvcl.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/draw/worldcanvas.h"
#include "spc/chartdraw.h"
#include "geometry/vcl/solidobjdlgs.h"
#include "platform/vcl/printercanvas.h"
#include "platform/strings/strings.h"
#include "spc/tableblocks.h"

// PChart leaves the switch and shares the final return with values outside the enumeration, so the
// result is never null.
std::unique_ptr<TControlChartData> MakeChartData(ECounterFig kind) {
  switch (kind) {
    case PnChart: return std::make_unique<TPnChartData>();
    case UChart: return std::make_unique<TUChartData>();
    case CChart: return std::make_unique<TCChartData>();
    case PoLaChart: return std::make_unique<TPoLaChartData>();
    case XRChart: return std::make_unique<TXRChartData>();
    case XmRChart: return std::make_unique<TXmRChartData>();
    case XRmChart: return std::make_unique<TXRmChartData>();
    case XSChart: return std::make_unique<TXSChartData>();
    case XS1Chart: return std::make_unique<TXS1ChartData>();
    case StraightChart: return std::make_unique<TStraightChartData>();
    case CapbilityChart: return std::make_unique<TCapbilityChartData>();
    case PChart: break;
  }
  return std::make_unique<TPChartData>();
}

TCounterChartVCL::TCounterChartVCL(QWidget* parent, TComponent* owner)
    : QWidget(parent), TComponent(owner), FChartData(std::make_unique<TPChartData>()) {
  setObjectName("SpcChart");
  // Qt then skips erasing the background, so paintEvent has to cover the whole widget; it does so
  // by rendering anew whenever the picture's size differs.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// The component is not owned; unregistering keeps it from notifying a chart that no longer exists.
TCounterChartVCL::~TCounterChartVCL() {
  if (FSpcVcl) FSpcVcl->RemoveFreeNotification(this);
}

void TCounterChartVCL::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FSpcVcl) {
    FSpcVcl = nullptr;
    FTest = nullptr;  // the tests went with the component
    FChartData = MakeChartData(FFigKind);
  }
}

TNumberChartData* TCounterChartVCL::GetNumberData() const {
  return dynamic_cast<TNumberChartData*>(FChartData.get());
}

// Binds a test without touching FSpcTestIndex, so the next successful RefreshAll returns to the
// test at that index. With a component attached, ForcePaint also replaces a test that is not in
// the component's array.
void TCounterChartVCL::SetData(TSpcTest* test) {
  if (FChartData && test) FChartData->SetData(FSampleNo, test);
  FTest = test;
  ForcePaint();
}

// The sample number is an input of the chart data, so the data is set again before the repaint.
// The colour, style and text mark setters only repaint.
void TCounterChartVCL::SetSampleNo(int n) {
  FSampleNo = n;
  if (FChartData) FChartData->SetData(n, FTest);
  ForcePaint();
}

// The index is stored even when no test stands there yet; a later RefreshAll binds it once the
// test exists.
void TCounterChartVCL::SetTestIndex(int index) {
  FSpcTestIndex = index;
  RefreshAll();
}

// The old registration goes before the new one is made, so setting the same component again does
// not register the chart twice.
void TCounterChartVCL::SetPrgSpcVcl(TPrgSpcVcl* spc) {
  if (FSpcVcl) FSpcVcl->RemoveFreeNotification(this);
  FSpcVcl = spc;
  if (!FSpcVcl) return;
  FSpcVcl->FreeNotification(this);
  RefreshAll();
}

void TCounterChartVCL::SetFig(int kind) {
  if (kind < PChart || kind > CapbilityChart) kind = PChart;
  FFigKind = static_cast<ECounterFig>(kind);
  // New chart data has no test until RefreshAll binds one, which is why the rebind follows at
  // once.
  FChartData = MakeChartData(FFigKind);
  RefreshAll();
}

// Colour, style and text mark reach only the Pareto drawing in Print; the other kinds look the
// same after a change.
void TCounterChartVCL::SetColColor(TColor c) {
  FColColor = c;
  ForcePaint();
}

void TCounterChartVCL::SetColStyle(TBrushStyle s) {
  FColStyle = s;
  ForcePaint();
}

void TCounterChartVCL::SetTextMark(bool on) {
  FTextMark = on;
  ForcePaint();
}

void TCounterChartVCL::RefreshAll() {
  if (!FSpcVcl || FSpcTestIndex < 0) return;
  TSpcObj* obj = FSpcVcl->GetSpcObj();
  if (FSpcTestIndex >= obj->Tests.GetCount()) return;
  // This address is good only while the array keeps its elements in place, hence the lookup in
  // ForcePaint. The event comes last, so its handler sees the new data and picture.
  FTest = &obj->Tests.At(FSpcTestIndex);
  if (FChartData && FTest) FChartData->SetData(FSampleNo, FTest);
  ForcePaint();
  if (OnSpcChartRefresh) OnSpcChartRefresh(this);
}

namespace {

// The height of "Hi" in the default font: the margins below are in pixels of
// a chart drawn with it.
int ScreenTextHeight() {
  // Measured once, on a throwaway image, and kept at 1 or more because Scaled divides by it.
  static const int h = [] {
    QImage probe(1, 1, QImage::Format_RGB32);
    TCanvas c(&probe);
    return std::max(1, c.TextHeight("Hi"));
  }();
  return h;
}

constexpr int Tick = 3;  // the axes' tick length

std::string Fixed(const char* format, double v) {
  // The longest limit label fits: "LCL()" takes 5 characters and a float at "%.3f" at most 44
  // (sign, 39 digits, point, 3 decimals), 49 in all.
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// The value with one decimal more than the feature has, as the limit
// labels show it.
std::string FineText(float v, const TFeature& feature) {
  TFeature f = feature;
  f.Decimals = feature.Decimals + 1;
  return FormatTestValue(TTest(v), f);
}

}  // namespace

// Scales by the ratio of text heights: with 16 on the screen and 100 on a printer, 40 pixels
// become 250.
int TCounterChartVCL::Scaled(TCanvas& canvas, int pixels) {
  const int h = std::max(1, canvas.TextHeight("Hi"));
  return int(std::lround(double(pixels) * h / ScreenTextHeight()));
}

void TCounterChartVCL::PanelRects(TCanvas& canvas, int left, int top, int right, int bottom, TRect& upper,
                                  TRect& lower) {
  // The gap between the panels holds the upper panel's x labels and the
  // lower panel's title: it grows with the font.
  const int th = canvas.TextHeight("Hi");
  // With a text height of 16 and unscaled pixels, half is max(15, 35 / 2 + 2) = 19. For top 20 and
  // bottom 370, mid is 185, so the upper panel spans 20 to 166 and the lower one 204 to 370.
  const int half = std::max(Scaled(canvas, 15), (2 * th + Tick) / 2 + 2);
  // Half the height, as the screen has it with its top margin of 20; a
  // chart placed lower on its canvas (or with a taller top margin) keeps
  // its panels even.
  const int mid = bottom / 2 + (top - Scaled(canvas, 20)) / 2;
  // ChartRect takes the same Scaled(25) off its left margin, so the two values must change
  // together.
  const int inset = Scaled(canvas, 25);
  upper = TRect(left + inset, top, right, mid - half);
  lower = TRect(left + inset, mid + half, right, bottom);
}

// Starts from scaled pixel margins, lets each grow to its measured text and caps them last, so in
// a small picture the cap wins over the labels: at w = 90 neither side margin exceeds 30.
TRect TCounterChartVCL::ChartRect(TCanvas& canvas, int w, int h) {
  int left = Scaled(canvas, 40), top = Scaled(canvas, 20), bottom = Scaled(canvas, 30);
  int right = Scaled(canvas, FFigKind == PoLaChart ? 40 : 70);
  // What the labels need: the title above, the x labels below, the y labels
  // on the left and the limit (or percent) labels on the right.
  const int th = canvas.TextHeight("Hi");
  // The title's characters may come from a taller fallback font.
  const int title = FChartData ? canvas.TextHeight(FChartData->GetTitle() + "X" + LoadStr(9762)) : th;
  top = std::max(top, std::max(th, title) + th / 2 + 2);
  bottom = std::max(bottom, th + 2 * Tick + 2);
  int yLabels = 0, rightLabels = 0;
  auto widest = [&](int& w0, const std::string& s) { w0 = std::max(w0, canvas.TextWidth(s)); };
  if (auto* a = dynamic_cast<TCounterChartData*>(FChartData.get())) {
    if (FFigKind == PoLaChart) {
      // The sum of the points is the largest label; its negative is measured too because the minus
      // sign makes it wider.
      double total = 0;
      for (int i = 0; i < a->Points.GetCount(); ++i) total += a->Points.At(i);
      widest(yLabels, Fixed("%.0f", total));
      widest(yLabels, Fixed("%.0f", -total));
      widest(rightLabels, "100%");
      rightLabels += 2 * 6;
    } else if (a->UpperList.GetCount() > 0 && a->LowerList.GetCount() > 0 && a->CenterList.GetCount() > 0) {
      const float u = a->UpperList.At(0), c = a->CenterList.At(0), l = a->LowerList.At(0);
      // The lower bound keeps the range from collapsing when the limits coincide. Limits of 0.02
      // and 0.06 give a span of 0.04 and a range of 0.01 to 0.07, which points outside it widen
      // further.
      const float span = std::max(u - l, 0.00004f);
      float lo = l - span / 4, hi = u + span / 4;
      for (int i = 0; i < a->Points.GetCount(); ++i) lo = std::min(lo, a->Points.At(i)), hi = std::max(hi, a->Points.At(i));
      for (float v : {lo, hi, l, u}) widest(yLabels, Fixed("%.3f", v));
      widest(rightLabels, Fixed("UCL(%.3f)", u));
      widest(rightLabels, Fixed("CL(%.3f)", c));
      widest(rightLabels, Fixed("LCL(%.3f)", l));
    }
  } else if (auto* d = GetNumberData(); d && FFigKind >= XRChart && FFigKind <= XS1Chart) {
    // Entry 0 of the limit lists goes with the subgroup centres and entry 1 with the spreads; the
    // margins fit the wider labels of the two.
    for (int e = 0; e < 2; ++e) {
      const TMapArr<float>& list = e == 0 ? d->SubCenters : d->SubSpreads;
      float u = d->UpperList.At(e), c = d->CenterList.At(e), l = d->LowerList.At(e);
      float span = u - l;
      // Coinciding limits are opened by a tenth of the centre value: with all three at 10 the span
      // becomes 1, the limits 9.5 and 10.5, and the range 9.25 to 10.75.
      if (span < 2e-8f) {
        span = std::max(std::fabs(c) * 0.1f, 2e-8f);
        l -= span / 2;
        u += span / 2;
      }
      float lo = l - span / 4, hi = u + span / 4;
      for (int i = 0; i < list.GetCount(); ++i) lo = std::min(lo, list.At(i)), hi = std::max(hi, list.At(i));
      for (float v : {lo, hi, l, u}) widest(yLabels, FormatTestValue(TTest(v), d->Feature));
      widest(rightLabels, "UCL(" + FineText(u, d->Feature) + ")");
      widest(rightLabels, "CL(" + FineText(c, d->Feature) + ")");
      widest(rightLabels, "LCL(" + FineText(l, d->Feature) + ")");
    }
    // The panels sit Scaled(25) right of the chart's left edge.
    yLabels -= Scaled(canvas, 25);
  }
  // A width of zero means nothing was measured, and the inset may have made it negative; the
  // scaled default margin then stands.
  if (yLabels > 0) left = std::max(left, yLabels + 2 * Tick + 2);
  if (rightLabels > 0) right = std::max(right, rightLabels + 2);
  // A chart too small for its labels keeps at least a sliver to draw in.
  left = std::min(left, w / 3);
  right = std::min(right, w / 3);
  top = std::min(top, h / 4);
  bottom = std::min(bottom, h / 4);
  return TRect(left, top, w - right, h - bottom);
}

QImage TCounterChartVCL::RenderPicture(int w, int h) {
  // At least one pixel each way, so a view without a size still gives a valid image.
  QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  // Print whitens only the chart's rectangle, and a new QImage has undefined pixels, so the
  // margins need this fill.
  image.fill(Qt::white);
  TCanvas canvas(&image);
  const TRect r = ChartRect(canvas, w, h);
  Print(&canvas, r.Left, r.Top, r.Right, r.Bottom);
  return image;
}

void TCounterChartVCL::ForcePaint() {
  // The tests may have been replaced (a program opened, a binding added)
  // since the last refresh: never draw through a test that is gone.
  if (FSpcVcl && FTest) {
    TMapArr<TSpcTest>& tests = FSpcVcl->GetSpcObj()->Tests;
    bool live = false;
    // Only addresses are compared, so FTest is not read before it is known to be in the array.
    // Without a component there is no check, and whoever called SetData must keep the test alive.
    for (int i = 0; i < tests.GetCount() && !live; ++i) live = &tests.At(i) == FTest;
    if (!live) {
      FTest = FSpcTestIndex >= 0 && FSpcTestIndex < tests.GetCount() ? &tests.At(FSpcTestIndex) : nullptr;
      // Chart data without a test keeps no pointer to the old one.
      FChartData = MakeChartData(FFigKind);
      if (FTest) FChartData->SetData(FSampleNo, FTest);
    }
  }
  FPicture = RenderPicture(width(), height());
  update();
}

// Size changes are picked up here. ForcePaint calls update(), which queues another paint, but the
// sizes match by then and it only copies.
void TCounterChartVCL::paintEvent(QPaintEvent*) {
  if (FPicture.width() != width() || FPicture.height() != height()) ForcePaint();
  QPainter p(this);
  p.drawImage(0, 0, FPicture);
}

// The branches rely on the enumeration's order: kinds up to CChart and PoLaChart use counter data,
// XRChart to XS1Chart number data. StraightChart and CapbilityChart match neither and leave a
// white rectangle.
void TCounterChartVCL::Print(TCanvas* canvas, int left, int top, int right, int bottom) {
  canvas->Brush->Color = clWhite;
  canvas->Brush->Style = bsSolid;
  canvas->FillRect(TRect(left, top, right, bottom));
  TWorldCanvas world(canvas, &FView);
  if (!FChartData) return;
  if (FFigKind <= CChart || FFigKind == PoLaChart) {
    auto* d = dynamic_cast<TCounterChartData*>(FChartData.get());
    if (!d) return;
    FView.SetScreenRect(left, top, right, bottom);
    if (FFigKind == PoLaChart)
      DrawParetoChart(world, FView, *d, FColColor, FColStyle, FTextMark, PenSize);
    else
      DrawCounterChart(world, FView, *d);
  } else if (FFigKind <= XS1Chart) {
    auto* d = dynamic_cast<TNumberChartData*>(FChartData.get());
    if (!d) return;
    TRect up, low;
    PanelRects(*canvas, left, top, right, bottom, up, low);
    // Both panels share FView, so its rectangle must be set before each draw call.
    FView.SetScreenRect(up.Left, up.Top, up.Right, up.Bottom);
    DrawNumberChart(world, FView, *d, true);
    FView.SetScreenRect(low.Left, low.Top, low.Right, low.Bottom);
    DrawNumberChart(world, FView, *d, false);
  }
}

// Gives -1 when the dialog is cancelled, 0 for an export without picture, else the picture's
// width; ExcelOut tells these three apart.
int TCounterChartVCL::GetBmpWidth() {
  TObjTranfDlg* dlg = ObjTranfDlg();
  if (ShowModalDialog("TObjTranfDlg", dlg) != mrOk) return -1;
  return dlg->IsUseBmp() ? dlg->BmpWidth() : 0;
}

TOleVariant TCounterChartVCL::ExcelOut(TOleVariant sheet, int width) {
  if (width < 0) return sheet;
  ExcelSheet = sheet;
  ExcelCells = sheet.OlePropertyGet("Cells");
  TSpcTest* test = nullptr;
  if (FSpcVcl && FSpcTestIndex >= 0 && FSpcTestIndex < FSpcVcl->GetSpcObj()->Tests.GetCount())
    test = &FSpcVcl->GetSpcObj()->Tests.At(FSpcTestIndex);
  TNumberChartData* data = GetNumberData();
  int r = 1;
  // The blocks below are placed from r: at r = 1 the analysis starts at row 2 and the advice at
  // row 11.
  if (FSpcVcl && FSpcVcl->GetObjVcl()) r = PrintFormDataToExcel(ExcelCells, *FSpcVcl->GetObjVcl()->GetFile(), 1, 1);
  // The blocks need variables chart data; an attributes kind gets the
  // report header and the picture only.
  if (data) {
    TExcelCellWriter w(ExcelCells);
    WriteAnalysisBlock(w, r + 1, 1, test, data);
    WriteAdviceBlock(w, r + 10, 1, data);
    WriteSampledBlock(w, 1, r + 15, 1, test, data);
  }
  // The clipboard needs a GUI application; under a plain QCoreApplication the cast is null and the
  // picture is left out. The picture is square and replaces what the clipboard held.
  if (width > 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QGuiApplication::clipboard()->setImage(RenderPicture(width, width));
    sheet.OleProcedure("Paste");
  }
  return sheet;
}

// The dialog comes first, so cancelling starts no spreadsheet application.
TOleVariant TCounterChartVCL::ExcelOut() {
  const int width = GetBmpWidth();
  if (width < 0) return TOleVariant();
  TOleVariant app = CreateOleObject("Excel.Application");
  if (app.IsEmpty()) return app;
  ExcelApp = app;
  ExcelApp.OlePropertySet("Visible", TOleVariant(true));
  ExcelBooks = ExcelApp.OlePropertyGet("Workbooks");
  ExcelBooks.OleProcedure("Add", {TOleVariant(int32_t(-4167))});
  TOleVariant sheet = ExcelBooks.OlePropertyGet("Item", {TOleVariant(int32_t(1))})
                          .OlePropertyGet("Worksheets")
                          .OlePropertyGet("Item", {TOleVariant(int32_t(1))});
  ExcelOut(sheet, width);
  return ExcelApp;
}

bool TCounterChartVCL::PrintOut(QPrinter* printer) {
  TPrinterCanvas out(printer);
  out.Title = "Meskora 2000";
  if (!out.BeginDoc()) return false;
  const int w = out.PageWidth();
  // Keeps the view's proportions: a 600 x 400 view on a page 4800 wide gives 3200, cut to the page
  // height if larger. A view without width gets 3/4 of the page width.
  const int h = std::min(out.PageHeight(), width() > 0 ? w * std::max(1, height()) / width() : w * 3 / 4);
  // Must precede ChartRect, whose margins are measured in this font.
  out.SetFontSize(10);
  const TRect r = ChartRect(*out.Canvas(), w, h);
  Print(out.Canvas(), r.Left, r.Top, r.Right, r.Bottom);
  return out.EndDoc();
}
