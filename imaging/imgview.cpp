/*
 * Renders a world window of the calibrated pictures, draws the document's features over it and
 * keeps the result in the control's bitmap. Zooming, panning and the range dialog work out a new
 * window and pass it to RestoreImgView, which has the tables render it, gives picture and window
 * to FDoc, and lets ShowDoc compose the bitmap and the pick map. FDoc holds the projection shared
 * by drawing, picking and coordinate conversion. Cursor and saved rectangle are marks made
 * directly on the bitmap, so they must be taken off or forgotten before it is redrawn.
 */
#include "imaging/imgview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/image/imgpic.h"
#include "core/draw/worldcanvas.h"
#include "geometry/base/solid.h"
#include "geometry/document/solidobj.h"
#include "geometry/vcl/solidobjdlgs.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "platform/ui/buttonrow.h"
#include "platform/ui/cursor.h"
#include "platform/vcl/jpeg.h"

namespace {

// The buffer is wide enough for what is passed here: the largest float has 39 digits before the
// point, and the reciprocals stay at or below 100000.
std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Halves go up, also below zero: -0.5 gives 0, where plain rounding away from zero would give -1.
int RoundPixel(double v) { return TruncPixel(std::floor(v + 0.5)); }

// Keeps a canvas's pen, brush and its style for one drawing.
class TCanvasState {
 public:
  explicit TCanvasState(TCanvas* c) : FCanvas(c), FPen(*c->Pen), FBrush(*c->Brush) {}
  // Writes the copies back on every way out of the scope, so the canvas must outlive this object.
  ~TCanvasState() {
    *FCanvas->Pen = FPen;
    *FCanvas->Brush = FBrush;
  }

 private:
  TCanvas* FCanvas;
  TPen FPen;
  TBrush FBrush;
};

}  // namespace

// ---- TImgWorld -------------------------------------------------------------------------

TImgWorld::TImgWorld() = default;
TImgWorld::~TImgWorld() = default;

int TImgWorld::GetWidth() { return FPicture ? FPicture->GetWidth() : 640; }
int TImgWorld::GetHeight() { return FPicture ? FPicture->GetHeight() : 480; }

// Not a plain getter: it refreshes WorldOrigin and WorldSize from the projection before building
// the rectangle.
mTRect TImgWorld::GetWorldRect() {
  Projection.GetWorld(WorldOrigin, WorldSize);
  return mTRect(WorldOrigin.x, WorldOrigin.y, WorldOrigin.x + WorldSize.x, WorldOrigin.y + WorldSize.y);
}

void TImgWorld::SetWorld(float left, float top, float right, float bottom) {
  WorldOrigin = TPoint2D(left, top);
  WorldSize = TPoint2D(right - left, bottom - top);
  // The picture's own size, not the control's: the window maps onto the
  // rendered pixels.
  const int w = TImgWorld::GetWidth(), h = TImgWorld::GetHeight();
  // Pixel indices run to size - 1, so a 640 x 480 picture maps onto 0..639 and 0..479. A new
  // picture must therefore be set before its window.
  Projection.SetScreenRect(0, 0, w - 1, h - 1);
  Projection.SetWorldRect(left, top, WorldSize.x, WorldSize.y);
}

// World units per pixel, the reciprocal of the scale: 4 pixels per unit give 0.25. A scale close
// to zero gives 0 instead of a division.
float TImgWorld::GetResolution() const {
  const float s = Projection.PixelScale.x;
  return std::fabs(s) <= 1e-5f ? 0.0f : 1.0f / s;
}

// ---- TImgDoc ----------------------------------------------------------------------------

TImgDoc::~TImgDoc() = default;

// The control's size, unlike TImgWorld::GetWidth, which gives the picture's; code that needs the
// picture must name the base class.
int TImgDoc::GetWidth() { return Control ? Control->ControlWidth() : 640; }
int TImgDoc::GetHeight() { return Control ? Control->ControlHeight() : 480; }

