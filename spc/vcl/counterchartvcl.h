#pragma once
// TCounterChartVCL: the control chart of one SPC test on the SPC page. It
// owns the chart data of its kind, binds it to the test picked by index
// from the SPC program component, renders the chart into its picture
// through the chart drawing, and copies the chart with its tables into a
// spreadsheet sheet.
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/draw/projection.h"
#include "platform/component/component.h"
#include "platform/office/automation.h"
#include "platform/vcl/canvas.h"
#include "spc/attrchart.h"
#include "spc/chartdata.h"
#include "spc/vcl/prgspcvcl.h"

enum ECounterFig {
  PChart, PnChart, UChart, CChart, PoLaChart, XRChart, XmRChart, XRmChart, XSChart, XS1Chart,
  StraightChart, CapbilityChart
};

class QPrinter;

class TCounterChartVCL : public QWidget, public TComponent {
 public:
  explicit TCounterChartVCL(QWidget* parent = nullptr, TComponent* owner = nullptr);
  ~TCounterChartVCL() override;

  std::function<void(TCounterChartVCL*)> OnSpcChartRefresh;

  ECounterFig GetFigKind() const { return FFigKind; }
  TBrushStyle GetColStyle() const { return FColStyle; }
  TColor GetColColor() const { return FColColor; }
  bool GetTextMark() const { return FTextMark; }
  int PenSize = 0;
  int GetSampleNo() const { return FSampleNo; }
  int GetSpcTestIndex() const { return FSpcTestIndex; }
  TPrgSpcVcl* GetSpcVcl() const { return FSpcVcl; }
  TControlChartData* GetChartData() const { return FChartData.get(); }
  // Null for an attributes kind.
  TNumberChartData* GetNumberData() const;
  TSpcTest* GetTest() const { return FTest; }
  const QImage& Picture() const { return FPicture; }

  virtual void SetData(TSpcTest* test);
  // Renders the chart into the picture at the view's size.
  virtual void ForcePaint();
  // Draws the chart in the rectangle of any canvas (screen, picture, page).
  virtual void Print(TCanvas* canvas, int left, int top, int right, int bottom);
  // A kind outside the enumeration gives a P chart.
  virtual void SetFig(int kind);
  virtual void SetColColor(TColor c);
  virtual void SetColStyle(TBrushStyle s);
  virtual void SetTextMark(bool on);
  virtual void SetSampleNo(int n);
  virtual void SetTestIndex(int index);
  void SetPrgSpcVcl(TPrgSpcVcl* spc);
  // Rebinds the test at SpcTestIndex, recomputes, repaints, raises the
  // refresh event; a missing component or index leaves the chart as it was.
  void RefreshAll();

  // The chart's rectangle in a picture of w x h drawn with the canvas's
  // font: the margins around it grow with the font (a printer's font is
  // many pixels high) and hold the axis, limit and title labels.
  TRect ChartRect(TCanvas& canvas, int w, int h);
  // The two panels of a variables chart in the chart's rectangle.
  static void PanelRects(TCanvas& canvas, int left, int top, int right, int bottom, TRect& upper, TRect& lower);
  // The margins' pixels scaled from the screen font's to the canvas's.
  static int Scaled(TCanvas& canvas, int pixels);
  // The chart alone in a picture of w x h.
  QImage RenderPicture(int w, int h);

  // Tables and (width > 0) the chart picture into the sheet; nothing for a
  // width below 0. Returns the sheet.
  TOleVariant ExcelOut(TOleVariant sheet, int width);
  // The picture options, a new workbook, then the sheet export; the
  // spreadsheet application, empty when cancelled.
  TOleVariant ExcelOut();
  int GetBmpWidth();
  // The chart on one printer page, as wide as the page and as high as the
  // view's proportions give; false when the printer failed.
  bool PrintOut(QPrinter* printer);

  TOleVariant ExcelApp, ExcelBooks, ExcelSheet, ExcelCells;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TG3DMat FView;
  std::unique_ptr<TControlChartData> FChartData;
  TSpcTest* FTest = nullptr;
  TPrgSpcVcl* FSpcVcl = nullptr;
  ECounterFig FFigKind = PChart;
  TBrushStyle FColStyle = bsSolid;
  TColor FColColor = clBlack;
  bool FTextMark = false;
  int FSampleNo = 5;
  int FSpcTestIndex = 0;
  QImage FPicture;
};

// The kind's chart data, without a test.
std::unique_ptr<TControlChartData> MakeChartData(ECounterFig kind);
