/*
 * Takes world points to pixels in two stages. Turning and scaling about a centre gives one 4x4
 * matrix, fitting a window to a rectangle gives a second, and their product carries a point
 * straight to the screen. Setters store their values first and then rebuild the matrix concerned;
 * in the combined class they also renew the product. Flat points can be converted without a
 * matrix, in both directions.
 */
#include "core/draw/projection.h"

#include "core/maths/transform.h"

namespace {
const float kDegToRad = 0.017453292f;

// Refuses zero, infinity and NaN. A negative extent passes and mirrors the picture along that
// axis.
bool UsableExtent(float v) { return v != 0.0f && std::isfinite(v); }
}  // namespace

// ---------------------------------------------------------------- TProject

TProject::TProject()
    : Angles(0, 0, 0),
      Center(0, 0, 0),
      RangeMax(0, 0, 0),
      RangeMin(0, 0, 0),
      Scale(1, 1, 1),
      Matrix(4, 4) {
  SetViewAngles(-135, -45);
}

void TProject::BuildMatrix() {
  const TPoint3D& c = Center;
  // Row vectors meet the factors from left to right: centre to the origin, scale, turn about Z, Y
  // and X, then back, so the centre itself stays put. A Scale written directly takes effect at the
  // next rebuild.
  Matrix = MatrixTranslate(-c.x, -c.y, -c.z) * MatrixScale(Scale.x, Scale.y, Scale.z) *
           MatrixRotateZ(Angles.z) * MatrixRotateY(Angles.y) * MatrixRotateX(Angles.x) *
           MatrixTranslate(c.x, c.y, c.z);
}

void TProject::SetViewAngles(float zDegrees, float xDegrees) {
  Angles = TPoint3D(xDegrees * kDegToRad, Angles.y, zDegrees * kDegToRad);
  BuildMatrix();
}

void TProject::SetRotation(float zDegrees, float yDegrees, float xDegrees) {
  Angles = TPoint3D(xDegrees * kDegToRad, yDegrees * kDegToRad, zDegrees * kDegToRad);
  BuildMatrix();
}

TPoint3D TProject::SetCenter(TPoint3D c) {
  TPoint3D old = Center;
  Center = c;
  BuildMatrix();
  return old;
}

void TProject::SetRange(TPoint3D first, TPoint3D second) {
  RangeMin = first;
  RangeMax = second;
  // The midpoint of (0,0,0) and (1,1,1) is (0.5,0.5,0.5); SetCenter also rebuilds Matrix.
  SetCenter((first + second) / 2.0f);
}

void TProject::GetRange(TPoint3D& first, TPoint3D& second) const {
  first = RangeMin;
  second = RangeMax;
}

// ------------------------------------------------------------- T2DToScreen

T2DToScreen::T2DToScreen(float x, float y, float w, float h, int left, int top, int right,
                         int bottom)
    : WorldX(x),
      WorldY(y),
      WorldWidth(w),
      WorldHeight(h),
      PixelScale(1, 1),
      Screen(left, top, right, bottom),
      FlipY(1),
      Matrix(4, 4) {
  // Leaves a defined matrix, with PixelScale 1, when SetWorldRect turns the extent down.
  Matrix.Identity();
  SetWorldRect(x, y, w, h);
}

void T2DToScreen::SetWorldRect(float x, float y, float w, float h) {
  if (!UsableExtent(w) || !UsableExtent(h)) return;
  WorldX = x;
  WorldY = y;
  WorldWidth = w;
  WorldHeight = h;
  // Both edges belong to the rectangle, hence the + 1: columns 0 to 200 are 201, and a window 2
  // wide gets 100.5 pixels per unit. Widening before the subtraction keeps extreme edges from
  // overflowing int.
  const long double cols = static_cast<long double>(Screen.Right) - Screen.Left + 1;
  const long double rows = static_cast<long double>(Screen.Bottom) - Screen.Top + 1;
  PixelScale.x = static_cast<float>(cols / w);
  PixelScale.y = static_cast<float>(rows / h);
  // With the flip the window origin lands on Bottom and Y is negated. After a change of FlipY,
  // Matrix follows only once this runs again.
  if (FlipY)
    Matrix = MatrixTranslate(-x, -y, 0) * MatrixScale(PixelScale.x, -PixelScale.y, 1) *
             MatrixTranslate(static_cast<float>(Screen.Left), static_cast<float>(Screen.Bottom), 0);
  else
    Matrix = MatrixTranslate(-x, -y, 0) * MatrixScale(PixelScale.x, PixelScale.y, 1) *
             MatrixTranslate(static_cast<float>(Screen.Left), static_cast<float>(Screen.Top), 0);
}