TPoint TImgDoc::ToScreen(float wx, float wy) const {
  const T2DToScreen& p = Projection;
  const double x = p.Screen.Left + (static_cast<double>(wx) - p.WorldX) * p.PixelScale.x;
  const double dy = (static_cast<double>(wy) - p.WorldY) * p.PixelScale.y;
  const double y = p.FlipY ? p.Screen.Bottom - dy : p.Screen.Top + dy;
  return TPoint(RoundPixel(x), RoundPixel(y));
}

// Callers check Control first. Drawing in pmNotXor twice at the same place gives the old pixels
// back, so the same routine shows and removes the cursor. That holds only while the position, the
// size and the pixels below stay unchanged in between.
void TImgDoc::CursorLines() {
  TCanvas* c = Control->ControlCanvas();
  TCanvasState keep(c);
  c->Pen->Color = TColor(0x008000);
  c->Pen->Mode = pmNotXor;
  c->Pen->Style = psSolid;
  c->Pen->Width = 1;
  const int w = Control->ControlWidth(), h = Control->ControlHeight();
  c->MoveTo(0, CursorY);
  c->LineTo(w, CursorY);
  c->MoveTo(CursorX, 0);
  c->LineTo(CursorX, h);
}

void TImgDoc::DrawCursor(float wx, float wy) {
  if (!Control) return;
  RestoreCursor();
  const TPoint p = ToScreen(wx, wy);
  ShowCursorAt(p.x, p.y);
}

// Does not remove a cursor that is already shown; DrawCursor does that first. Otherwise CursorX
// and CursorY would be overwritten and the old lines could no longer be erased.
void TImgDoc::ShowCursorAt(int x, int y) {
  if (!Control) return;
  CursorX = x;
  CursorY = y;
  CursorLines();
  CursorShown = true;
}

// Runs the lines a second time at the remembered position. Without the CursorShown test a second
// call would draw them again instead of doing nothing.
void TImgDoc::RestoreCursor() {
  if (!Control || !CursorShown) return;
  CursorLines();
  CursorShown = false;
}

// Drawn in pmCopy with nothing saved, so the cross stays until the bitmap is redrawn.
void TImgDoc::DrawMark(int x, int y) {
  if (!Control) return;
  TCanvas* c = Control->ControlCanvas();
  TCanvasState keep(c);
  c->Pen->Color = TColor(255);
  c->Pen->Mode = pmCopy;
  c->Pen->Style = psSolid;
  c->Pen->Width = 1;
  c->MoveTo(x - 5, y);
  c->LineTo(x + 5, y);
  c->MoveTo(x, y - 5);
  c->LineTo(x, y + 5);
}

// Only one rectangle can be remembered. Starting another forgets the saved pixels without putting
// them back, so call RestoreRect first if the old one should disappear.
void TImgDoc::DrawRect(int x, int y, int w, int h, bool save) {
  Saved.reset();
  // The cursor goes before the pixels are copied; otherwise its lines would be saved with them and
  // come back in RestoreRect.
  RestoreCursor();
  if (!Control || w <= 1 || h <= 1) return;
  const int cw = Control->ControlWidth(), ch = Control->ControlHeight();
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // Cuts the part beyond the edge: on a control 640 wide, x 600 with w 100 leaves w 40. A
  // rectangle starting past the edge ends with w at or below 0 and is dropped by the next test.
  if (x + w >= cw) w = cw - x;
  if (y + h >= ch) h = ch - y;
  if (w <= 0 || h <= 0) return;
  TCanvas* c = Control->ControlCanvas();
  if (save) {
    Saved = std::make_unique<TBitmap>();
    Saved->SetSize(w, h);
    Saved->Canvas()->CopyRect(Rect(0, 0, w, h), c, Rect(x, y, x + w, y + h));
    SavedX = x;
    SavedY = y;
    SavedW = w;
    SavedH = h;
  }
  TCanvasState keep(c);
  c->Pen->Color = TColor(255);
  c->Brush->Color = TColor(255);
  c->Brush->Style = bsSolid;
  c->FrameRect(Rect(x, y, x + w, y + h));
}

