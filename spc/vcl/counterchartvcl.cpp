#include "spc/vcl/counterchartvcl.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include "core/draw/worldcanvas.h"
#include "spc/chartdraw.h"
#include "geometry/vcl/solidobjdlgs.h"
#include "platform/vcl/printercanvas.h"
#include "spc/tableblocks.h"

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
  setAttribute(Qt::WA_OpaquePaintEvent);
}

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

void TCounterChartVCL::SetData(TSpcTest* test) {
  if (FChartData && test) FChartData->SetData(FSampleNo, test);
  FTest = test;
  ForcePaint();
}

void TCounterChartVCL::SetSampleNo(int n) {
  FSampleNo = n;
  if (FChartData) FChartData->SetData(n, FTest);
  ForcePaint();
}

void TCounterChartVCL::SetTestIndex(int index) {
  FSpcTestIndex = index;
  RefreshAll();
}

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
  FChartData = MakeChartData(FFigKind);
  RefreshAll();
}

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
  FTest = &obj->Tests.At(FSpcTestIndex);
  if (FChartData && FTest) FChartData->SetData(FSampleNo, FTest);
  ForcePaint();
  if (OnSpcChartRefresh) OnSpcChartRefresh(this);
}

TRect TCounterChartVCL::ChartRect(int w, int h) const {
  return TRect(40, 20, FFigKind == PoLaChart ? w - 40 : w - 70, h - 30);
}

QImage TCounterChartVCL::RenderPicture(int w, int h) {
  QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas(&image);
  const TRect r = ChartRect(w, h);
  Print(&canvas, r.Left, r.Top, r.Right, r.Bottom);
  return image;
}

void TCounterChartVCL::ForcePaint() {
  // The tests may have been replaced (a program opened, a binding added)
  // since the last refresh: never draw through a test that is gone.
  if (FSpcVcl && FTest) {
    TMapArr<TSpcTest>& tests = FSpcVcl->GetSpcObj()->Tests;
    bool live = false;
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

void TCounterChartVCL::paintEvent(QPaintEvent*) {
  if (FPicture.width() != width() || FPicture.height() != height()) ForcePaint();
  QPainter p(this);
  p.drawImage(0, 0, FPicture);
}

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
    const int mid = bottom / 2;
    FView.SetScreenRect(left + 25, top, right, mid - 15);
    DrawNumberChart(world, FView, *d, true);
    FView.SetScreenRect(left + 25, mid + 15, right, bottom);
    DrawNumberChart(world, FView, *d, false);
  }
}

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
  if (FSpcVcl && FSpcVcl->GetObjVcl()) r = PrintFormDataToExcel(ExcelCells, *FSpcVcl->GetObjVcl()->GetFile(), 1, 1);
  // The blocks need variables chart data; an attributes kind gets the
  // report header and the picture only.
  if (data) {
    TExcelCellWriter w(ExcelCells);
    WriteAnalysisBlock(w, r + 1, 1, test, data);
    WriteAdviceBlock(w, r + 10, 1, data);
    WriteSampledBlock(w, 1, r + 15, 1, test, data);
  }
  if (width > 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QGuiApplication::clipboard()->setImage(RenderPicture(width, width));
    sheet.OleProcedure("Paste");
  }
  return sheet;
}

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
  const int h = std::min(out.PageHeight(), width() > 0 ? w * std::max(1, height()) / width() : w * 3 / 4);
  out.SetFontSize(10);
  const TRect r = ChartRect(w, h);
  Print(out.Canvas(), r.Left, r.Top, r.Right, r.Bottom);
  return out.EndDoc();
}