TRect T2DToScreen::SetScreenRect(int left, int top, int right, int bottom) {
  TRect old = Screen;
  Screen = TRect(left, top, right, bottom);
  SetWorldRect(WorldX, WorldY, WorldWidth, WorldHeight);
  return old;
}

// Works from the fields, not Matrix. With a window at (-1,-1) sized 2 by 2 on a screen of 0 to
// 200, world (0,0) gives 100.5 and 99.5, so pixel (100,99).
TPoint T2DToScreen::WorldToScreen(float wx, float wy) const {
  const double sx = PixelScale.x, sy = PixelScale.y;
  const double X = Screen.Left + (static_cast<double>(wx) - WorldX) * sx;
  const double dy = (static_cast<double>(wy) - WorldY) * sy;
  const double Y = FlipY ? Screen.Bottom - dy : Screen.Top + dy;
  return TPoint(TruncPixel(X), TruncPixel(Y));
}

// Undoes the mapping but not the truncation: pixel (100,99) of that example comes back as about
// (-0.005, 0.005).
TPoint2D T2DToScreen::ScreenToWorld(int px, int py) const {
  const double sx = PixelScale.x, sy = PixelScale.y;
  const double wx = (static_cast<double>(px) - Screen.Left) / sx + WorldX;
  const double wy = FlipY ? (static_cast<double>(Screen.Bottom) - py) / sy + WorldY
                          : (static_cast<double>(py) - Screen.Top) / sy + WorldY;
  return TPoint2D(static_cast<float>(wx), static_cast<float>(wy));
}

void T2DToScreen::GetWorld(TPoint2D& origin, TPoint2D& size) const {
  origin = TPoint2D(WorldX, WorldY);
  size = TPoint2D(WorldWidth, WorldHeight);
}

// ----------------------------------------------------------------- TG3DMat

TG3DMat::TG3DMat() : TProject(), T2DToScreen(-1, -1, 2, 2, 0, 0, 200, 200), Combined(4, 4) {
  SetRange(TPoint3D(0, 0, 0), TPoint3D(1, 1, 1));
  SetRotation(0, 0, 0);
}

// The setters are not virtual: one called through a TProject or T2DToScreen reference rebuilds its
// own Matrix and leaves Combined as it was.
void TG3DMat::UpdateCombined() { Combined = TProject::Matrix * T2DToScreen::Matrix; }

void TG3DMat::SetViewAngles(float zDegrees, float xDegrees) {
  TProject::SetViewAngles(zDegrees, xDegrees);
  UpdateCombined();
}

void TG3DMat::SetRotation(float zDegrees, float yDegrees, float xDegrees) {
  TProject::SetRotation(zDegrees, yDegrees, xDegrees);
  UpdateCombined();
}

TPoint3D TG3DMat::SetCenter(TPoint3D c) {
  TPoint3D old = TProject::SetCenter(c);
  UpdateCombined();
  return old;
}

void TG3DMat::SetWorldRect(float x, float y, float w, float h) {
  T2DToScreen::SetWorldRect(x, y, w, h);
  UpdateCombined();
}

TRect TG3DMat::SetScreenRect(int left, int top, int right, int bottom) {
  TRect old = T2DToScreen::SetScreenRect(left, top, right, bottom);
  UpdateCombined();
  return old;
}

void TG3DMat::SetRange(TPoint3D min, TPoint3D max) {
  TProject::SetRange(min, max);
  // The box diagonal, about 1.732 for the unit cube. Equal corners give 0, and then the previous
  // window stays although the centre has moved.
  const float d = (max - min).Length();
  const TPoint3D& c = Center;
  T2DToScreen::SetWorldRect(c.x - d / 2, c.y - d / 2, d, d);
  UpdateCombined();
}

void TG3DMat::SetWorldBox(float x1, float y1, float x2, float y2) {
  T2DToScreen::SetWorldRect(x1, y1, x2 - x1, y2 - y1);
  UpdateCombined();
}

void TG3DMat::ProjectPoint(TPoint3D p, TPoint& out) const {
  TPoint3D q = TransformPoint(p, Combined);
  out = TPoint(TruncPixel(q.x), TruncPixel(q.y));
}