void TImgDoc::RestoreRect() {
  if (!Saved) return;
  // Must come before the copy: erasing the cursor afterwards would invert its lines into the
  // freshly restored pixels.
  RestoreCursor();
  if (Control)
    Control->ControlCanvas()->CopyRect(Rect(SavedX, SavedY, SavedX + SavedW, SavedY + SavedH),
                                       Saved->Canvas(), Rect(0, 0, SavedW, SavedH));
  Saved.reset();
}

// ---- the display-range dialog ---------------------------------------------------------------

void TedtResState::SetResolution(float r) {
  // The text is rounded for display only (0.1234567 shows as 0.12346); Resolution keeps the value
  // as given.
  Res = Fixed(r, 5);
  Resolution = r;
}

void TedtResState::SetWorld(float x0, float y0, float x1, float y1) {
  Left = Fixed(x0, 5);
  Top = Fixed(y0, 5);
  Right = Fixed(x1, 5);
  Bottom = Fixed(y1, 5);
}

// Parses the four texts before writing any result, so on failure the caller's values are
// untouched. The order of the corners is not checked here; RestoreImgView ignores a window whose
// left is not below its right or whose top is not below its bottom.
bool TedtResState::GetWorld(float& x0, float& y0, float& x1, float& y1) const {
  double a = 0, b = 0, c = 0, d = 0;
  if (!TextToFloat(Left, a) || !TextToFloat(Top, b) || !TextToFloat(Right, c) || !TextToFloat(Bottom, d))
    return false;
  x0 = static_cast<float>(a);
  y0 = static_cast<float>(b);
  x1 = static_cast<float>(c);
  y1 = static_cast<float>(d);
  return true;
}

// The text is stored as typed even when it is no usable number, so Sync does not overwrite a
// half-typed entry. From 1e-5 up, the other field follows: 0.05 gives Dpi 20.0.
void TedtResState::edtResChange(const std::string& text) {
  Res = text;
  double v = 0;
  if (text.empty() || !TextToFloat(text, v) || v < 1e-5) return;
  Resolution = static_cast<float>(v);
  Dpi = Fixed(1.0 / v, 1);
}

// Counterpart of edtResChange: 20 gives Resolution 0.05 and the text 0.05000. Values of 1 or less
// change nothing but the stored text.
void TedtResState::edtDpiChange(const std::string& text) {
  Dpi = text;
  double v = 0;
  if (!TextToFloat(text, v) || !(v > 1)) return;
  Resolution = static_cast<float>(1.0 / v);
  Res = Fixed(1.0 / v, 5);
}

