#pragma once
// The image view: a window of the world (the workpiece plane, in the
// current length unit) rendered through the calibration tables of a linked
// TImgTabVcl, with the features of a linked measurement document drawn
// over it, conversions between screen pixels and world, a pick map for
// clicks, and the transient marks of the measuring tools (cross cursor,
// cross marks, rubber-band rectangle).
//
// TImgWorld is the viewport, TImgDoc the view's document (picture, marks,
// links). TImgView holds the view's rules and its bitmap and needs no
// screen; TImgVcl (imgvcl.h) is the widget that shows it.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "core/maths/mrect.h"
#include "core/draw/projection.h"
#include "geometry/document/imgviewseam.h"
#include "geometry/base/solidmap.h"
#include "imaging/imgtabs.h"
#include "platform/component/component.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/picture.h"

class QLineEdit;
class QPushButton;
class TImgPic;
class TSolidObj;
class TSolidObjVcl;
class TImgTabVcl;

// The drawing surface a TImgDoc marks on: the view's bitmap.
class TImgControl {
 public:
  virtual ~TImgControl() = default;
  virtual int ControlWidth() const = 0;
  virtual int ControlHeight() const = 0;
  virtual TCanvas* ControlCanvas() = 0;
  virtual TBitmap* ControlBitmap() = 0;
  // The drawing changed and should be shown.
  virtual void ControlChanged() {}
};

class TImgWorld {
 public:
  TImgWorld();
  virtual ~TImgWorld();
  TImgWorld(const TImgWorld&) = delete;
  TImgWorld& operator=(const TImgWorld&) = delete;

  // The picture's size; 640 x 480 without one.
  virtual int GetWidth();
  virtual int GetHeight();

  // Origin and size from the projection, as (left, top, right, bottom).
  mTRect GetWorldRect();
  // The window, mapped onto the picture's pixels (0 .. width - 1).
  void SetWorld(float left, float top, float right, float bottom);
  // World units per screen pixel; 0 for a degenerate projection.
  float GetResolution() const;

  // The shown picture (owned) and its replacement.
  TImgPic* GetPicture() const { return FPicture.get(); }
  void SetPicture(TImgPic* picture) { FPicture.reset(picture); }

  TG3DMat Projection;
  float Resolution = 1.0f;
  TPoint2D WorldOrigin{0, 0};
  TPoint2D WorldSize{0, 0};

 private:
  std::unique_ptr<TImgPic> FPicture;
};

class TImgDoc : public TImgWorld {
 public:
  TImgDoc() = default;
  ~TImgDoc() override;

  // The control's size; 640 x 480 without one.
  int GetWidth() override;
  int GetHeight() override;

  // The cross cursor through world (wx, wy) over the whole control, drawn
  // in not-xor so that drawing it again removes it.
  void DrawCursor(float wx, float wy);
  // Removes a shown cursor.
  void RestoreCursor();
  // A red cross of +-5 pixels.
  void DrawMark(int x, int y);
  // The red frame of a rectangle, cut to the control; with save, what lay
  // under it is kept for RestoreRect. A rectangle saved before is dropped.
  void DrawRect(int x, int y, int w, int h, bool save);
  // Puts back what lay under the last saved rectangle.
  void RestoreRect();

  // The cursor drawn again at screen pixel (x, y), after a redraw.
  void ShowCursorAt(int x, int y);
  // World to screen, rounded to the nearest pixel.
  TPoint ToScreen(float wx, float wy) const;

  TImgControl* Control = nullptr;   // borrowed: the view
  TSolidObj* Document = nullptr;    // borrowed
  TImgTabs* Tables = nullptr;       // borrowed
  bool DrawBackground = true;

  // The saved background and its rectangle.
  std::unique_ptr<TBitmap> Saved;
  int SavedX = 0, SavedY = 0, SavedW = 0, SavedH = 0;
  // The cross cursor.
  int CursorX = 0, CursorY = 0;
  bool CursorShown = false;

 private:
  void CursorLines();
};

// ---- the display-range dialog -------------------------------------------------------

class TedtResState {
 public:
  std::string Res = "0.05";   // edtRes: size per dot
  std::string Dpi = "100";    // edtDpi: dots per unit length
  std::string Left = "0", Right = "10", Top = "0", Bottom = "10";
  float Resolution = 0.05f;

  void SetResolution(float r);
  void SetWorld(float x0, float y0, float x1, float y1);
  // False (values untouched) when a field is not a number.
  bool GetWorld(float& x0, float& y0, float& x1, float& y1) const;
  void edtResChange(const std::string& text);
  void edtDpiChange(const std::string& text);
};

class TedtResDlg : public QDialog {
 public:
  TedtResDlg();
  TedtResState& State() { return FState; }
  void Sync();

  QLineEdit* edtRes;
  QLineEdit* edtDpi;
  QLineEdit* edtLeft;
  QLineEdit* edtRight;
  QLineEdit* edtTop;
  QLineEdit* edtBottom;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  TedtResState FState;
  bool FSyncing = false;
};

