#include "app/autocalib.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "app/doctoolcontext.h"
#include "app/inputdialogs.h"
#include "app/livetools.h"
#include "app/mapimgdoclinks.h"
#include "geometry/features/scircle.h"
#include "geometry/input/pointqueue.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgview.h"
#include "imaging/threshold.h"
#include "platform/ui/dialogs.h"
#include "platform/vcl/picture.h"

namespace {

// The hint window, only where there is a screen to show it on.
TfmtAngel* Hint(TComponent* owner) {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) ? fmtAngel(owner) : nullptr;
}

// The hint for n positions with a word at the top left of its picture.
void HintWithText(TComponent* owner, int n, const std::string& text) {
  TfmtAngel* hint = Hint(owner);
  if (!hint) return;
  hint->ShowHint(n);
  QImage& picture = hint->State().Picture;
  if (picture.isNull()) return;
  {
    TCanvas canvas(&picture);
    canvas.Brush->Style = bsClear;
    canvas.TextOut(0, 0, text);
  }
  hint->Image1->setPixmap(QPixmap::fromImage(picture));
}

// "##0.###": at least one integer digit, up to three decimals, no trailing
// zeros; the same text whatever the desktop's locale.
std::string FormatPlain3(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  std::string s(buf, r.ptr);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

// The first edge of each of 50 radial lines from (cx, cy).
void RadialEdges(TImgPic* pic, int cx, int cy, TRGBObject& out) {
  TRGBMesh lines;
  pic->SampleRadialLines(cx, cy, 50, lines);
  CollectLineEdges(lines, out, 40, 0);
}

bool FitCentre(const TRGBObject& edges, float& cx, float& cy) {
  if (edges.GetCount() < 3) return false;
  TSLeastCircle circle(edges.GetCount());
  for (int k = 0; k < edges.GetCount(); ++k)
    circle.Points.Add(TSPoint(static_cast<float>(edges.At(k).x), static_cast<float>(edges.At(k).y), 0));
  if (!circle.FitQuiet().Ok()) return false;
  cx = circle.Centre.x;
  cy = circle.Centre.y;
  return std::isfinite(cx) && std::isfinite(cy);
}

// Points that spread over a plane, not along one line: the smaller spread
// of their covariance is not negligible against the larger.
template <typename Get>
bool SpansPlane(const TTabPoses& poses, Get get) {
  const int n = poses.GetCount();
  if (n < 3) return false;
  double mx = 0, my = 0;
  for (int i = 0; i < n; ++i) {
    const TPoint2D p = get(poses.At(i));
    mx += p.x, my += p.y;
  }
  mx /= n, my /= n;
  double sxx = 0, syy = 0, sxy = 0;
  for (int i = 0; i < n; ++i) {
    const TPoint2D p = get(poses.At(i));
    const double dx = p.x - mx, dy = p.y - my;
    sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
  }
  const double trace = sxx + syy;
  return trace > 0 && sxx * syy - sxy * sxy > 1e-4 * trace * trace;
}

// The tables in force, put back as they were when a count is refused: a
// refused count may have refitted some of them before it gave up.
class TTablesKept {
 public:
  explicit TTablesKept(TImgTabs& tabs) : FTabs(tabs) {
    for (int i = 0; i < tabs.GetCount(); ++i) FKept.emplace_back(*tabs.Table(i));
  }
  void Restore() {
    for (int i = 0; i < FTabs.GetCount() && i < static_cast<int>(FKept.size()); ++i)
      *FTabs.Table(i) = FKept[i];
    FTabs.WorldRange();
  }

 private:
  TImgTabs& FTabs;
  std::vector<TImgTab> FKept;
};

// The boxes a count shows while its progress box is up are held back until
// the count has returned and every progress box is gone; then they are shown,
// except the count's own "OK" when the count was refused.
class THeldMessages : public TDialogService {
 public:
  THeldMessages() {
    FOuter = &Dialogs();  // made now if none was yet
    FPrevious = SetDialogService(std::unique_ptr<TDialogService>(this));
  }
  THeldMessages(const THeldMessages&) = delete;
  THeldMessages& operator=(const THeldMessages&) = delete;
  // Puts the previous service back and shows what was held.
  void Release(bool accepted) {
    if (!FPrevious) return;
    std::unique_ptr<TDialogService> mine = SetDialogService(std::move(FPrevious));
    if (mine.get() == this) mine.release();  // this object, which its caller owns
    for (const std::string& text : FHeld)
      if (accepted || text != "OK") FOuter->ShowMessage(text);
    FHeld.clear();
  }
  ~THeldMessages() override { Release(false); }

  int MessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned flags) override {
    return FOuter->MessageBox(owner, text, caption, flags);
  }
  void ShowMessage(const std::string& text) override { FHeld.push_back(text); }
  TFileDialogResult FileDialog(const TFileDialogRequest& request) override {
    return FOuter->FileDialog(request);
  }
  TModalResult ShowModal(const std::string& name, QDialog* dialog,
                         const std::function<TModalResult()>& exec) override {
    return FOuter->ShowModal(name, dialog, exec);
  }
  void Beep(unsigned type) override { FOuter->Beep(type); }

 private:
  std::unique_ptr<TDialogService> FPrevious;
  TDialogService* FOuter = nullptr;
  std::vector<std::string> FHeld;
};

}  // namespace