TedtResDlg::TedtResDlg() {
  setObjectName("edtResDlg");
  setWindowTitle("顯示範圍");
  auto make = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  edtRes = make("edtRes");
  edtDpi = make("edtDpi");
  edtLeft = make("edtLeft");
  edtRight = make("edtRight");
  edtTop = make("edtTop");
  edtBottom = make("edtBottom");
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("每點解析大小", this), 0, 0);
  grid->addWidget(edtRes, 0, 1);
  grid->addWidget(new QLabel("單位長度點數", this), 1, 0);
  grid->addWidget(edtDpi, 1, 1);
  grid->addWidget(new QLabel("X0", this), 2, 0);
  grid->addWidget(edtLeft, 2, 1);
  grid->addWidget(new QLabel("X1", this), 3, 0);
  grid->addWidget(edtRight, 3, 1);
  grid->addWidget(new QLabel("Y0", this), 4, 0);
  grid->addWidget(edtTop, 4, 1);
  grid->addWidget(new QLabel("Y1", this), 5, 0);
  grid->addWidget(edtBottom, 5, 1);
  const TOkCancelRow row = MakeOkCancelRow(this, "btnOK", "btnCancel");
  btnOK = row.Ok;
  btnCancel = row.Cancel;
  // textEdited fires for the user's typing but not for setText, so the Sync in the handler cannot
  // start the handlers again.
  connect(edtRes, &QLineEdit::textEdited, this, [this](const QString& t) {
    FState.edtResChange(t.toStdString());
    Sync();
  });
  connect(edtDpi, &QLineEdit::textEdited, this, [this](const QString& t) {
    FState.edtDpiChange(t.toStdString());
    Sync();
  });
  const std::pair<QLineEdit*, std::string TedtResState::*> fields[] = {
      {edtLeft, &TedtResState::Left}, {edtRight, &TedtResState::Right},
      {edtTop, &TedtResState::Top}, {edtBottom, &TedtResState::Bottom}};
  for (const auto& [edit, member] : fields) {
    // A plain copy, because a structured binding cannot be captured by a lambda before C++20.
    auto m = member;
    connect(edit, &QLineEdit::textEdited, this, [this, m](const QString& t) { FState.*m = t.toStdString(); });
  }
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addLayout(row.Row);
  Sync();
}

// Writes only texts that differ: setText moves the caret to the end, which would disturb the field
// being typed in.
void TedtResDlg::Sync() {
  auto put = [](QLineEdit* e, const std::string& s) {
    if (e->text().toStdString() != s) e->setText(QString::fromStdString(s));
  };
  put(edtRes, FState.Res);
  put(edtDpi, FState.Dpi);
  put(edtLeft, FState.Left);
  put(edtRight, FState.Right);
  put(edtTop, FState.Top);
  put(edtBottom, FState.Bottom);
}

namespace {
std::unique_ptr<TedtResDlg>& EdtResInstance() {
  static std::unique_ptr<TedtResDlg> dlg;
  return dlg;
}
}  // namespace

// One dialog serves the whole program, so it still holds the texts of its last use; set the state
// and call Sync before showing it. Pointers from here are invalid after FreeEdtResDlg, and the
// next call makes a new dialog.
TedtResDlg* EdtResDlg() {
  auto& d = EdtResInstance();
  if (!d) d = std::make_unique<TedtResDlg>();
  return d.get();
}

void FreeEdtResDlg() { EdtResInstance().reset(); }

// ---- TImgView ------------------------------------------------------------------------------

TImgView::TImgView(TComponent* owner) : TImage(owner) {
  FDoc.Control = this;
  Bitmap()->SetSize(FWidth, FHeight);
}

// Withdraws the requests to be told of the linked components' end, so that neither keeps a
// reference to a view that is gone.
TImgView::~TImgView() {
  FMap.reset();
  if (FObjVcl) RemoveFreeNotification(FObjVcl);
  if (FTabVcl) RemoveFreeNotification(FTabVcl);
}

// Negative sizes become 0. Only the bitmap is resized; no window is rendered here.
void TImgView::SetViewSize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == FWidth && h == FHeight) return;
  FWidth = w;
  FHeight = h;
  // What lay under a saved rectangle or a cursor no longer fits the bitmap.
  FDoc.Saved.reset();
  FDoc.CursorShown = false;
  Bitmap()->SetSize(w, h);
}

TSolidObj* TImgView::Document() const { return FObjVcl ? FObjVcl->GetObj() : nullptr; }

// Shows the whole range once both the document and the tables are linked; with only one of them
// nothing happens.
void TImgView::LinksChanged() {
  if (!FObjVcl || !FTabVcl) return;
  mTRect r = GetAllRange();
  RestoreImgView(r, FWidth, FHeight);
}

// FDoc.Document is a borrowed copy of the component's document pointer and has to be renewed
// together with the link.
void TImgView::SetObjVcl(TSolidObjVcl* obj) {
  if (FObjVcl && FObjVcl != obj) RemoveFreeNotification(FObjVcl);
  FObjVcl = obj;
  if (obj) FreeNotification(obj);
  FDoc.Document = Document();
  // The map holds features of the document that was shown.
  FMap.reset();
  if (FTabVcl) LinksChanged();
}