TedtResDlg* EdtResDlg();
void FreeEdtResDlg();

// ---- the view ------------------------------------------------------------------------

class TImgView : public TImage, public TImgViewSeam, public TImgControl {
 public:
  explicit TImgView(TComponent* owner = nullptr);
  ~TImgView() override;

  // ---- size and bitmap (the control's picture)
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // The bitmap follows; nothing is rendered again.
  virtual void SetViewSize(int w, int h);
  TBitmap* Bitmap() { return Picture()->Bitmap(); }

  // ---- links
  TSolidObjVcl* GetObjVcl() const { return FObjVcl; }
  void SetObjVcl(TSolidObjVcl* obj);
  TImgTabVcl* GetTabVcl() const { return FTabVcl; }
  void SetTabVcl(TImgTabVcl* tab);

  // ---- properties
  bool GetBackground() override { return FDoc.DrawBackground; }
  void SetBackground(bool draw);
  float GetResolution() const { return FResolution; }
  void SetResolution(float r) { FResolution = r; }
  bool GetUseMap() const { return FUseMap; }
  void SetUseMap(bool use) { FUseMap = use; }
  unsigned char GetLengthUnit() const { return FLengthUnit; }
  void SetLengthUnit(unsigned char unit);
  float WorldMinX = -1, WorldMinY = -1, WorldMaxX = 1, WorldMaxY = 1;
  mTRect WorldWindow() const { return mTRect(WorldMinX, WorldMinY, WorldMaxX, WorldMaxY); }

  // ---- rendering
  // Renders world (recentred to the w x h picture's proportions) and shows
  // it with the document; nothing without tables or for an empty window.
  void RestoreImgView(mTRect& world, int w, int h);
  void RestoreImgView1(mTRect& world, float res);
  // The picture, the features and a shown cursor; the pick map refilled.
  void ShowDoc();
  void AppendDraw();
  void Draw(TSolid* s, long index);
  TSolid* Select(int x, int y);
  TSolidMap* GetSolidMap() const { return FMap.get(); }
  // The display-range dialog: on OK the first table becomes a linear table
  // of the resolution that shows the range on the view, and the range is
  // shown. Gives the modal result.
  int Setup();

  // ---- marks
  void DrawCursor(float wx, float wy) { FDoc.DrawCursor(wx, wy); ControlChanged(); }
  void RestoreCursor() { FDoc.RestoreCursor(); ControlChanged(); }
  void DrawMark(int x, int y) { FDoc.DrawMark(x, y); ControlChanged(); }
  void DrawRect(int x, int y, int w, int h, bool save) { FDoc.DrawRect(x, y, w, h, save); ControlChanged(); }
  void RestoreRect() { FDoc.RestoreRect(); ControlChanged(); }

  // ---- conversions
  TPoint T2DToScr(TPoint2D world) const;
  void T2DToScr(float wx, float wy, int* sx, int* sy) const;
  TPoint2D TScrTo2D(TPoint screen) const;
  void TScrTo2D(int x, int y, float* wx, float* wy) const;
  // The viewport scaled by f; nothing is rendered.
  void ChangeScale(float f);

  // ---- ranges and pictures
  mTRect GetAllRange() override;
  mTRect GetRange() { return FDoc.GetWorldRect(); }
  std::unique_ptr<TBitmap> GetBitmap(mTRect world, int w, int h) override;
  // JPEG for ".jpg"/".jpeg" in any case, else a bitmap file; false (and a
  // box) when the file cannot be written.
  bool SavePictureToFile(const std::string& path);
  TImgPic* SubImg(int left, int top, int w, int h);
  TImgPic* GetImg() { return FDoc.GetPicture(); }
  TImgDoc* GetImgDoc() { return &FDoc; }

  // Fired after every rendering of a new window.
  std::function<void()> OnViewChanged;

  // ---- navigation: each renders the new window
  // Zooms by f (> 1 in) about screen pixel (x, y), which keeps its world point.
  void ZoomAt(int x, int y, float f);
  // The window becomes the world of the screen rectangle.
  void ZoomToScreenRect(int x0, int y0, int x1, int y1);
  // Moves the window by (dx, dy) screen pixels (the picture follows the
  // pointer: a drag to the right shows more of the left).
  void PanPixels(int dx, int dy);
  // The window shows the whole range.
  void ZoomAll();

  // TImgControl
  int ControlWidth() const override { return FWidth; }
  int ControlHeight() const override { return FHeight; }
  TCanvas* ControlCanvas() override { return Bitmap()->Canvas(); }
  TBitmap* ControlBitmap() override { return Bitmap(); }
  void ControlChanged() override { Refresh(); }

 protected:
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void LinksChanged();
  TSolidObj* Document() const;

  TImgDoc FDoc;
  std::unique_ptr<TSolidMap> FMap;
  TSolidObjVcl* FObjVcl = nullptr;
  TImgTabVcl* FTabVcl = nullptr;
  float FResolution = 1.0f;
  bool FUseMap = false;
  unsigned char FLengthUnit = 1;
  int FWidth = 640, FHeight = 480;
};