TAutoCalibration::TAutoCalibration(TDocToolContext& context, TLiveTools& live, const int& pointNo)
    : FContext(context), FLive(live), FPointNo(pointNo) {}

void TAutoCalibration::Begin() {
  FTabPoses.Clear();
  if (TfmtAngel* hint = Hint(FContext.DialogOwner())) hint->ShowHint(FTabPoses.GetCount());
}

void TAutoCalibration::Refuse(const std::string& why) {
  FError = why;
  Dialogs().ShowMessage(FError);
}

// ---- automatic calibration ------------------------------------------------------------------

int TAutoCalibration::ICorrectAuto(int x, int y) {
  if (GetInputPointCount() == 0) return -1;
  float mx = 0, my = 0, mz = 0;
  while (GetInputPointCount() > 0) PopInputPoint(&mx, &my, &mz);
  FError.clear();
  TComponent* owner = FContext.DialogOwner();
  if (TfmtAngel* hint = Hint(owner)) hint->ShowHintWait();
  const int held = FTabPoses.GetCount();
  std::optional<TBmp24> frame = FLive.VideoGrab();
  if (!frame) {
    FError = "Grab Error!";
    HintWithText(owner, held, FError);
    return -1;
  }
  // A target whose second look finds too few edges, or whose points fit no
  // circle, is not found: its centre would be a guess that spoils the table.
  const int w = frame->GetWidth(), h = frame->GetHeight();
  TRGBObject edges;
  RadialEdges(&*frame, x, y, edges);
  float cx = 0, cy = 0;
  bool found = FitCentre(edges, cx, cy);
  if (found) {
    edges.Clear();
    RadialEdges(&*frame, static_cast<int>(cx), static_cast<int>(cy), edges);
    found = FitCentre(edges, cx, cy) && cx >= 0 && cy >= 0 && cx < w && cy < h;
  }
  if (!found) {
    FError = "Change Threshold !";
    HintWithText(owner, held, FError);
    return -1;
  }
  FTabPoses.Add(TTabPos(-mx, -my, cx, cy));
  DrawCalibrationLabels();
  const int n = FTabPoses.GetCount();
  if (n == FPointNo) {
    ICorrectAutoCount();
    if (TfmtAngel* hint = Hint(owner)) hint->hide();
  } else if (TfmtAngel* hint = Hint(owner)) {
    hint->ShowHint(n);
  }
  return n;
}