void TImgView::SetTabVcl(TImgTabVcl* tab) {
  if (FTabVcl && FTabVcl != tab) RemoveFreeNotification(FTabVcl);
  FTabVcl = tab;
  if (tab) FreeNotification(tab);
  FDoc.Tables = tab ? &tab->GetImgTabs() : nullptr;
  if (FObjVcl) LinksChanged();
}

// A linked component is being destroyed. The pointers FDoc borrowed from it must go along with the
// link, and the pick map goes with the document whose features it holds. The picture already shown
// stays.
void TImgView::Notification(TComponent* component, TOperation operation) {
  TImage::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FObjVcl) {
    FObjVcl = nullptr;
    FDoc.Document = nullptr;
    FMap.reset();
  }
  if (component == FTabVcl) {
    FTabVcl = nullptr;
    FDoc.Tables = nullptr;
  }
}

void TImgView::Loaded() {
  TImage::Loaded();
  mTRect r = WorldWindow();
  RestoreImgView(r, FWidth, FHeight);
}

void TImgView::SetBackground(bool draw) {
  FDoc.DrawBackground = draw;
  // While the form is being designed only the flag is kept and nothing is rendered.
  if (ComponentState().Contains(csDesigning)) return;
  mTRect r = WorldWindow();
  RestoreImgView(r, FWidth, FHeight);
}

void TImgView::SetLengthUnit(unsigned char unit) {
  // The factor goes from the old unit to the new one, so it must be taken before FLengthUnit is
  // overwritten.
  const float f = static_cast<float>(
      UnitFactor(static_cast<tagLengthUnit>(FLengthUnit), static_cast<tagLengthUnit>(unit)));
  FLengthUnit = unit;
  ChangeScale(f);
}

// Scales the coordinates about the world origin: with f 0.1 a window 0..100 becomes 0..10 over the
// same pixels. Nothing is rendered.
void TImgView::ChangeScale(float f) {
  const mTRect r = FDoc.GetWorldRect();
  FDoc.SetWorld(r.left * f, r.top * f, r.right * f, r.bottom * f);
  // The window kept for the next rendering is in the same unit as the view.
  WorldMinX *= f;
  WorldMinY *= f;
  WorldMaxX *= f;
  WorldMaxY *= f;
}

// The central step of a view change. Without tables it does nothing; with an empty or reversed
// window, or when no picture comes back, the old picture and window stay, though the cursor has
// been removed and the saved rectangle forgotten by then.
void TImgView::RestoreImgView(mTRect& world, int w, int h) {
  if (!FTabVcl) return;
  FDoc.Saved.reset();
  FDoc.RestoreCursor();
  if (world.left >= world.right || world.top >= world.bottom) return;
  TWaitCursor wait;
  float res = 0;
  TBmp24* picture = FTabVcl->GetImgTabs().RenderWorldRect(world, w, h, FDoc.DrawBackground, &res);
  if (!picture) return;
  // The picture goes first, because SetWorld maps the window onto the size of the current picture.
  // The window is read from world after the rendering, so what the renderer left there is what
  // counts.
  FDoc.SetPicture(picture);
  FDoc.SetWorld(world.left, world.top, world.right, world.bottom);
  // World units per pixel of the picture actually delivered: a window 320 wide on 640 pixels gives
  // 0.5.
  FResolution = (world.right - world.left) / static_cast<float>(picture->GetWidth());
  WorldMinX = world.left;
  WorldMinY = world.top;
  WorldMaxX = world.right;
  WorldMaxY = world.bottom;
  ShowDoc();
  // Fired last, so that listeners such as the scroll bars read the new window and resolution.
  if (OnViewChanged) OnViewChanged();
}

