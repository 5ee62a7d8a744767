#pragma once
// View projection: TProject turns a 3D scene about a centre (rotations about
// X, Y and Z, scaling), T2DToScreen maps a world window onto a screen
// rectangle, and TG3DMat is both with the product of their matrices kept in
// Combined, so one row-vector product takes a world point to pixels.
// Orthographic: the depth coordinate is carried along but not drawn.
//
// Matrices follow the row-vector convention (p' = p * M, translation in the
// last row, A * B applies A first). World-to-pixel conversions truncate
// toward zero; there is no rounding to nearest.
#include <cmath>

#include "core/maths/matrix.h"
#include "core/maths/point.h"
#include "platform/raster/types.h"

// Largest pixel coordinate a conversion gives: the 28-bit coordinate space
// of GDI, far enough out for any picture, with room left for the sums and
// offsets of the drawing code.
inline constexpr int MaxPixelCoord = (1 << 27) - 1;

// Truncation toward zero into an int. Values beyond +-MaxPixelCoord are held
// there (a feature far outside a zoomed view must not overflow), and a value
// that is not a number gives 0.
inline int TruncPixel(double v) {
  if (!(v == v)) return 0;
  if (v >= MaxPixelCoord) return MaxPixelCoord;
  if (v <= -MaxPixelCoord) return -MaxPixelCoord;
  return static_cast<int>(v);
}

class TProject {
 public:
  TProject();

  // The Z angle comes first. Degrees; SetViewAngles keeps the Y angle.
  void SetViewAngles(float zDegrees, float xDegrees);
  void SetRotation(float zDegrees, float yDegrees, float xDegrees);
  // Returns the previous centre.
  TPoint3D SetCenter(TPoint3D c);
  // Stores the corners and centres the rotation between them.
  void SetRange(TPoint3D first, TPoint3D second);
  void GetRange(TPoint3D& first, TPoint3D& second) const;

  TPoint3D Angles;    // radians about X (x), Y (y) and Z (z)
  TPoint3D Center;    // centre of rotation and scaling
  TPoint3D RangeMax;  // second corner of the scene's range
  TPoint3D RangeMin;  // first corner of the scene's range
  TPoint3D Scale;     // scale factors along X, Y, Z
  TMatrix Matrix;     // 4x4 projection, rebuilt by every setter

 protected:
  void BuildMatrix();
};

class T2DToScreen {
 public:
  T2DToScreen(float x, float y, float w, float h, int left, int top, int right, int bottom);

  // A window of zero (or not finite) width or height keeps the previous
  // mapping: both are divisors.
  void SetWorldRect(float x, float y, float w, float h);
  // Returns the previous rectangle. Right and bottom are inclusive.
  TRect SetScreenRect(int left, int top, int right, int bottom);
  TPoint WorldToScreen(float wx, float wy) const;
  TPoint2D ScreenToWorld(int px, int py) const;
  void GetWorld(TPoint2D& origin, TPoint2D& size) const;

  float WorldX, WorldY;           // window origin (lower left with FlipY)
  float WorldWidth, WorldHeight;  // window size in world units
  TPoint2D PixelScale;            // pixels per world unit along X and Y
  TRect Screen;                   // screen rectangle, right and bottom inclusive
  int FlipY;                      // non-zero: world Y grows upwards
  TMatrix Matrix;                 // 4x4 window-to-screen
};

class TG3DMat : public TProject, public T2DToScreen {
 public:
  // All angles 0, range (0,0,0)-(1,1,1), screen (0, 0, 200, 200).
  TG3DMat();

  // The setters below refresh Combined.
  void SetViewAngles(float zDegrees, float xDegrees);
  void SetRotation(float zDegrees, float yDegrees, float xDegrees);
  TPoint3D SetCenter(TPoint3D c);
  void SetWorldRect(float x, float y, float w, float h);
  TRect SetScreenRect(int left, int top, int right, int bottom);
  // A square window of side |max - min| centred on the rotation centre, so
  // the range fits in every rotation.
  void SetRange(TPoint3D min, TPoint3D max);
  void SetWorldBox(float x1, float y1, float x2, float y2);
  void ProjectPoint(TPoint3D p, TPoint& out) const;

  TMatrix Combined;  // TProject::Matrix * T2DToScreen::Matrix

 private:
  void UpdateCombined();
};