void TAutoCalibration::DrawCalibrationLabels() {
  FLive.CheckVideoMask();
  TVideoLink* video = FContext.Video();
  TCanvas* panel = video ? video->PanelCanvas() : nullptr;
  TCanvas* maskCanvas = FLive.MaskCanvas();
  for (int i = 0; i < FTabPoses.GetCount(); ++i) {
    const TTabPos& p = FTabPoses.At(i);
    const std::string label = "(" + FormatPlain3(p.World.x) + "," + FormatPlain3(p.World.y) + ")";
    const int px = static_cast<int>(p.Pixel.x), py = static_cast<int>(p.Pixel.y);
    if (panel) {
      panel->Font->Color = clRed;
      panel->Brush->Style = bsClear;
      panel->TextOut(px, py, label);
      panel->Pen->Color = clRed;
      panel->Ellipse(px - 2, py - 2, px + 2, py + 2);
      panel->Brush->Style = bsSolid;
    }
    if (maskCanvas) {
      maskCanvas->Font->Color = clWhite;
      maskCanvas->Brush->Color = clBlue;
      maskCanvas->Brush->Style = bsSolid;
      maskCanvas->TextOut(px, py, label);
      maskCanvas->Pen->Color = clRed;
      maskCanvas->Brush->Color = clRed;
      maskCanvas->Ellipse(px - 2, py - 2, px + 2, py + 2);
    }
  }
  FLive.PassVideoMask();
}

bool TAutoCalibration::CalibrationSpansBothAxes() const {
  return SpansPlane(FTabPoses, [](const TTabPos& p) { return p.World; }) &&
         SpansPlane(FTabPoses, [](const TTabPos& p) { return p.Pixel; });
}

void TAutoCalibration::End() {
  FTabPoses.Clear();
  int previous = FContext.PreviousInputMethod();
  if (previous == imAutoCorrect) previous = imPoint;
  if (FContext.InputMethod() == imAutoCorrect) FContext.SetInputMethod(previous);
  FLive.ClearVideoMask(1);
}

int TAutoCalibration::ICorrectAutoCount() {
  if (TfmtAngel* hint = Hint(FContext.DialogOwner())) hint->ShowHintFinish();
  // Positions along one line (or one point) leave one direction of the
  // picture without scale: no table is fitted from them.
  if (!CalibrationSpansBothAxes()) {
    Refuse(
        "The calibration positions must spread in both X and Y (not all on one line); the tables are "
        "unchanged.");
  } else if (TImgTabVcl* tabVcl = FContext.ImageTables()) {
    TTablesKept kept(tabVcl->GetImgTabs());
    if (tabVcl->CountTable(FTabPoses)) {
      FContext.RestoreImage();
    } else {
      kept.Restore();
      Refuse("The calibration could not be fitted from these positions; the tables are unchanged.");
    }
  }
  End();
  return 1;
}

int TAutoCalibration::ICorrectAutoCancel() {
  End();
  return 1;
}

// ---- grid calibration on the measuring picture --------------------------------------------

int TAutoCalibration::CorrectGrid(bool circles) {
  TGridUnitDlg* dlg = GridUnitDlg(FContext.DialogOwner());
  if (dlg->Execute() != mrOk) return 0;
  double size = 0;
  if (!dlg->State().GetGridUnit(size)) return 0;
  TImgTabVcl* tabVcl = FContext.ImageTables();
  TImgView* view = FContext.MeasuringView();
  if (!tabVcl || !view) return 0;
  FError.clear();
  TTablesKept kept(tabVcl->GetImgTabs());
  // The count's progress box is closed when it returns; what the count
  // shows is held until then, its "OK" dropped when it refused.
  int counted = 0;
  {
    THeldMessages held;
    counted = circles ? tabVcl->CountTableCircle(static_cast<float>(size), view, 1)
                      : tabVcl->CountTable(static_cast<float>(size), view, 1);
    held.Release(counted != 0);
  }
  if (!counted) {
    const std::string reason = tabVcl->LastError();
    kept.Restore();
    // The picture shown again without the marks of the refused count.
    FContext.RestoreImage();
    std::string why = circles ? "No grid of circles could be counted in this picture; the calibration is unchanged."
                              : "No grid could be counted in this picture; the calibration is unchanged.";
    // The counting's own reason: what it found, or how to align the plate.
    if (!reason.empty()) why += "\n" + reason;
    Refuse(why);
    return 0;
  }
  return FContext.RestoreImage();
}

int TAutoCalibration::CorrectVideo() { return CorrectGrid(false); }

int TAutoCalibration::CorrectVideoCircle() { return CorrectGrid(true); }