// Like RestoreImgView, but the caller fixes the resolution instead of the size in pixels. The
// marks are dropped only after the rendering succeeded, so a failure leaves the view as it was.
void TImgView::RestoreImgView1(mTRect& world, float res) {
  if (!FTabVcl) return;
  TWaitCursor wait;
  TBmp24* picture = FTabVcl->GetImgTabs().RenderWorldAtResolution(world, res, FDoc.DrawBackground);
  if (!picture) return;
  FResolution = res;
  FDoc.Saved.reset();
  FDoc.RestoreCursor();
  FDoc.SetPicture(picture);
  FDoc.SetWorld(world.left, world.top, world.right, world.bottom);
  WorldMinX = world.left;
  WorldMinY = world.top;
  WorldMaxX = world.right;
  WorldMaxY = world.bottom;
  ShowDoc();
  if (OnViewChanged) OnViewChanged();
}

// Composes the bitmap from the bottom up: white, picture, features, cursor. The pick map is then
// rebuilt from the same projection, so that Select matches what is seen.
void TImgView::ShowDoc() {
  const bool cursor = FDoc.CursorShown;
  // The whole bitmap is drawn again: the marks go with it.
  FDoc.Saved.reset();
  FDoc.CursorShown = false;
  TCanvas* canvas = Bitmap()->Canvas();
  TImgPic* picture = FDoc.GetPicture();
  // The white ground is needed only where the picture does not reach the edges of the view.
  if (!picture || picture->GetWidth() < FWidth || picture->GetHeight() < FHeight) {
    TCanvasState keep(canvas);
    canvas->Brush->Color = clWhite;
    canvas->Brush->Style = bsSolid;
    canvas->FillRect(Rect(0, 0, FWidth, FHeight));
  }
  if (picture) picture->DrawOn(canvas, 0, 0);
  TSolidObj* doc = Document();
  if (doc) {
    TWorldCanvas world(canvas, &FDoc.Projection);
    doc->Draw(&world);
  }
  // Drawn again only if it was still shown on entry; RestoreImgView and RestoreImgView1 have
  // removed it by then.
  if (cursor) FDoc.ShowCursorAt(FDoc.CursorX, FDoc.CursorY);
  FMap.reset();
  if (FUseMap) {
    // Sized after the picture, not the control, because the projection maps onto the picture's
    // pixels.
    FMap = std::make_unique<TSolidMap>(FDoc.TImgWorld::GetHeight(), FDoc.TImgWorld::GetWidth(),
                                       &FDoc.Projection);
    FMap->Clear();
    if (doc) doc->DrawMap(FMap.get());
  }
  ControlChanged();
}

// Draws only the document's last feature over the existing bitmap, which saves a full redraw; the
// feature must already have been added. The map is extended too, so it can be picked at once.
void TImgView::AppendDraw() {
  TSolidObj* doc = Document();
  if (!doc || doc->GetCount() == 0) return;
  const int index = doc->GetCount() - 1;
  TSolid* s = doc->GetItem(index);
  if (!s) return;
  TWorldCanvas world(Bitmap()->Canvas(), &FDoc.Projection);
  doc->DrawItem(s, &world, index);
  if (FMap) s->DrawMap(FMap.get());
  ControlChanged();
}

void TImgView::Draw(TSolid* s, long index) {
  TSolidObj* doc = Document();
  if (!s || !doc) return;
  TWorldCanvas world(Bitmap()->Canvas(), &FDoc.Projection);
  if (index < 0) {
    // The result carries two numbers: a nonzero upper part marks a constituent. So 3 is item 3 of
    // the document, while 0x20003 has 2 above the low 16 bits and is drawn as a constituent.
    const int found = doc->FindElement(s);
    if (found < 0) return;
    // A constituent of a feature is drawn by itself, without a number.
    if (found >> 16) s->Draw(&world);
    else doc->DrawItem(s, &world, found);
  } else {
    doc->DrawItem(s, &world, static_cast<int>(index));
  }
  if (FMap) s->DrawMap(FMap.get());
  ControlChanged();
}

// Works only with the pick map, so it gives null while FUseMap is off or before the first ShowDoc.
TSolid* TImgView::Select(int x, int y) { return FMap ? FMap->FindSolid(TPoint(x, y)) : nullptr; }

int TImgView::Setup() {
  TedtResDlg* dlg = EdtResDlg();
  // The shared dialog is refilled with the current view on every call, so entries from a cancelled
  // call do not come back.
  dlg->State().SetResolution(FResolution);
  dlg->State().SetWorld(WorldMinX, WorldMinY, WorldMaxX, WorldMaxY);
  dlg->Sync();
  const int result = ShowModalDialog("TedtResDlg", dlg);
  if (result != mrOk) return result;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!dlg->State().GetWorld(x0, y0, x1, y1)) {
    ShowApplicationError(FloatConvertErrorText(dlg->State().Left));
    return mrCancel;
  }
  // The picture's pixel size follows the range: the first table becomes a
  // linear table of the resolution that shows the range on the view.
  const float res = std::max((x1 - x0) / static_cast<float>(FWidth), (y1 - y0) / static_cast<float>(FHeight));
  // The larger of the two ratios makes the whole range fit: 100 x 90 on 640 x 480 gives 0.15625
  // and 0.1875, so 0.1875 is used. A reversed range gives no positive value and leaves the tables
  // alone.
  if (FTabVcl && res > 0) FTabVcl->GetImgTabs().SetResolution(res, res, 0);
  mTRect r(x0, y0, x1, y1);
  RestoreImgView(r, FWidth, FHeight);
  return result;
}

TPoint TImgView::T2DToScr(TPoint2D world) const { return FDoc.ToScreen(world.x, world.y); }

void TImgView::T2DToScr(float wx, float wy, int* sx, int* sy) const {
  const TPoint p = FDoc.ToScreen(wx, wy);
  if (sx) *sx = p.x;
  if (sy) *sy = p.y;
}

TPoint2D TImgView::TScrTo2D(TPoint screen) const { return FDoc.Projection.ScreenToWorld(screen.x, screen.y); }

void TImgView::TScrTo2D(int x, int y, float* wx, float* wy) const {
  const TPoint2D p = FDoc.Projection.ScreenToWorld(x, y);
  if (wx) *wx = p.x;
  if (wy) *wy = p.y;
}

mTRect TImgView::GetAllRange() {
  TSolidObj* doc = Document();
  TImgTabs* tabs = FDoc.Tables;
  if (!tabs && !doc) return mTRect(0, 0, 640, 480);
  mTRect range = tabs ? tabs->WorldRange() : mTRect::Empty();
  if (doc && doc->GetCount() > 0) {
    // With the background hidden the pictures do not count, so the range follows the features
    // alone.
    if (!FDoc.DrawBackground) range = mTRect::Empty();
    const TPoint3D hi = doc->GetMaxCorner(), lo = doc->GetMinCorner();
    mTRect box(lo.x, lo.y, hi.x, hi.y);
    const float w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 1e-5f && h <= 1e-5f) {
      // A single point has no extent to show, so it gets a box of 2 x 2 units around it.
      box = mTRect(box.left - 1, box.top - 1, box.right + 1, box.bottom + 1);
    } else if (h > 1e-5f && w / h < 0.01f) {
      // A nearly vertical line would give a window too narrow to render usefully: 1 x 200 has the
      // ratio 0.005 and is widened by 100 on both sides to 201 x 200. The next branch does the
      // same for flat ones.
      box.left -= h / 2;
      box.right += h / 2;
    } else if (w > 1e-5f && h / w < 0.01f) {
      box.top -= w / 2;
      box.bottom += w / 2;
    }
    range.Widen(box);
  }
  return range;
}

// Renders a window into a separate bitmap without touching the shown view: the window is a copy
// and the projection is local. Gives null without tables or when no picture results.
std::unique_ptr<TBitmap> TImgView::GetBitmap(mTRect world, int w, int h) {
  if (!FTabVcl) return nullptr;
  // The view's own resolution belongs to its shown picture, not this one.
  float res = 0;
  // The rendered picture belongs to the caller; here it is freed on return, after being drawn into
  // the bitmap.
  std::unique_ptr<TBmp24> picture(
      FTabVcl->GetImgTabs().RenderWorldRect(world, w, h, FDoc.DrawBackground, &res));
  if (!picture || picture->GetWidth() <= 0 || picture->GetHeight() <= 0) return nullptr;
  const int pw = picture->GetWidth(), ph = picture->GetHeight();
  TG3DMat projection;
  projection.SetScreenRect(0, 0, pw - 1, ph - 1);
  projection.SetWorldRect(world.left, world.top, world.right - world.left, world.bottom - world.top);
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(pw, ph);
  picture->DrawOn(bitmap->Canvas(), 0, 0);
  if (TSolidObj* doc = Document()) {
    TWorldCanvas canvas(bitmap->Canvas(), &projection);
    doc->Draw(&canvas);
  }
  return bitmap;
}

// Writes the composed bitmap, features included, in the size of the view. An exception while
// writing is shown to the operator and becomes false.
bool TImgView::SavePictureToFile(const std::string& path) {
  try {
    if (IsJpegFileName(path)) {
      TJPEGImage jpeg;
      jpeg.Assign(Bitmap());
      jpeg.SaveToFile(path);
    } else {
      Bitmap()->SaveToFile(path);
    }
  } catch (const std::exception& e) {
    ShowApplicationError(e.what());
    return false;
  }
  return true;
}

// Cuts from the rendered picture, not from the bitmap, so the features drawn over it are missing.
TImgPic* TImgView::SubImg(int left, int top, int w, int h) {
  TImgPic* p = FDoc.GetPicture();
  return p ? p->Crop(left, top, w, h) : nullptr;
}

void TImgView::ZoomAt(int x, int y, float f) {
  if (!(f > 0) || !std::isfinite(f)) return;
  const TPoint2D p = TScrTo2D(TPoint(x, y));
  // Dividing the distances to the four sides by f keeps the point under the pointer in place. With
  // a window 0..100, p.x 25 and f 2 the new window is 12.5..62.5, where 25 again lies a quarter of
  // the way in.
  mTRect r(p.x - (p.x - WorldMinX) / f, p.y - (p.y - WorldMinY) / f, p.x + (WorldMaxX - p.x) / f,
           p.y + (WorldMaxY - p.y) / f);
  RestoreImgView(r, FWidth, FHeight);
}

void TImgView::ZoomToScreenRect(int x0, int y0, int x1, int y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // Less than 2 pixels either way counts as a click rather than a dragged rectangle.
  if (x1 - x0 < 2 || y1 - y0 < 2) return;
  // Screen y grows downward, world y upward.
  const TPoint2D a = TScrTo2D(TPoint(x0, y1)), b = TScrTo2D(TPoint(x1, y0));
  mTRect r(a.x, a.y, b.x, b.y);
  RestoreImgView(r, FWidth, FHeight);
}

void TImgView::PanPixels(int dx, int dy) {
  const float res = FResolution;
  // The window moves against the drag so that the picture follows the pointer. At 0.5 units per
  // pixel, 10 pixels right lower the x limits by 5, and 10 pixels down raise the y limits by 5,
  // since world y grows upward.
  mTRect r(WorldMinX - dx * res, WorldMinY + dy * res, WorldMaxX - dx * res, WorldMaxY + dy * res);
  RestoreImgView(r, FWidth, FHeight);
}

void TImgView::ZoomAll() {
  mTRect r = GetAllRange();
  RestoreImgView(r, FWidth, FHeight);
}
